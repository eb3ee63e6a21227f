#include "RankSum.h"
#include "Verdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Verdict::Outcome;
using Values = std::vector<double>;

// Each case of a table is named by its Name, spaces left out.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.Name;
    std::erase(name, ' ');
    return name;
}

// Repetitions recorded from wordbench-bench (GCC 12, Release, random
// interleaving) on a 15-core virtual machine, in nanoseconds per call: once
// while it was quiet, and once on one CPU shared with a process that kept
// switching between spinning and sleeping.
const Verdict::LoopTimings PowersOfTwoQuiet = {
    {0.2261, 0.1386, 0.1298, 0.1982, 0.1298, 0.2198, 0.1319, 0.2023, 0.1300, 0.1255},
    {8.1889, 7.8723, 7.5422, 7.5335, 7.8760, 7.5158, 7.8556, 7.5413, 7.5348, 7.5077},
    {2.0346, 2.0726, 2.0265, 2.0280, 2.0561, 2.1318, 2.1319, 2.0189, 2.0267, 2.0239}};
const Verdict::LoopTimings SignTest2Quiet = {
    {0.2242, 0.2244, 0.2243, 0.2235, 0.2257, 0.2323, 0.2231, 0.2232, 0.2225, 0.2226},
    {0.9026, 0.8959, 0.9372, 0.9365, 0.9384, 0.9020, 0.9074, 0.9044, 0.8974, 0.9006},
    {0.9507, 0.9302, 0.8998, 0.9046, 0.9026, 0.9362, 0.9374, 0.9019, 0.9051, 0.8967}};
const Verdict::LoopTimings PowersOfTwoBusy = {
    {0.1395, 0.3113, 0.3128, 0.3132, 0.2871, 0.2821, 0.3238, 0.3468, 0.3136, 0.2334},
    {14.7180, 9.6397, 14.7224, 11.2309, 11.9910, 14.5948, 11.2686, 10.6691, 10.8787, 12.2845},
    {2.8845, 2.4580, 2.6327, 3.0273, 2.5724, 2.7729, 2.9063, 2.1160, 2.1176, 2.1188}};
const Verdict::LoopTimings SignTest2Busy = {
    {0.3633, 0.3456, 0.2925, 0.3909, 0.2463, 0.2744, 0.2683, 0.3561, 0.2739, 0.3348},
    {1.5977, 1.3595, 1.1480, 1.2890, 1.3681, 1.4492, 1.3892, 1.6025, 1.1180, 1.2476},
    {1.0909, 1.1340, 1.5171, 1.5010, 1.6298, 1.1071, 1.6198, 1.0956, 1.3066, 0.9479}};

struct VerdictCase {
    const char* Name;
    Verdict::LoopTimings Timings;
    Outcome Expected;
    bool Noisy;
    // The net ratio the interval must hold (slower over faster); 0: none.
    double RatioWithin;
};

class Judged : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Judged, GivesTheKnownOutcome)
{
    const VerdictCase& c = GetParam();
    const Verdict::Judgement judgement = Verdict::Judge(c.Timings);
    EXPECT_EQ(judgement.Result, c.Expected) << "p = " << judgement.Test.PValue;
    EXPECT_EQ(judgement.Noisy, c.Noisy) << "largest cv " << judgement.LargestCv;
    if (c.Expected == Outcome::FirstFaster || c.Expected == Outcome::SecondFaster) {
        EXPECT_LT(judgement.Test.PValue, RankSum::Alpha);
        // The interval of the difference leaves out 0 and holds the estimate.
        ASSERT_TRUE(judgement.Difference.Valid);
        EXPECT_LE(judgement.Difference.Low, judgement.Difference.Estimate);
        EXPECT_LE(judgement.Difference.Estimate, judgement.Difference.High);
        EXPECT_TRUE(judgement.Difference.Low > 0 || judgement.Difference.High < 0);
        EXPECT_EQ(judgement.Difference.Estimate < 0, c.Expected == Outcome::FirstFaster);
    }
    if (c.Expected == Outcome::CannotTell) {
        EXPECT_GE(judgement.Test.PValue, RankSum::Alpha);
        if (judgement.Difference.Valid) {
            EXPECT_LE(judgement.Difference.Low, 0.0);
            EXPECT_GE(judgement.Difference.High, 0.0);
        }
    }
    if (c.RatioWithin > 0) {
        ASSERT_TRUE(judgement.Ratio.Valid);
        EXPECT_LE(judgement.Ratio.Low, c.RatioWithin);
        EXPECT_GE(judgement.Ratio.High, c.RatioWithin);
        EXPECT_LE(judgement.Ratio.Low, judgement.Ratio.Estimate);
        EXPECT_LE(judgement.Ratio.Estimate, judgement.Ratio.High);
    }
}

