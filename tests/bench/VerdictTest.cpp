#include "RankSum.h"
#include "TwoReadings.h"
#include "Verdict.h"
#include "VerdictText.h"
#include "VerdictTimings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Verdict::Outcome;
using namespace VerdictTimings;

// 26 + 26 repetitions, the first routine faster at p just below 0.05: once
// with no repetition of one equal to one of the other, once with some.
const Verdict::Timings NearlyFiveFirst = {9.96, 10.26, 10.12, 10.15, 9.61, 9.85, 10.21, 10.65, 9.73,
                                          9.83, 10.00, 10.14, 10.38, 9.61, 9.87, 9.54, 9.44, 10.43,
                                          9.79, 9.58, 10.46, 9.95, 10.14, 10.24, 10.04, 9.64};
const Verdict::Timings NearlyFiveSecond = {10.40, 9.89, 10.92, 10.59, 9.80, 10.25, 10.09, 10.32, 9.77,
                                           10.37, 10.08, 10.02, 10.56, 9.82, 10.52, 9.91, 9.98, 10.59,
                                           10.56, 10.23, 10.08, 10.08, 10.08, 10.44, 9.68, 9.86};
const Verdict::Timings NearlyFiveTiedFirst = {9.43, 9.60, 10.18, 9.79, 10.16, 10.37, 9.89, 10.08, 10.62,
                                              10.21, 10.55, 10.46, 10.23, 9.97, 9.75, 9.67, 10.15, 10.14,
                                              9.95, 10.25, 9.82, 10.33, 10.01, 9.99, 10.00, 9.97};
const Verdict::Timings NearlyFiveTiedSecond = {10.92, 9.69, 10.22, 10.54, 10.39, 10.08, 10.69, 9.85, 9.78,
                                               10.34, 9.73, 9.46, 10.43, 10.40, 10.39, 10.02, 10.22, 9.88,
                                               10.69, 10.41, 10.39, 9.59, 10.41, 10.62, 10.53, 10.41};

