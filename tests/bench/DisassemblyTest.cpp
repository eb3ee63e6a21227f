#include "Comparisons.h"
#include "Disassembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

Disassembly::Listing Listed(std::string_view name)
{
    const Disassembly::NamedFunction* known = Disassembly::FindProjectFunction(name);
    if (known == nullptr)
        return {};
    return Disassembly::Disassemble(name, known->Address);
}

class DisassemblyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Disassembly::Available())
            GTEST_SKIP() << Disassembly::Missing();
    }
};

// Every routine is read from its entry to its last instruction: its end comes
// from the unwind tables, and the last instruction leaves the routine.
TEST_F(DisassemblyTest, EveryRoutineEndsWhereItsCodeEnds)
{
    for (const Disassembly::NamedFunction& known : Disassembly::ProjectFunctions()) {
        if (known.Library)
            continue;
        const Disassembly::Listing listing = Listed(known.Name);
        ASSERT_TRUE(listing.Found) << known.Name << ": " << listing.Problem;
        EXPECT_EQ(listing.ExtentFrom, "from the unwind table") << known.Name;
        const std::string& last = listing.Instructions.back().Text;
        EXPECT_TRUE(last.starts_with("ret") || last.starts_with("jmp")) << known.Name << " ends in " << last << "\n"
                                                                        << Disassembly::Format(listing, "");
    }
}

bool Calls(const Disassembly::Listing& listing, const std::string& callee)
{
    return std::find(listing.Calls.begin(), listing.Calls.end(), callee) != listing.Calls.end();
}

// The calls named: the C library's power function, and the table lookup.
TEST_F(DisassemblyTest, NamesTheCalls)
{
    const Disassembly::Listing power = Listed("BitSetByPower");
    EXPECT_TRUE(Calls(power, "pow")) << Disassembly::Format(power, "");
    const Disassembly::Listing lookup = Listed("BitSetByLookup");
    EXPECT_TRUE(Calls(lookup, "PowerOfTwo")) << Disassembly::Format(lookup, "");
    EXPECT_FALSE(Calls(lookup, "pow"));
    const Disassembly::Listing swap = Listed("SwapWordsByMath");
    EXPECT_TRUE(swap.Calls.empty()) << Disassembly::Format(swap, "");
}

// What a pair's routines call: the program's own functions listed with them,
// a library's named.
TEST_F(DisassemblyTest, ListsWhatThePairCallsWhereItIsOurs)
{
    const Disassembly::RoutinePair powers = Disassembly::DisassemblePair(Comparisons::PowersOfTwo);
    ASSERT_EQ(powers.Callees.size(), 1u);
    EXPECT_EQ(powers.Callees.front().Name, "PowerOfTwo");
    EXPECT_TRUE(powers.Callees.front().Found) << powers.Callees.front().Problem;
    EXPECT_EQ(powers.LibraryCalls, std::vector<std::string>{"pow"});
}

// With GCC (and MinGW-w64's GCC) the two halves swaps are the same two
// instructions; Clang keeps the division's sign adjustment in different ways.
TEST_F(DisassemblyTest, SignTest2PairIsTheSameCodeOnlyWithGcc)
{
    const Disassembly::Listing narrowing = Listed("SwapWordsByNarrowing");
    const Disassembly::Listing math = Listed("SwapWordsByMath");
#if defined(__clang__) || !defined(__GNUC__)
    const bool expected = false;
#else
    const bool expected = true;
#endif
    EXPECT_EQ(Disassembly::SameCode(narrowing, math), expected)
        << Disassembly::Format(narrowing, "") << Disassembly::Format(math, "");
    // A routine is the same code as itself, and the power routine is not the
    // lookup.
    EXPECT_TRUE(Disassembly::SameCode(math, Listed("SwapWordsByMath")));
    EXPECT_FALSE(Disassembly::SameCode(Listed("BitSetByPower"), Listed("BitSetByLookup")));
}

} // namespace
