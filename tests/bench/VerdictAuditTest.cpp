// The cases where a verdict's figures once contradicted each other, misled,
// or a library function took bad input: each a row that states what the
// verdict must now say.

#include "RankSum.h"
#include "Verdict.h"
#include "VerdictText.h"
#include "VerdictTimings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Verdict::Outcome;
using namespace VerdictTimings;

std::optional<double> StepAlpha(const Verdict::Judgement& judgement)
{
    return judgement.StepAlpha;
}

Values Concatenated(Values first, const Values& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Verdict::LoopTimings FirstFour(const Verdict::LoopTimings& timings)
{
    const auto four = [](const Values& values) { return Values(values.begin(), values.begin() + 4); };
    return {four(timings.Empty), four(timings.First), four(timings.Second)};
}

Verdict::LoopTimings WithFirst(Verdict::LoopTimings timings, std::size_t index, double value)
{
    timings.First[index] = value;
    return timings;
}

struct AuditCase {
    const char* Name;
    std::vector<Verdict::LoopTimings> Run;
    std::size_t Index; // the comparison of the run the row is about
    Outcome Expected;
    std::optional<double> PValue;    // exact, where given
    std::optional<double> StepAlpha; // where given
    std::vector<std::string> Warned; // exactly these, in this order
    bool Ratio;                      // a ratio is given
    std::vector<std::string> Said = {};   // in the verdict's words
    std::vector<std::string> Unsaid = {}; // not in them
};

class Audit : public ::testing::TestWithParam<AuditCase> {};

TEST_P(Audit, EveryFigurePointsTheSameWay)
{
    const AuditCase& c = GetParam();
    const std::vector<Verdict::Judgement> judged = Verdict::JudgeRun(c.Run);
    ASSERT_GT(judged.size(), c.Index);
    // Every comparison of the run: p, the difference's interval and the
    // ratio's agree, no ratio of times is negative, and each one judged says
    // how many were judged together, as the preamble does; one not judged
    // counts none.
    std::size_t tested = 0;
    for (const Verdict::Judgement& judgement : judged)
        tested += judgement.PValue ? 1u : 0u;
    for (const Verdict::Judgement& judgement : judged) {
        EXPECT_EQ(judgement.Comparisons, judgement.PValue ? tested : 0u) << Verdict::Word(judgement.Result);
        const Verdict::Figure& d = judgement.Difference;
        const Verdict::Figure& r = judgement.Ratio;
        if (judgement.PValue && d.Low && d.High) {
            ASSERT_TRUE(StepAlpha(judgement));
            EXPECT_EQ(d.Holds(0), *judgement.PValue >= *StepAlpha(judgement))
                << "p = " << *judgement.PValue << ", " << *d.Low << " to " << *d.High;
        }
        if (r.Low && r.High) {
            EXPECT_EQ(r.Holds(1), judgement.Result == Outcome::CannotTell) << *r.Low << " to " << *r.High;
            EXPECT_GT(*r.Low, 0);
        }
    }
    const Verdict::Judgement& judgement = judged[c.Index];
    EXPECT_EQ(judgement.Result, c.Expected) << "p = " << judgement.PValue.value_or(-1);
    if (c.PValue) {
        ASSERT_TRUE(judgement.PValue);
        EXPECT_NEAR(*judgement.PValue, *c.PValue, 1e-12);
    }
    if (c.StepAlpha) {
        ASSERT_TRUE(StepAlpha(judgement));
        EXPECT_EQ(*StepAlpha(judgement), *c.StepAlpha);
    }
    EXPECT_EQ(Warnings(judgement), c.Warned);
    EXPECT_EQ(judgement.Ratio.Value.has_value(), c.Ratio) << judgement.Ratio.Missing;
    if (!c.Ratio) {
        EXPECT_FALSE(judgement.Ratio.Missing.empty());
    }
    const std::string text = Verdict::Describe(judgement, "Case", "First", "Second", false);
    for (const std::string& said : c.Said)
        EXPECT_NE(text.find(said), std::string::npos) << "no \"" << said << "\" in:\n" << text;
    for (const std::string& unsaid : c.Unsaid)
        EXPECT_EQ(text.find(unsaid), std::string::npos) << "\"" << unsaid << "\" in:\n" << text;
    if (judgement.PValue) {
        const std::string preamble = Verdict::Preamble(judged);
        EXPECT_EQ(tested > 1, preamble.find("The " + std::to_string(tested) + " comparisons") != std::string::npos)
            << preamble;
    }
}

// Ten repetitions a little apart, from start.
Values Ten(double start)
{
    Values values;
    for (int i = 0; i < 10; ++i)
        values.push_back(start + 0.001 * i);
    return values;
}

// count distinct repetitions from start, 0.01 apart.
Values Distinct(double start, int count)
{
    Values values;
    for (int i = 0; i < count; ++i)
        values.push_back(start + 0.01 * i);
    return values;
}

const Values TenEmpty = Repeat(0.2, 10);

constexpr double Alpha = RankSum::Alpha;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Audit, ::testing::Values(
    // 14 x 3.0 against 4 x 2.0 and 10 x 3.0: every shift beside 0 breaks the
    // ties one way or the other. The exact test given the ties, p = 0.098,
    // and the interval from it, [0, 0], agree; an interval of no width on
    // readings a whole unit apart is the clock's, and is said to be.
    AuditCase{"TiesThatStraddleZero",
              {{Repeat(0.2, 14), Repeat(3.0, 14), Concatenated(Repeat(2.0, 4), Repeat(3.0, 10))}}, 0,
              Outcome::CannotTell, 44.0 / 450, {}, {"coarse clock"}, true},
    // A clock with a step of 5 % of the routine's time: the ties cost the
    // test no power, and the 5 % difference is found; its interval, one
    // step wide, is known only to within that step (once unsaid).
    AuditCase{"CoarseClock",
              {{{0.1959, 0.2047, 0.1991, 0.2045, 0.2008, 0.1939, 0.1974, 0.2093, 0.1969, 0.1957},
                {1.05, 1.0, 1.0, 1.05, 0.95, 1.0, 1.0, 0.95, 1.0, 1.0},
                {0.95, 0.9, 0.95, 1.0, 0.95, 0.95, 1.0, 0.95, 0.95, 0.95}}},
              0, Outcome::SecondFaster, {}, {}, {"coarse clock"}, true},
    // Four repetitions, three comparisons: the smallest p, 2 / 70, cannot
    // pass Holm's first threshold of 0.05 / 3, however apart the routines.
    AuditCase{"FourRepetitionsOfThreeComparisons",
              {FirstFour(PowersOfTwoQuiet), FirstFour(SignTest2Quiet), FirstFour(SignTest2Quiet)}, 0,
              Outcome::TooFewRepetitions, {}, {}, {}, false},
    // Repetitions at two speeds, 8 % apart, the routines the same: the
    // ratio's interval holds 1 as the difference's holds 0.
    AuditCase{"TwoSpeedsRatio",
              {{{0.2175, 0.1992, 0.2009, 0.198, 0.2007, 0.1989, 0.2166, 0.1976, 0.2036, 0.1998},
                {1.089, 0.9916, 1.006, 1.0068, 0.9886, 1.0643, 1.0891, 0.9975, 1.0118, 0.9982},
                {0.9945, 1.0937, 1.0144, 1.0954, 1.0831, 1.0687, 1.081, 1.0646, 1.0844, 0.9999}}},
              0, Outcome::CannotTell, {}, {}, {}, true},
    // Routines a few hundredths of a nanosecond above a noisy empty loop,
    // some repetitions below its median: no net time to divide, no ratio
    // (once 0.76, from -0.17 to 2.08).
    AuditCase{"RatioOverTheEmptyLoop",
              {{{0.2251, 0.2427, 0.2424, 0.2671, 0.265, 0.258, 0.2122, 0.1558, 0.255, 0.258},
                {0.3515, 0.2848, 0.2594, 0.3105, 0.2123, 0.2379, 0.2397, 0.3044, 0.3946, 0.3282},
                {0.3443, 0.3171, 0.3184, 0.2965, 0.3016, 0.2371, 0.2739, 0.2714, 0.3351, 0.3299}}},
              0, Outcome::CannotTell, {}, {}, {"wide interval"}, false},
    // The third of three comparisons, after Holm stopped at the second: the
    // second step's level, a half of the error rate, not an artefact of
    // its p.
    AuditCase{"LevelAfterHolmStops", {PowersOfTwoQuiet, NearlyApart, SignTest2Quiet}, 2, Outcome::CannotTell, {},
              Alpha / 2, {}, true},
    // The project's quiet recording: its empty loop's two speeds change
    // nothing, and nothing is said of them.
    AuditCase{"QuietRecording", {PowersOfTwoQuiet}, 0, Outcome::SecondFaster, {}, Alpha, {}, true},
    // One repetition 50 % slow, in a difference of 5 ns: it cannot change
    // the answer.
    AuditCase{"OutlierThatChangesNothing", {WithFirst(PowersOfTwoQuiet, 2, 11.5422)}, 0, Outcome::SecondFaster,
              {}, {}, {}, true},
    // One repetition 60 % slow, in a difference of 1 %: without it the
    // first routine is faster, and the warning says where it is.
    AuditCase{"OutlierThatChangesTheAnswer",
              {{{0.2051, 0.1986, 0.1986, 0.1988, 0.2001, 0.1999, 0.202, 0.2016, 0.1992, 0.1993},
                {0.9855, 0.9847, 0.9924, 1.612, 1.0012, 1.0082, 1.0096, 0.9983, 1.0215, 0.9946},
                {1.0035, 1.0056, 1.0217, 1.0086, 1.0024, 1.0145, 1.0217, 1.0088, 1.0074, 1.0212}}},
              0, Outcome::CannotTell, {}, {}, {"outliers in first"}, true},
    // A loaded machine where the answer is at stake: the interval is too
    // wide to rule out a difference of a fifth.
    AuditCase{"LoadedRecording", {SignTest2Busy}, 0, Outcome::CannotTell, {}, {}, {"wide interval"}, true},
    // Both routines jump between two speeds by more than the difference
    // found: the jumps alone could make it.
    AuditCase{"TwoSpeedsUnderADifference",
              {{{0.1976, 0.1977, 0.2157, 0.2111, 0.2027, 0.2149, 0.1985, 0.2003, 0.2175, 0.2001},
                {1.0006, 1.0737, 1.0758, 0.9965, 1.0018, 1.0067, 0.9938, 1.0247, 1.0067, 1.0228},
                {1.0871, 1.0744, 1.0824, 1.0029, 1.0963, 1.0803, 1.0852, 1.0688, 0.999, 1.0764}}},
              0, Outcome::FirstFaster, {}, {}, {"two speeds in first", "two speeds in second"}, true},
    // Half of one routine's repetitions and 16 of 30 of the other's at the
    // normal speed, the rest 8 % slower: the medians differ by 0.035 ns, the
    // shift estimate by almost nothing, and the warning says why.
    AuditCase{"MediansApartFromTheShift",
              {{{0.2002, 0.2025, 0.1981, 0.202, 0.1995, 0.1995, 0.2038, 0.2003, 0.1999, 0.2015,
                 0.2023, 0.1999, 0.2012, 0.1981, 0.1993, 0.1991, 0.1973, 0.197, 0.1967, 0.1995,
                 0.1997, 0.1994, 0.2001, 0.1973, 0.1998, 0.2005, 0.2015, 0.1983, 0.1992, 0.196},
                {1.0016, 1.0794, 1.0776, 1.0784, 0.9994, 1.0748, 1.0823, 0.9988, 0.9956, 1.0021,
                 1.0757, 0.9956, 0.999, 1.0783, 0.998, 0.9988, 1.0789, 0.9995, 1.0755, 1.0836,
                 1.0799, 0.9972, 1.0022, 1.0011, 1.0009, 1.076, 1.0823, 1.0007, 1.0779, 1.0841},
                {1.0019, 1.0014, 1.083, 0.9997, 1.0015, 1.0789, 1.0828, 1.0831, 0.999, 1.0793,
                 1.0796, 1.0796, 1.0016, 1.0001, 1.0016, 1.0767, 0.9986, 1.0002, 0.9979, 1.0791,
                 1.0839, 1.0769, 1.075, 0.9957, 0.9996, 1.0833, 0.9983, 1.0828, 1.0051, 0.9948}}},
              0, Outcome::CannotTell, {}, {}, {"medians apart"}, true},
    // One value below 50 equal ones: exact at any size, p = 2 / 51; once
    // 4.2e-12 from the normal approximation. Its one repetition, not the
    // empty loop's ten, is too few for a ratio.
    AuditCase{"OneBelowFiftyEqual", {{TenEmpty, {1.0}, Repeat(2.0, 50)}}, 0, Outcome::FirstFaster, 2.0 / 51, {},
              {"coarse clock"}, false, {"p = 0.039", "exact", "1 of the first routine's loop and 10 of the empty loop"}},
    // One value below 48 distinct ones and below 50: the same verdict either
    // side of what was once the exact test's limit (p = 0.040 and "cannot
    // be told apart, p = 0.096" at 51).
    AuditCase{"OneBelowFortyEightDistinct", {{TenEmpty, {0.5}, Distinct(1.0, 48)}}, 0, Outcome::FirstFaster,
              2.0 / 49, {}, {}, false},
    AuditCase{"OneBelowFiftyDistinct", {{TenEmpty, {0.5}, Distinct(1.0, 50)}}, 0, Outcome::FirstFaster, 2.0 / 51,
              {}, {}, false},
    // Every shift rejected: all of one routine's repetitions on one reading,
    // the other's on two. Once printed as the interval "(0.050 to 0.050)".
    AuditCase{"EveryShiftRejected",
              {{TenEmpty, {1.00, 1.05, 1.05, 1.05, 1.05, 1.00, 1.05, 1.05, 1.05, 1.00, 1.05}, Repeat(1.0, 28)}}, 0,
              Outcome::SecondFaster, {}, {}, {}, true,
              {"by 0.050 ns a call (no interval: the test rejects every shift at this level",
               "times as long net of the empty loop (no interval: the test rejects every ratio"},
              {"to 0.050)", "to 1.06)"}},
    // A clock whose step is 5 % of the routine's time, 30 repetitions: an
    // interval of no width, once "(0.000 to 0.000)" unwarned, which a true
    // difference of 1 % falls outside of most of the time.
    AuditCase{"CoarseClockOfThirty",
              {{TenEmpty, Concatenated(Repeat(0.95, 5), Concatenated(Repeat(1.0, 20), Repeat(1.05, 5))),
                Concatenated(Repeat(0.95, 6), Concatenated(Repeat(1.0, 20), Repeat(1.05, 4)))}},
              0, Outcome::CannotTell, {}, {}, {"coarse clock"}, true,
              {"0.000 ns a call, to within the clock's step of 0.050 ns", "warning: a coarse clock"},
              {"(0.000 to 0.000)"}},
    // Unequal sizes: 3 + 6 all apart reaches p = 2 / 84, which Holm's last
    // step allows once the other two are found; once "too few", the text
    // saying 3 comparisons where the preamble said 2.
    AuditCase{"UnequalSizesWithinHolmsReach",
              {{TenEmpty, Ten(1.0), Ten(2.0)}, {TenEmpty, Ten(1.0), Ten(2.0)},
               {TenEmpty, {1.0, 1.001, 1.002}, {2.0, 2.001, 2.002, 2.003, 2.004, 2.005}}},
              2, Outcome::FirstFaster, 2.0 / 84, Alpha, {}, true, {"adjusted p = 0.024 over the 3 comparisons"}},
    // 2 + 2 can never pass any step: left out of the family, which the
    // others are judged in, and its words name no count of its own.
    AuditCase{"TooFewAmongThree",
              {{TenEmpty, Ten(1.0), Ten(2.0)}, {TenEmpty, {1.0, 1.1}, {2.0, 2.1}}, {TenEmpty, Ten(2.0), Ten(1.0)}}, 1,
              Outcome::TooFewRepetitions, {}, {}, {}, false, {"2 + 2 cannot reach p below 0.025"},
              {"3 comparisons"}},
    // A comparison with a repetition that is not a time is not one of those
    // judged together: it counts none, the others two.
    AuditCase{"InvalidAmongThree",
              {{TenEmpty, Ten(1.0), Ten(2.0)}, {TenEmpty, {1.0, -1.0, 1.0}, Ten(2.0)}, {TenEmpty, Ten(2.0), Ten(1.0)}},
              1, Outcome::InvalidTimings, {}, {}, {}, false},
    // Two of ten repetitions far out hide a difference: without them the
    // first is faster. Two in ten are outliers, not a second speed; once
    // unwarned.
    AuditCase{"OutliersHidingADifference",
              {{TenEmpty, {0.950, 0.948, 0.952, 0.951, 0.949, 0.953, 0.947, 0.950, 1.42, 1.42},
                {0.954, 0.956, 0.952, 0.955, 0.953, 0.957, 0.951, 0.9545, 0.958, 0.950}}},
              0, Outcome::CannotTell, {}, {}, {"outliers in first"}, true},
    // A clock of two readings, 14 / 16 against 16 / 14: the medians a step
    // apart are the clock's, not two speeds (once warned of as two speeds).
    AuditCase{"TwoReadingsAreNoTwoSpeeds",
              {{TenEmpty, Concatenated(Repeat(1.0, 14), Repeat(1.05, 16)),
                Concatenated(Repeat(1.0, 16), Repeat(1.05, 14))}},
              0, Outcome::CannotTell, {}, {}, {"coarse clock"}, true, {}, {"two speeds"}},
    // The estimate on a rejected, open end of its interval reads as that
    // end does; once printed as if the end held it.
    AuditCase{"EstimateOnAnOpenEnd",
              {{TenEmpty, {1.05, 1.05, 1.05, 1.05, 1.05, 1.05, 1.00, 1.00, 1.05, 1.00, 1.05},
                {1.05, 1.00, 1.00, 1.00, 1.05, 1.00, 1.00, 1.05, 1.00, 1.00, 1.00}}},
              0, Outcome::CannotTell, {}, {}, {"coarse clock"}, true, {"First - Second: just under 0.050 ns a call"}},
    // A net time so small that the quotient overflows: no ratio, and why;
    // once "takes inf times as long", with "too few repetitions".
    AuditCase{"RatioOverflows", {{Repeat(0.0, 10), Distinct(1.0, 10), []{
                                      Values tiny;
                                      for (int i = 1; i <= 10; ++i)
                                          tiny.push_back(i * 1e-310);
                                      return tiny;
                                  }()}},
              0, Outcome::SecondFaster, {}, {}, {}, false,
              {"no ratio: a net time of the second routine's loop is too close to the empty loop's median"},
              {"inf", "too few"}}),
    CaseName<AuditCase>);