Values Shifted(const Values& values, double by)
{
    Values shifted;
    for (const double value : values)
        shifted.push_back(value + by);
    return shifted;
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

struct VerdictCase {
    const char* Name;
    Verdict::LoopTimings Timings;
    Outcome Expected;
    bool Warned;
    // The net ratio the interval must hold (slower over faster); 0: any;
    // below 0: none, the routine below it not measurable.
    double RatioWithin;
};

class Judged : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Judged, GivesTheKnownOutcome)
{
    const VerdictCase& c = GetParam();
    const Verdict::Judgement judgement = Verdict::Judge(c.Timings);
    const Verdict::Figure& d = judgement.Difference;
    EXPECT_EQ(judgement.Result, c.Expected) << "p = " << judgement.PValue.value_or(-1) << ", interval "
                                            << d.Low.value_or(NaN) << " to " << d.High.value_or(NaN);
    EXPECT_EQ(!judgement.Warnings.empty(), c.Warned) << ::testing::PrintToString(Warnings(judgement));
    if (c.Expected == Outcome::TooFewRepetitions || c.Expected == Outcome::InvalidTimings) {
        // No number where there is none, and why.
        EXPECT_FALSE(judgement.PValue);
        EXPECT_FALSE(judgement.AdjustedPValue);
        EXPECT_FALSE(d.Value);
        EXPECT_FALSE(d.Low);
        EXPECT_FALSE(judgement.Ratio.Value);
        EXPECT_FALSE(judgement.NoTest.empty());
        EXPECT_FALSE(d.Missing.empty());
        EXPECT_FALSE(judgement.Ratio.Missing.empty());
        return;
    }
    ASSERT_TRUE(judgement.PValue && judgement.AdjustedPValue && judgement.StepAlpha && d.Value);
    // Judged alone: nothing to adjust for.
    EXPECT_EQ(*judgement.AdjustedPValue, *judgement.PValue);
    EXPECT_EQ(*judgement.StepAlpha, RankSum::Alpha);
    ASSERT_TRUE(d.Low && d.High) << d.Missing;
    EXPECT_LE(*d.Low, *d.Value);
    EXPECT_LE(*d.Value, *d.High);
    // The verdict, its test and its interval agree.
    const bool faster = c.Expected == Outcome::FirstFaster || c.Expected == Outcome::SecondFaster;
    EXPECT_EQ(*judgement.PValue < RankSum::Alpha, faster) << "p = " << *judgement.PValue;
    EXPECT_EQ(!d.Holds(0), faster) << *d.Low << " to " << *d.High;
    if (faster) {
        EXPECT_EQ(*d.High < 0 || (*d.High == 0 && d.HighOpen), c.Expected == Outcome::FirstFaster);
    }
    if (c.RatioWithin < 0) {
        EXPECT_FALSE(judgement.Ratio.Value) << *judgement.Ratio.Value;
        EXPECT_NE(judgement.Ratio.Missing.find("no measurable time"), std::string::npos);
        EXPECT_TRUE(judgement.NoNetTime);
    } else {
        EXPECT_FALSE(judgement.NoNetTime);
        ASSERT_TRUE(judgement.Ratio.Value) << judgement.Ratio.Missing;
    }
    if (c.RatioWithin > 0) {
        const Verdict::Figure& r = judgement.Ratio;
        ASSERT_TRUE(r.Low && r.High) << r.Missing;
        EXPECT_LE(*r.Low, c.RatioWithin);
        EXPECT_GE(*r.High, c.RatioWithin);
        EXPECT_LE(*r.Low, *r.Value);
        EXPECT_LE(*r.Value, *r.High);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Timings, Judged, ::testing::Values(
    // The lookup is about four times as fast net of the empty loop; the
    // empty loop flipped between two speeds, a spread of 30 %, which changes
    // nothing: no warning.
    VerdictCase{"PowersOfTwoQuiet", PowersOfTwoQuiet, Outcome::SecondFaster, false, 3.9},
    // The same two instructions: no difference to find.
    VerdictCase{"SignTest2Quiet", SignTest2Quiet, Outcome::CannotTell, false, 0},
    // A large difference stands out of a spread of 15 %: the load cannot
    // change that answer, and no warning says it could. Where nothing is
    // found, the load leaves an interval too wide to rule much out.
    VerdictCase{"PowersOfTwoBusy", PowersOfTwoBusy, Outcome::SecondFaster, false, 0},
    VerdictCase{"SignTest2Busy", SignTest2Busy, Outcome::CannotTell, true, 0},
    // The first routine faster: the sides swapped.
    VerdictCase{"PowersOfTwoSwapped",
                {PowersOfTwoQuiet.Empty, PowersOfTwoQuiet.Second, PowersOfTwoQuiet.First},
                Outcome::FirstFaster, false, 3.9},
    // Quiet routines, but an empty loop with a spread of 20 %: the
    // difference does not rest on it, the ratio's interval does.
    VerdictCase{"NoisyEmptyLoop",
                {{0.22, 0.30, 0.18, 0.25, 0.21, 0.31, 0.19, 0.24, 0.20, 0.27}, SignTest2Quiet.First,
                 SignTest2Quiet.Second},
                Outcome::CannotTell, false, 0},
    // Ties between the two samples: p = 0.022 from the exact distribution
    // given the ties, and the interval, from the same test, leaves out 0;
    // it is as wide as the difference, and says so.
    VerdictCase{"TiedNineAndNine",
                {Repeat(1.0, 9), {10, 11, 12, 12, 13, 14, 15, 16, 11}, {12, 13, 14, 15, 15, 16, 17, 18, 19}},
                Outcome::FirstFaster, true, 0},
    // p = 0.048: the interval leaves out 0, just.
    VerdictCase{"NearlyFiveInAHundred", {Repeat(1.0, 26), NearlyFiveFirst, NearlyFiveSecond},
                Outcome::FirstFaster, false, 0},
    // p = 0.048 given the ties: the interval ends just short of 0.
    VerdictCase{"NearlyFiveInAHundredTied", {Repeat(1.0, 26), NearlyFiveTiedFirst, NearlyFiveTiedSecond},
                Outcome::FirstFaster, false, 0},
    // The faster routine's median is 0.001 ns above the empty loop's, well
    // within its noise: no ratio of 1359 over it.
    VerdictCase{"RatioOverNothing",
                {SignTest2Quiet.Empty, SignTest2Quiet.First,
                 {0.2249, 0.2236, 0.2262, 0.2231, 0.2247, 0.2240, 0.2328, 0.2237, 0.2248, 0.2230}},
                Outcome::SecondFaster, false, -1},
    // Every repetition the same: nothing to tell them apart by, and no net
    // time below a ratio.
    VerdictCase{"AllEqual", {Repeat(0.2, 10), Repeat(1.0, 10), Repeat(1.0, 10)},
                Outcome::CannotTell, false, 0},
    // Three repetitions each cannot reach p < 0.05 even fully separated.
    VerdictCase{"ThreeRepetitions", {{0.2, 0.2, 0.2}, {1.0, 1.1, 1.2}, {5.0, 5.1, 5.2}},
                Outcome::TooFewRepetitions, false, 0},
    VerdictCase{"OneRepetition", {{0.2}, {1.0}, {5.0}}, Outcome::TooFewRepetitions, false, 0},
    // What no timer gives: not a number, infinite, negative.
    VerdictCase{"NotANumber", {SignTest2Quiet.Empty, Shifted(PowersOfTwoQuiet.First, NaN), SignTest2Quiet.Second},
                Outcome::InvalidTimings, false, 0},
    VerdictCase{"Infinite", {{0.2, Infinity, 0.2}, PowersOfTwoQuiet.First, PowersOfTwoQuiet.Second},
                Outcome::InvalidTimings, false, 0},
    VerdictCase{"Negative", {SignTest2Quiet.Empty, SignTest2Quiet.First, Shifted(SignTest2Quiet.Second, -1)},
                Outcome::InvalidTimings, false, 0}),
    CaseName<VerdictCase>);
// clang-format on

// The three comparisons of a run judged together: a pair at p = 0.03 on its
// own is not called faster among three, and each interval is at the level
// of its Holm step: the first's a third of the error rate, the second's a
// half, and the third's that same half, as Holm stops at the second.
TEST(JudgeRun, HoldsTheErrorRateOverTheRun)
{
    const Verdict::Judgement alone = Verdict::Judge(NearlyApart);
    ASSERT_TRUE(alone.PValue);
    EXPECT_NEAR(*alone.PValue, 0.0288, 0.0001);
    EXPECT_EQ(alone.Result, Outcome::FirstFaster);

    const std::vector<Verdict::LoopTimings> run = {PowersOfTwoQuiet, NearlyApart, SignTest2Quiet};
    const std::vector<Verdict::Judgement> judged = Verdict::JudgeRun(run);
    ASSERT_EQ(judged.size(), 3u);
    for (const Verdict::Judgement& judgement : judged) {
        EXPECT_EQ(judgement.Comparisons, 3u);
        ASSERT_TRUE(judgement.AdjustedPValue && judgement.StepAlpha && judgement.Difference.Low);
        const bool found = *judgement.AdjustedPValue < RankSum::Alpha;
        EXPECT_EQ(!judgement.Difference.Holds(0), found);
    }
    // The smallest p counts three times, the next twice.
    EXPECT_EQ(judged[0].Result, Outcome::SecondFaster);
    EXPECT_DOUBLE_EQ(*judged[0].AdjustedPValue, 3 * *judged[0].PValue);
    EXPECT_EQ(*judged[0].StepAlpha, RankSum::Alpha / 3);
    EXPECT_EQ(judged[1].Result, Outcome::CannotTell);
    EXPECT_DOUBLE_EQ(*judged[1].AdjustedPValue, 2 * *alone.PValue);
    EXPECT_LE(*judged[1].Difference.Low, 0.0);
    EXPECT_GE(*judged[1].Difference.High, 0.0);
    EXPECT_EQ(*judged[1].StepAlpha, RankSum::Alpha / 2);
    EXPECT_EQ(judged[2].Result, Outcome::CannotTell);
    EXPECT_EQ(*judged[2].StepAlpha, RankSum::Alpha / 2);
    // A comparison without a test takes no share of the error rate.
    const std::vector<Verdict::LoopTimings> withTooFew = {PowersOfTwoQuiet, {{0.2}, {1.0}, {5.0}}};
    const std::vector<Verdict::Judgement> two = Verdict::JudgeRun(withTooFew);
    EXPECT_EQ(two[0].Comparisons, 1u);
    EXPECT_EQ(*two[0].StepAlpha, RankSum::Alpha);
    EXPECT_FALSE(two[1].AdjustedPValue);
}

TEST(Holm, AdjustsAsTheStepDownDoes)
{
    // Smallest times three, then times two and no smaller than before, then
    // times one and no smaller than before.
    const std::vector<double> adjusted = RankSum::Holm(std::vector<double>{0.01, 0.04, 0.03});
    ASSERT_EQ(adjusted.size(), 3u);
    EXPECT_DOUBLE_EQ(adjusted[0], 0.03);
    EXPECT_DOUBLE_EQ(adjusted[1], 0.06);
    EXPECT_DOUBLE_EQ(adjusted[2], 0.06);
    EXPECT_DOUBLE_EQ(RankSum::Holm(std::vector<double>{0.6, 0.9})[0], 1.0);
    EXPECT_TRUE(RankSum::Holm(std::vector<double>{}).empty());
}

TEST(Holm, GivesEachComparisonTheLevelOfItsStep)
{
    // 0.01 passes the first step (0.05 / 3), 0.03 fails the second (0.05 /
    // 2): it and 0.04 after it are judged at that second step's level.
    EXPECT_EQ(RankSum::HolmLevels(std::vector<double>{0.01, 0.04, 0.03}, 0.05),
              (std::vector<double>{0.05 / 3, 0.05 / 2, 0.05 / 2}));
    EXPECT_EQ(RankSum::HolmLevels(std::vector<double>{0.9, 0.001, 0.002}, 0.05),
              (std::vector<double>{0.05, 0.05 / 3, 0.05 / 2}));
    EXPECT_TRUE(RankSum::HolmLevels(std::vector<double>{}, 0.05).empty());
}

// What the user reads: each outcome in its words, what was seen in the
// repetitions and the same machine code said.
struct WordingCase {
    const char* Name;
    Verdict::LoopTimings Timings;
    bool SameCode;
    std::vector<const char*> Said;
    std::vector<const char*> Unsaid = {};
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
    for (const char* unsaid : c.Unsaid)
        EXPECT_EQ(text.find(unsaid), std::string::npos) << "\"" << unsaid << "\" in:\n" << text;
    // No figure made of what is not one.
    for (const char* nothing : {"nan %", "nan ns", "inf ns", "nan times"})
        EXPECT_EQ(text.find(nothing), std::string::npos) << text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Verdicts, Described, ::testing::Values(
    // Slower minus faster, both ends above 0.
    WordingCase{"Faster", PowersOfTwoQuiet, false,
                {"Powers of Two: Using Lookup is faster\n", "  by 5.", " ns a call (5.", " to 5.",
                 "Using 2^Bit takes 3.", "times as long net of the empty loop",
                 "the medians differ by 5.",
                 "p < 0.001, the chance of a difference at least this clear if the two took the same time\n",
                 "Mann-Whitney U over 10 + 10 repetitions, exact; 95 % intervals\n"},
                {"warning", "how sure", "busy"}},
    // First minus second with its sign: the interval reaches below 0.
    WordingCase{"CannotTell", SignTest2Quiet, true,
                {"Using 2^Bit and Using Lookup cannot be told apart on this machine\n",
                 "Using 2^Bit - Using Lookup: ", " (-0.", "within the noise",
                 "the two routines are the same machine code"}},
    // What was seen, not "busy": here an interval too wide to rule out much.
    WordingCase{"Busy", SignTest2Busy, false, {"cannot be told apart", "  warning: a wide interval"}, {"busy"}},
    // A noisy empty loop changes no verdict: nothing to warn of.
    WordingCase{"BusyEmptyLoop",
                {{0.22, 0.30, 0.18, 0.25, 0.21, 0.31, 0.19, 0.24, 0.20, 0.27}, SignTest2Quiet.First,
                 SignTest2Quiet.Second},
                false, {"cannot be told apart"}, {"warning"}},
    WordingCase{"SameCodeYetDifferent", PowersOfTwoQuiet, true,
                {"is faster", "the difference is the machine's noise"}},
    WordingCase{"NoRatio",
                {SignTest2Quiet.Empty, SignTest2Quiet.First,
                 {0.2249, 0.2236, 0.2262, 0.2231, 0.2247, 0.2240, 0.2328, 0.2237, 0.2248, 0.2230}},
                false, {"Using Lookup is faster", "Using Lookup takes no measurable time net of the empty loop: no ratio"}},
    // An end the test rejects, at 0 itself: not printed as 0.
    WordingCase{"OpenEnd", {Repeat(1.0, 26), NearlyFiveTiedFirst, NearlyFiveTiedSecond}, false,
                {"Using 2^Bit is faster\n", " ns a call (just over 0 to 0."}},
    // Some repetitions at or below the empty loop's median: no net time to
    // divide, said with the routine's label.
    WordingCase{"BelowTheEmptyLoop",
                {{0.2251, 0.2427, 0.2424, 0.2671, 0.265, 0.258, 0.2122, 0.1558, 0.255, 0.258},
                 {0.3515, 0.2848, 0.2594, 0.3105, 0.2123, 0.2379, 0.2397, 0.3044, 0.3946, 0.3282},
                 {0.3443, 0.3171, 0.3184, 0.2965, 0.3016, 0.2371, 0.2739, 0.2714, 0.3351, 0.3299}},
                false, {"a repetition of Using Lookup is no slower than the empty loop's median: no ratio"}},
    WordingCase{"TooFew", {{0.2}, {1.0}, {5.0}}, false,
                {"no verdict: too few repetitions (1 + 1)", "--benchmark_repetitions"}},
    WordingCase{"NotANumber", {SignTest2Quiet.Empty, Shifted(PowersOfTwoQuiet.First, NaN), SignTest2Quiet.Second},
                false, {"Powers of Two: no verdict: a repetition of Using 2^Bit is not a time\n"}}),
    CaseName<WordingCase>);
// clang-format on

TEST(Described, SaysTheRunsErrorRate)
{
    const std::vector<Verdict::LoopTimings> run = {PowersOfTwoQuiet, NearlyApart, SignTest2Quiet};
    const std::vector<Verdict::Judgement> judged = Verdict::JudgeRun(run);
    const std::string preamble = Verdict::Preamble(judged);
    EXPECT_EQ(preamble.rfind("Verdicts: ", 0), 0u) << preamble;
    for (const char* said : {"The 3 comparisons of this run are judged together (Holm's step-down)",
                             "called faster when it is not is below 5 %", "at the level of its step",
                             "cover the\ntrue values less often than each one alone", "the shift estimate"})
        EXPECT_NE(preamble.find(said), std::string::npos) << "no \"" << said << "\" in:\n" << preamble;
    const std::string text = Verdict::Describe(judged[1], "Sign Test 1", "Sign test", "Raw math", false);
    for (const char* said : {"cannot be told apart",
                             "p = 0.029, the chance of a difference at least this clear if the two took the same "
                             "time (adjusted p = 0.058 over the 3 comparisons of this run)\n",
                             "Mann-Whitney U over 10 + 10 repetitions, exact; 97.5 % intervals"})
        EXPECT_NE(text.find(said), std::string::npos) << "no \"" << said << "\" in:\n" << text;
    const std::string alone = Verdict::Preamble(std::vector<Verdict::Judgement>{Verdict::Judge(NearlyApart)});
    EXPECT_NE(alone.find("95 % intervals"), std::string::npos) << alone;
}

// The rank test against values worked out by enumerating every ordering.
struct UCase {
    const char* Name;
    Values First;
    Values Second;
    double U;
    double PValue;
    bool Exact;
};

// count values from start, step apart.
Values Steps(int count, double step, double start)
{
    Values values;
    for (int i = 0; i < count; ++i)
        values.push_back(start + step * i);
    return values;
}

class MannWhitney : public ::testing::TestWithParam<UCase> {};

TEST_P(MannWhitney, MatchesTheEnumeratedDistribution)
{
    const UCase& c = GetParam();
    const RankSum::UTest test = RankSum::MannWhitney(c.First, c.Second);
    EXPECT_DOUBLE_EQ(test.U, c.U);
    EXPECT_EQ(test.Exact, c.Exact);
    EXPECT_NEAR(test.PValue, c.PValue, c.Exact ? 1e-12 : 0.005);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Samples, MannWhitney, ::testing::Values(
    UCase{"SeparatedTenAndTen", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
          {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 0, 2.0 / 184756, true},
    UCase{"SeparatedOtherWay", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
          {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 100, 2.0 / 184756, true},
    UCase{"SeparatedThreeAndThree", {1, 2, 3}, {4, 5, 6}, 0, 0.1, true},
    // U = 2 of 9 pairs, n = m = 3: P(U <= 2) = 4 / 20, doubled.
    UCase{"Overlapping", {1, 2, 5}, {3, 4, 6}, 2, 0.4, true},
    UCase{"Unequal sizes", {1, 3}, {2, 4, 5, 6}, 1, 2.0 * 2 / 15, true},
    // Ties: exact too, every dealing of the pooled values counted on their
    // midranks (rank_sum_reference.py).
    UCase{"TiedEightAndEight", {10, 11, 12, 12, 13, 14, 15, 16}, {12, 13, 14, 15, 15, 16, 17, 18}, 14.5,
          0.07412587412587412, true},
    UCase{"TiedNineAndNine", {10, 11, 12, 12, 13, 14, 15, 16, 11}, {12, 13, 14, 15, 15, 16, 17, 18, 19},
          14.5, 0.02188399835458659, true},
    // Above 50 values on two readings: exact still, 2 / C(60, 30); once the
    // normal approximation's 1.6e-14.
    UCase{"SeparatedThirtyAndThirty", Values(30, 1.0), Values(30, 2.0), 0, 2 / 1.1826458156486142e17, true},
    // One value below 50 equal ones: 2 / 51, exact; once 4.2e-12 from the
    // normal approximation.
    UCase{"OneBelowFiftyEqual", {1.0}, Values(50, 2.0), 0, 2.0 / 51, true},
    // Many distinct values: the normal approximation with its corrections,
    // close to the exact p (SciPy's 0.01258), no more.
    UCase{"DistinctSixtyAndSixty", Steps(60, 1.01, 0), Steps(60, 1.01, 8.2), 1326, 0.01258, false}),
    CaseName<UCase>);
// clang-format on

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
    const RankSum::Estimate shift = RankSum::ShiftOf(first, second, RankSum::Alpha);
    ASSERT_TRUE(shift.Low && shift.High);
    EXPECT_DOUBLE_EQ(shift.Value, -10);
    EXPECT_DOUBLE_EQ(*shift.Low, -13);
    EXPECT_DOUBLE_EQ(*shift.High, -7);
    // Too few for a 95 % interval.
    EXPECT_FALSE(RankSum::ShiftOf(Values{1, 2}, Values{3, 4}, RankSum::Alpha).Low);
}

// Timings in units of their last recorded digit, on which every difference
// is exact, as the reference's are.
Values Hundredths(const Values& values)
{
    Values whole;
    for (const double value : values)
        whole.push_back(std::round(value * 100));
    return whole;
}

// The test of no shift and the interval against the reference worked out in
// exact arithmetic (tests/bench/rank_sum_reference.py).
struct ReferenceCase {
    const char* Name;
    Values First;
    Values Second;
    double Level;
    double PValue;
    double Low;
    double High;
    bool LowOpen = false;
    bool HighOpen = false;
};

class ShiftReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ShiftReference, AgreesWithTheReference)
{
    const ReferenceCase& c = GetParam();
    const RankSum::Estimate shift = RankSum::ShiftOf(c.First, c.Second, c.Level);
    EXPECT_NEAR(shift.Test.PValue, c.PValue, 1e-12);
    ASSERT_TRUE(shift.Low && shift.High);
    EXPECT_EQ(*shift.Low, c.Low);
    EXPECT_EQ(*shift.High, c.High);
    EXPECT_EQ(shift.LowOpen, c.LowOpen);
    EXPECT_EQ(shift.HighOpen, c.HighOpen);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Samples, ShiftReference, ::testing::Values(
    ReferenceCase{"TiedNineAndNine", {10, 11, 12, 12, 13, 14, 15, 16, 11}, {12, 13, 14, 15, 15, 16, 17, 18, 19},
                  0.05, 0.02188399835458659, -5, -1},
    ReferenceCase{"TiedEightAndEight", {10, 11, 12, 12, 13, 14, 15, 16}, {12, 13, 14, 15, 15, 16, 17, 18}, 0.05,
                  0.07412587412587412, -4, 0},
    ReferenceCase{"SeparatedTenAndTen", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
                  0.05, 1.082508822446903e-05, -13, -7},
    // The differences on the ends are rejected, the gaps inside them not.
    ReferenceCase{"SeparatedTenAndTenAtHolmsFirstStep", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                  {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 0.05 / 3, 1.082508822446903e-05, -14, -6, true, true},
    // Every shift beside 0 breaks the ties one way; at 0 itself they are
    // counted half, and that test decides, p and interval alike.
    ReferenceCase{"TiesStraddlingZero", Repeat(30, 14), {20, 20, 20, 20, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
                  0.05, 0.09777777777777778, 0, 0},
    ReferenceCase{"NearlyFiveInAHundred", Hundredths(NearlyFiveFirst), Hundredths(NearlyFiveSecond), 0.05,
                  0.04794369147363179, -38, -1},
    ReferenceCase{"NearlyFiveInAHundredTied", Hundredths(NearlyFiveTiedFirst), Hundredths(NearlyFiveTiedSecond), 0.05,
                  0.04794895540390776, -40, 0, false, true}),
    CaseName<ReferenceCase>);
// clang-format on

// On samples full of ties, of every size from too few to the normal
// approximation: the interval leaves out 0 exactly when p is below the
// level, and the ratio of the same samples, net of a base below them all,
// holds 1 exactly when the shift holds 0.
TEST(Shift, IntervalAndTestAgreeOnTiedSamples)
{
    std::mt19937_64 random(7);
    for (int round = 0; round < 3000; ++round) {
        const auto n = 3 + static_cast<std::size_t>(random() % 28);
        const auto m = 3 + static_cast<std::size_t>(random() % 28);
        const auto spread = 2 + random() % 6;
        const auto offset = random() % 3;
        Values first(n);
        Values second(m);
        for (double& value : first)
            value = static_cast<double>(1 + random() % spread);
        for (double& value : second)
            value = static_cast<double>(1 + offset + random() % spread);
        const double level = round % 3 == 0 ? RankSum::Alpha : RankSum::Alpha / static_cast<double>(1 + round % 3);
        const RankSum::Estimate shift = RankSum::ShiftOf(first, second, level);
        EXPECT_EQ(shift.Test.PValue, RankSum::MannWhitney(first, second).PValue) << "round " << round;
        if (!shift.Low)
            continue;
        EXPECT_EQ(!shift.Holds(0), shift.Test.PValue < level)
            << "round " << round << ": p = " << shift.Test.PValue << ", " << *shift.Low << " to " << *shift.High;
        EXPECT_LE(*shift.Low, shift.Value) << "round " << round;
        EXPECT_LE(shift.Value, *shift.High) << "round " << round;
        // The ratio's many distinct pairwise values make it the slower:
        // every tenth sample.
        if (round % 10 != 0)
            continue;
        const RankSum::Estimate ratio = RankSum::RatioOf(first, second, 0.5, level);
        EXPECT_EQ(ratio.Test.PValue, shift.Test.PValue) << "round " << round;
        ASSERT_TRUE(ratio.Low && ratio.High) << "round " << round;
        EXPECT_EQ(ratio.Holds(1), shift.Holds(0)) << "round " << round;
        EXPECT_GT(*ratio.Low, 0) << "round " << round;
        const auto said = [&] {
            return "round " + std::to_string(round) + ": " + std::to_string(*ratio.Low) + " to "
                   + std::to_string(*ratio.High) + ", " + std::to_string(ratio.Value);
        };
        EXPECT_LE(*ratio.Low, ratio.Value) << said();
        EXPECT_LE(ratio.Value, *ratio.High) << said();
    }
}

TEST(RatioOf, IsTheShiftOfTheLogarithmsOfTheNetTimes)
{
    // Net of 1, the first takes three times as long as the second, at every
    // repetition's noise.
    const Values noise = {1.0, 1.1, 0.9, 1.0, 1.2, 0.95, 1.05, 1.02, 0.98, 1.03};
    Values first;
    Values second;
    for (std::size_t i = 0; i < noise.size(); ++i) {
        first.push_back(1 + 3 * noise[i]);
        second.push_back(1 + noise[(i + 3) % noise.size()]);
    }
    const RankSum::Estimate ratio = RankSum::RatioOf(first, second, 1.0, RankSum::Alpha);
    ASSERT_TRUE(ratio.Low && ratio.High);
    EXPECT_LE(*ratio.Low, 3.0);
    EXPECT_GE(*ratio.High, 3.0);
    EXPECT_NEAR(ratio.Value, 3.0, 0.1);
    // A time at or below the base has no net time to divide.
    EXPECT_THROW(RankSum::RatioOf(first, Values{1.0, 2.0}, 1.0, RankSum::Alpha), std::invalid_argument);
}

// On the clock that ties the most, two readings each equally likely, and no
// difference: at every number of repetitions, the chance of a false
// "faster", worked out exactly, stays at or below the level, for one
// comparison and for a run of three judged together. Once, with the normal
// approximation above 50 values, 5.17 % for a run of three at 26 and 5.69 %
// for one comparison at 50.
TEST(FalseFaster, StaysWithinTheLevelOnAClockOfTwoReadings)
{
    for (std::size_t n = 5; n <= 200; ++n) {
        const TwoReadings::Rates rates = TwoReadings::FalseFaster(n);
        EXPECT_LE(rates.One, RankSum::Alpha) << n << " repetitions";
        EXPECT_LE(rates.RunOfThree, RankSum::Alpha) << n << " repetitions";
    }
}

} // namespace
