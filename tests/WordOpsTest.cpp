#include "MaskRounding.h"
#include "PowerTableState.h"
#include "WordOps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

using namespace WordOps;

namespace {

// A figure as a case's name may hold it: letters, digits and underscores.
std::string Named(long long value)
{
    return value < 0 ? "Minus" + std::to_string(-value) : std::to_string(value);
}

std::string Hex(std::int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
    return text;
}

// The two bit tests answer the same question; each case is checked against both.
struct BitCase {
    std::int16_t Value;
    std::int16_t Bit;
    bool ByPower;
    bool ByLookup;
};

class BitSet : public ::testing::TestWithParam<BitCase> {};

TEST_P(BitSet, BothRoutinesGiveTheExpectedFlag)
{
    const BitCase c = GetParam();
    EXPECT_EQ(BitSetByPower(c.Value, c.Bit), c.ByPower) << "Value " << c.Value << " Bit " << c.Bit;
    EXPECT_EQ(BitSetByLookup(c.Value, c.Bit), c.ByLookup) << "Value " << c.Value << " Bit " << c.Bit;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(OutsideTheWord, BitSet, ::testing::Values(
    // Bits 16 to 30 of a sign-extended value: set exactly when it is negative;
    // the table has no such entry.
    BitCase{-28918, 16, true, false},
    BitCase{-28918, 30, true, false},
    BitCase{-1, 20, true, false},
    BitCase{28918, 16, false, false},
    BitCase{0, 30, false, false},
    // 2^31 and beyond do not fit a signed mask: reported as not set.
    BitCase{-1, 31, false, false},
    BitCase{-1, 32, false, false},
    BitCase{-1, 1024, false, false},
    BitCase{-1, std::numeric_limits<std::int16_t>::max(), false, false},
    // Negative bits: 2^-1 = 0.5 rounds to 0 (ties to even), smaller powers too.
    BitCase{-1, -1, false, false},
    BitCase{-1, -2, false, false},
    BitCase{-1, std::numeric_limits<std::int16_t>::min(), false, false}),
    [](const auto& testCase) { return "Value" + Named(testCase.param.Value) + "Bit" + Named(testCase.param.Bit); });
// clang-format on

// Within the word both routines read bit Bit of the 16-bit pattern, sign bit included.
TEST(BitSetWithinWord, MatchesThePatternForEveryBit)
{
    const std::int16_t values[] = {-28918, 0, -1, 1, std::numeric_limits<std::int16_t>::min(),
                                   std::numeric_limits<std::int16_t>::max(), 0x5555};
    for (const std::int16_t value : values) {
        const auto pattern = static_cast<std::uint16_t>(value);
        for (std::int16_t bit = 0; bit <= 15; ++bit) {
            const bool expected = ((pattern >> bit) & 1u) != 0;
            EXPECT_EQ(BitSetByPower(value, bit), expected) << value << " bit " << bit;
            EXPECT_EQ(BitSetByLookup(value, bit), expected) << value << " bit " << bit;
        }
    }
}

// Above the word the power's mask reaches into the sign extension: every bit
// from 16 to 30 is set exactly when Value is negative, for the power; the
// table has no entry there.
TEST(BitSetAboveWord, PowerSeesTheSignExtensionLookupSeesNothing)
{
    const std::int16_t values[] = {-28918, -1, std::numeric_limits<std::int16_t>::min(), 0, 1,
                                   std::numeric_limits<std::int16_t>::max()};
    for (const std::int16_t value : values) {
        for (std::int16_t bit = 16; bit <= 30; ++bit) {
            EXPECT_EQ(BitSetByPower(value, bit), value < 0) << value << " bit " << bit;
            EXPECT_FALSE(BitSetByLookup(value, bit)) << value << " bit " << bit;
        }
    }
}

TEST(BitSetWithinWord, PatternOf8F0AHasBits1_3_8To11And15)
{
    std::uint16_t fromPower = 0;
    std::uint16_t fromLookup = 0;
    for (std::int16_t bit = 0; bit <= 15; ++bit) {
        fromPower = static_cast<std::uint16_t>(fromPower | (BitSetByPower(-28918, bit) ? 1u << bit : 0u));
        fromLookup = static_cast<std::uint16_t>(fromLookup | (BitSetByLookup(-28918, bit) ? 1u << bit : 0u));
    }
    EXPECT_EQ(fromPower, 0x8F0A);
    EXPECT_EQ(fromLookup, 0x8F0A);
}

// Both ways of rounding the power to its mask, the one the build uses and the
// one for machines without SSE2: to nearest, ties to even, exact up to 2^31 - 1.
TEST(MaskRounding, RoundsToNearestWithTiesToEven)
{
    struct Case {
        double X;
        std::int32_t Mask;
    };
    const Case cases[] = {
        {0.0, 0}, {0x1p-1074, 0}, {0.25, 0}, {0.49999999999999994, 0}, {0.5, 0},
        {0.5000000000000001, 1}, {1.0, 1}, {1.5, 2}, {2.5, 2}, {3.5, 4},
        {32768.0, 32768}, {0x1p30, 1 << 30}, {2147483646.5, 2147483646}, {2147483647.0, 2147483647},
    };
    for (const Case c : cases) {
        EXPECT_EQ(MaskRounding::ByAddition(c.X), c.Mask) << c.X;
#ifdef WORDBENCH_SSE2_CONVERSION
        EXPECT_EQ(MaskRounding::BySse2(c.X), c.Mask) << c.X;
#endif
        EXPECT_EQ(MaskRounding::ToMask(c.X), c.Mask) << c.X;
    }
}

TEST(PowerOfTwo, TableHoldsPowersZeroTo15AndNothingElse)
{
    for (std::int32_t bit = 0; bit <= 15; ++bit)
        EXPECT_EQ(PowerOfTwo(bit), std::int32_t{1} << bit) << bit;
    EXPECT_EQ(PowerOfTwo(15), 32768);
    for (std::int32_t bit : {16, 31, -1, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(PowerOfTwo(bit), 0) << bit;
    EXPECT_TRUE(IsPowerTableReady());
}

struct MakeWordCase {
    std::uint8_t Hi;
    std::uint8_t Lo;
    std::int16_t Expected;
};

class MakeWord : public ::testing::TestWithParam<MakeWordCase> {};

TEST_P(MakeWord, BothRoutinesAssembleTheSignedWord)
{
    const MakeWordCase c = GetParam();
    EXPECT_EQ(MakeWordBySignTest(c.Hi, c.Lo), c.Expected);
    EXPECT_EQ(MakeWordByMath(c.Hi, c.Lo), c.Expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Edges, MakeWord, ::testing::Values(
    MakeWordCase{128, 255, -32513},
    MakeWordCase{127, 255, 32767},
    MakeWordCase{128, 0, -32768},
    MakeWordCase{255, 255, -1},
    MakeWordCase{0, 0, 0},
    MakeWordCase{0x12, 0x34, 0x1234},
    MakeWordCase{0xFE, 0x01, -511}),
    [](const auto& testCase) { return "Hi" + Named(testCase.param.Hi) + "Lo" + Named(testCase.param.Lo); });
// clang-format on

TEST(MakeWordAllBytes, BothRoutinesAgreeWithTheBitPattern)
{
    for (int hi = 0; hi <= 255; ++hi) {
        for (int lo = 0; lo <= 255; ++lo) {
            const auto expected = static_cast<std::int16_t>(static_cast<std::uint16_t>(hi * 256 + lo));
            const auto h = static_cast<std::uint8_t>(hi);
            const auto l = static_cast<std::uint8_t>(lo);
            ASSERT_EQ(MakeWordBySignTest(h, l), expected) << hi << "," << lo;
            ASSERT_EQ(MakeWordByMath(h, l), expected) << hi << "," << lo;
        }
    }
}

struct SwapCase {
    std::int32_t Value;
    std::int32_t Expected;
};

class SwapWords : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwapWords, BothRoutinesSwapTheHalves)
{
    const SwapCase c = GetParam();
    EXPECT_EQ(SwapWordsByNarrowing(c.Value), c.Expected);
    EXPECT_EQ(SwapWordsByMath(c.Value), c.Expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Edges, SwapWords, ::testing::Values(
    SwapCase{-28918, -1895104513},
    SwapCase{0x12345678, 0x56781234},
    SwapCase{0x8000, std::numeric_limits<std::int32_t>::min()},
    SwapCase{std::numeric_limits<std::int32_t>::min(), 0x8000},
    SwapCase{-1, -1},
    SwapCase{0, 0},
    SwapCase{std::numeric_limits<std::int32_t>::max(), -32769}),
    [](const auto& testCase) { return Hex(testCase.param.Value); });
// clang-format on

} // namespace