// clang-format on

// Input a library function must refuse rather than hang on or misread.
struct RefusedCase {
    const char* Name;
    std::function<void()> Call;
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, ThrowsInsteadOfHanging)
{
    EXPECT_THROW(GetParam().Call(), std::invalid_argument);
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// clang-format off
INSTANTIATE_TEST_SUITE_P(NotANumber, Refused, ::testing::Values(
    RefusedCase{"MannWhitneyFirst", [] { RankSum::MannWhitney(Values{1, NaN, 3}, Values{2, 4}); }},
    RefusedCase{"MannWhitneySecond", [] { RankSum::MannWhitney(Values{1, 3}, Values{NaN, 2}); }},
    RefusedCase{"ShiftOf", [] { RankSum::ShiftOf(Values{1, 2, 3}, Values{2, NaN, 4}, Alpha); }},
    RefusedCase{"Median", [] { RankSum::Median(Values{1, NaN, 3}); }}),
    CaseName<RefusedCase>);
// clang-format on

struct MedianCase {
    const char* Name;
    Values Of;
    double Expected;
};

class Median : public ::testing::TestWithParam<MedianCase> {};

TEST_P(Median, StaysWithinTheValues)
{
    EXPECT_EQ(RankSum::Median(GetParam().Of), GetParam().Expected);
}

constexpr double Largest = std::numeric_limits<double>::max();

// clang-format off
INSTANTIATE_TEST_SUITE_P(NearTheLargestDouble, Median, ::testing::Values(
    MedianCase{"TwoLargest", {1.7e308, 1.7e308}, 1.7e308},
    MedianCase{"FourLargest", {Largest, Largest, Largest, Largest}, Largest}),
    CaseName<MedianCase>);
// clang-format on

} // namespace
