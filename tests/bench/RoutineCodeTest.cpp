#include "RoutineCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

RoutineCode::Listing Listed(std::string_view name)
{
    const RoutineCode::Known* known = RoutineCode::FindProjectFunction(name);
    if (known == nullptr)
        return {};
    return RoutineCode::Disassemble(name, known->Address);
}

class RoutineCodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RoutineCode::Available())
            GTEST_SKIP() << RoutineCode::Missing();
    }
};

// Every routine is read from its entry to its last instruction: its end comes
// from the unwind tables, and the last instruction leaves the routine.
TEST_F(RoutineCodeTest, EveryRoutineEndsWhereItsCodeEnds)
{
    for (const RoutineCode::Known& known : RoutineCode::ProjectFunctions()) {
        if (known.Name == "pow")
            continue;
        const RoutineCode::Listing listing = Listed(known.Name);
        ASSERT_TRUE(listing.Found) << known.Name << ": " << listing.Problem;
        EXPECT_EQ(listing.ExtentFrom, "from the unwind table") << known.Name;
        const std::string& last = listing.Instructions.back().Text;
        EXPECT_TRUE(last.starts_with("ret") || last.starts_with("jmp")) << known.Name << " ends in " << last
                                                                      << "\n" << RoutineCode::Format(listing, "");
    }
}

bool Calls(const RoutineCode::Listing& listing, const std::string& callee)
{
    return std::find(listing.Calls.begin(), listing.Calls.end(), callee) != listing.Calls.end();
}

// The calls named: the C library's power function, and the table lookup.
TEST_F(RoutineCodeTest, NamesTheCalls)
{
    const RoutineCode::Listing power = Listed("BitSetByPower");
    EXPECT_TRUE(Calls(power, "pow")) << RoutineCode::Format(power, "");
    const RoutineCode::Listing lookup = Listed("BitSetByLookup");
    EXPECT_TRUE(Calls(lookup, "PowerOfTwo")) << RoutineCode::Format(lookup, "");
    EXPECT_FALSE(Calls(lookup, "pow"));
    const RoutineCode::Listing swap = Listed("SwapWordsByMath");
    EXPECT_TRUE(swap.Calls.empty()) << RoutineCode::Format(swap, "");
}

// With GCC (and MinGW-w64's GCC) the two halves swaps are the same two
// instructions; Clang keeps the division's sign adjustment in different ways.
TEST_F(RoutineCodeTest, SignTest2PairIsTheSameCodeOnlyWithGcc)
{
    const RoutineCode::Listing narrowing = Listed("SwapWordsByNarrowing");
    const RoutineCode::Listing math = Listed("SwapWordsByMath");
#if defined(__clang__) || !defined(__GNUC__)
    const bool expected = false;
#else
    const bool expected = true;
#endif
    EXPECT_EQ(RoutineCode::SameCode(narrowing, math), expected)
        << RoutineCode::Format(narrowing, "") << RoutineCode::Format(math, "");
    // A routine is the same code as itself, and the power routine is not the
    // lookup.
    EXPECT_TRUE(RoutineCode::SameCode(math, Listed("SwapWordsByMath")));
    EXPECT_FALSE(RoutineCode::SameCode(Listed("BitSetByPower"), Listed("BitSetByLookup")));
}

} // namespace