Values Repeat(double value, int count)
{
    return Values(static_cast<std::size_t>(count), value);
}

INSTANTIATE_TEST_SUITE_P(Timings, Judged, ::testing::Values(
    // The lookup is about four times as fast net of the empty loop.
    VerdictCase{"PowersOfTwoQuiet", PowersOfTwoQuiet, Outcome::SecondFaster, false, 3.9},
    // The same two instructions: no difference to find.
    VerdictCase{"SignTest2Quiet", SignTest2Quiet, Outcome::CannotTell, false, 0},
    // A large difference stands out of a spread of 15 %; the verdict says the
    // machine was busy.
    VerdictCase{"PowersOfTwoBusy", PowersOfTwoBusy, Outcome::SecondFaster, true, 0},
    VerdictCase{"SignTest2Busy", SignTest2Busy, Outcome::CannotTell, true, 0},
    // The first routine faster: the sides swapped.
    VerdictCase{"PowersOfTwoSwapped",
                {PowersOfTwoQuiet.Empty, PowersOfTwoQuiet.Second, PowersOfTwoQuiet.First},
                Outcome::FirstFaster, false, 3.9},
    // Every repetition the same: nothing to tell them apart by.
    VerdictCase{"AllEqual", {Repeat(0.2, 10), Repeat(1.0, 10), Repeat(1.0, 10)},
                Outcome::CannotTell, false, 0},
    // Three repetitions each cannot reach p < 0.05 even fully separated.
    VerdictCase{"ThreeRepetitions", {{0.2, 0.2, 0.2}, {1.0, 1.1, 1.2}, {5.0, 5.1, 5.2}},
                Outcome::TooFewRepetitions, false, 0},
    VerdictCase{"OneRepetition", {{0.2}, {1.0}, {5.0}}, Outcome::TooFewRepetitions, false, 0}),
    CaseName<VerdictCase>);

// What the user reads: each outcome in its words, the busy machine and the
// same machine code said.
struct WordingCase {
    const char* Name;
    Verdict::LoopTimings Timings;
    bool SameCode;
    std::vector<const char*> Said;
};

class Described : public ::testing::TestWithParam<WordingCase> {};

TEST_P(Described, SaysWhatTheJudgementFound)
{
    const WordingCase& c = GetParam();
    const std::string text = Verdict::Describe(Verdict::Judge(c.Timings), "Powers of Two", "Using 2^Bit",
                                               "Using Lookup", c.SameCode);
    EXPECT_EQ(text.rfind("Powers of Two: ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
    for (const char* said : c.Said)
        EXPECT_NE(text.find(said), std::string::npos) << "no \"" << said << "\" in:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Verdicts, Described, ::testing::Values(
    WordingCase{"Faster", PowersOfTwoQuiet, false,
                {"Powers of Two: Using Lookup is faster\n", "  by 5.", " ns a call (",
                 "Using 2^Bit takes 3.", "times as long net of the empty loop",
                 "p < 0.001, Mann-Whitney U over 10 + 10 repetitions"}},
    WordingCase{"CannotTell", SignTest2Quiet, true,
                {"Using 2^Bit and Using Lookup cannot be told apart on this machine\n",
                 "Using 2^Bit - Using Lookup: ", "within the noise",
                 "the two routines are the same machine code"}},
    WordingCase{"Busy", PowersOfTwoBusy, false, {"is faster", "the machine was busy"}},
    WordingCase{"SameCodeYetDifferent", PowersOfTwoQuiet, true,
                {"is faster", "the difference is the machine's noise"}},
    WordingCase{"TooFew", {{0.2}, {1.0}, {5.0}}, false,
                {"no verdict from 1 + 1 repetitions", "--benchmark_repetitions"}}),
    CaseName<WordingCase>);

// The rank test against values worked out by enumerating every ordering.
struct UCase {
    const char* Name;
    Values First;
    Values Second;
    double U;
    double PValue;
    bool Exact;
};

class MannWhitney : public ::testing::TestWithParam<UCase> {};

TEST_P(MannWhitney, MatchesTheEnumeratedDistribution)
{
    const UCase& c = GetParam();
    const RankSum::UTest test = RankSum::MannWhitney(c.First, c.Second);
    EXPECT_DOUBLE_EQ(test.U, c.U);
    EXPECT_EQ(test.Exact, c.Exact);
    // The normal approximation is close to the exact permutation p, no more.
    EXPECT_NEAR(test.PValue, c.PValue, c.Exact ? 1e-12 : 0.005);
}

INSTANTIATE_TEST_SUITE_P(Samples, MannWhitney, ::testing::Values(
    UCase{"SeparatedTenAndTen", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
          {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 0, 2.0 / 184756, true},
    UCase{"SeparatedOtherWay", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
          {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 100, 2.0 / 184756, true},
    UCase{"SeparatedThreeAndThree", {1, 2, 3}, {4, 5, 6}, 0, 0.1, true},
    // U = 2 of 9 pairs, n = m = 3: P(U <= 2) = 4 / 20, doubled.
    UCase{"Overlapping", {1, 2, 5}, {3, 4, 6}, 2, 0.4, true},
    UCase{"Unequal sizes", {1, 3}, {2, 4, 5, 6}, 1, 2.0 * 2 / 15, true},
    // Ties: the normal approximation with its corrections.
    UCase{"TiedEightAndEight", {10, 11, 12, 12, 13, 14, 15, 16}, {12, 13, 14, 15, 15, 16, 17, 18}, 14.5,
          0.074126, false},
    UCase{"TiedNineAndNine", {10, 11, 12, 12, 13, 14, 15, 16, 11}, {12, 13, 14, 15, 15, 16, 17, 18, 19},
          14.5, 0.021884, false}),
    CaseName<UCase>);

TEST(SmallestPValue, IsTwoOverTheNumberOfOrderings)
{
    EXPECT_DOUBLE_EQ(RankSum::SmallestPValue(3, 3), 0.1);
    EXPECT_DOUBLE_EQ(RankSum::SmallestPValue(4, 4), 2.0 / 70);
    EXPECT_DOUBLE_EQ(RankSum::SmallestPValue(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(RankSum::SmallestPValue(0, 10), 1.0);
}

TEST(Shift, IntervalEndsAreThePairwiseDifferencesTheCriticalValuePicks)
{
    // n = m = 10: U <= 23 is the 2.5 % tail, so the 24th smallest and the
    // 24th largest of the 100 differences bound the interval.
    const Values first = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Values second = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    const RankSum::Interval shift = RankSum::Shift(first, second);
    ASSERT_TRUE(shift.Valid);
    EXPECT_DOUBLE_EQ(shift.Estimate, -10);
    EXPECT_DOUBLE_EQ(shift.Low, -13);
    EXPECT_DOUBLE_EQ(shift.High, -7);
    // Too few for a 95 % interval.
    EXPECT_FALSE(RankSum::Shift(Values{1, 2}, Values{3, 4}).Valid);
}

TEST(NetRatio, HoldsTheRatioOfTheNetMediansAndRepeatsItself)
{
    const Values base = {1.0, 1.1, 0.9, 1.0, 1.2, 0.95, 1.05, 1.0, 0.98, 1.02};
    Values denominator;
    Values numerator;
    for (const double b : base) {
        denominator.push_back(b + 2.0);
        numerator.push_back(b + 6.0);
    }
    const RankSum::Interval ratio = RankSum::NetRatio(numerator, denominator, base);
    ASSERT_TRUE(ratio.Valid);
    EXPECT_DOUBLE_EQ(ratio.Estimate, 3.0);
    EXPECT_LE(ratio.Low, 3.0);
    EXPECT_GE(ratio.High, 3.0);
    const RankSum::Interval again = RankSum::NetRatio(numerator, denominator, base);
    EXPECT_EQ(again.Low, ratio.Low);
    EXPECT_EQ(again.High, ratio.High);

    // A denominator no slower than the empty loop has no ratio.
    const RankSum::Interval none = RankSum::NetRatio(numerator, base, base);
    EXPECT_FALSE(none.Valid);
    EXPECT_TRUE(std::isnan(none.Estimate));
}

} // namespace
