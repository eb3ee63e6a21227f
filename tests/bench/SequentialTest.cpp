#include "Sequential.h"
#include "SequentialText.h"
#include "VerdictText.h"
#include "VerdictTimings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace {

using Sequential::Outcome;
using VerdictTimings::Values;

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

// n repetitions spread evenly over center (1 +- spread), in an order that
// interleaves low and high ones, as a quiet machine's do; phase, from 0 to
// 1, places them in their n steps, so that two loops need not fall on the
// same values.
Values Spread(double center, double spread, std::size_t n, std::size_t turn, double phase)
{
    Values values;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = (i * 3 + turn) % n;
        values.push_back(center * (1 + spread * (2 * (static_cast<double>(at) + phase) / static_cast<double>(n) - 1)));
    }
    return values;
}

Verdict::LoopTimings Pair(double first, double second, double spread, std::size_t n)
{
    return {Spread(0.2, 0.02, n, 1, 0.5), Spread(first, spread, n, 2, 0.4), Spread(second, spread, n, 3, 0.6)};
}

// The plan fixed before the run: looks at repetitions chosen in advance,
// growing, and shares of the error rate that add up to no more than it over
// any number of looks.
TEST(SequentialPlan, LooksAndSharesAreFixedInAdvance)
{
    const std::vector<std::size_t> expected = {10, 14, 20, 28, 40, 57, 80, 113, 160, 226};
    for (std::size_t k = 1; k <= expected.size(); ++k)
        EXPECT_EQ(Sequential::RepetitionsAt(10, k), expected[k - 1]) << "look " << k;
    for (const std::size_t first : {1u, 2u, 3u, 10u, 30u})
        for (std::size_t k = 1; k < 60; ++k)
            EXPECT_GT(Sequential::RepetitionsAt(first, k + 1), Sequential::RepetitionsAt(first, k))
                << "first look " << first << ", look " << k;
    double spent = 0;
    for (std::size_t k = 1; k <= 100000; ++k) {
        spent += Sequential::Spent(0.05, k);
        ASSERT_LE(spent, 0.05) << "after look " << k;
    }
    EXPECT_NEAR(spent, 0.05 * (1 - 1.0 / 100001), 1e-12);
    EXPECT_DOUBLE_EQ(Sequential::Spent(0.05, 1), 0.025);
    EXPECT_DOUBLE_EQ(Sequential::Spent(0.05, 3), 0.05 / 12);
}

struct LookCase {
    const char* Name;
    Verdict::LoopTimings Timings;
    Outcome Expected;
};

class FirstLook : public ::testing::TestWithParam<LookCase> { };

// One comparison at the first look: which outcomes settle it, and which
// leave it open for the next.
TEST_P(FirstLook, SettlesWhatTheTimingsShow)
{
    const LookCase& c = GetParam();
    std::vector<Sequential::Standing> standings(1);
    const std::vector<Verdict::LoopTimings> timings = {c.Timings};
    Sequential::Look(timings, standings, 1, {});
    EXPECT_EQ(Sequential::Word(standings[0].Result), Sequential::Word(c.Expected));
    EXPECT_EQ(standings[0].Look, 1u);
    EXPECT_EQ(standings[0].Repetitions, c.Timings.First.size());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FirstLook,
    ::testing::Values(LookCase{"FourTimesAsLong", Pair(8, 2, 0.02, 10), Outcome::SecondFaster},
                      LookCase{"FirstFaster", Pair(1.5, 1.9, 0.02, 10), Outcome::FirstFaster},
                      // The same code on a quiet machine: 1 % of spread.
                      LookCase{"TheSameOnAQuietMachine", Pair(1.0, 1.0, 0.01, 10), Outcome::Same},
                      // Recorded: Sign Test 2, the same machine code, quiet:
                      // its 2 % of spread needs more than ten repetitions.
                      LookCase{"SignTest2Recorded", VerdictTimings::SignTest2Quiet, Outcome::Open},
                      LookCase{"PowersOfTwoBusyRecorded", VerdictTimings::PowersOfTwoBusy, Outcome::SecondFaster},
                      // 5 % apart and tight: never the same within 2 %.
                      LookCase{"FivePerCentApart", Pair(1.0, 1.05, 0.005, 10), Outcome::FirstFaster},
                      // 30 % spread: neither a difference nor the same yet.
                      LookCase{"TooNoisyForEither", Pair(1.0, 1.0, 0.3, 10), Outcome::Open},
                      // A difference inside the margin, on timings too spread
                      // to show that it is inside: open.
                      LookCase{"OnePerCentInNoise", Pair(1.01, 1.0, 0.1, 10), Outcome::Open},
                      // A clock whose step is 5 % of the routines' time: the
                      // same readings whether or not they are within 2 %.
                      LookCase{"CoarseClock",
                               {Spread(0.2, 0.02, 30, 1, 0.5),
                                {1.0, 1.0, 1.05, 1.0, 1.0, 1.0, 1.05, 1.0,  1.0, 1.0, 1.0, 1.05, 1.0, 1.0,  1.0,
                                 1.0, 1.0, 1.05, 1.0, 1.0, 1.0, 1.0,  1.05, 1.0, 1.0, 1.0, 1.0,  1.0, 1.05, 1.0},
                                {1.0, 1.05, 1.0, 1.0,  1.0, 1.0, 1.0, 1.05, 1.0,  1.0, 1.0, 1.05, 1.0, 1.0, 1.0,
                                 1.0, 1.0,  1.0, 1.05, 1.0, 1.0, 1.0, 1.0,  1.05, 1.0, 1.0, 1.0,  1.0, 1.0, 1.05}},
                               Outcome::Open},
                      // Four of each, entirely apart: p = 0.029 at the least,
                      // above the first look's share of 0.025: open, never
                      // faster at a level it cannot reach.
                      LookCase{"TooFewForTheLooksShare",
                               {{0.2, 0.2, 0.2, 0.2}, {1.1, 1.2, 1.3, 1.4}, {2.1, 2.2, 2.3, 2.4}},
                               Outcome::Open},
                      LookCase{"NotATime", {{0.2}, {1.0, -1.0, 1.0}, {1.0, 1.0, 1.0}}, Outcome::NoVerdict}),
    VerdictTimings::CaseName<LookCase>);

// The family of each look: a comparison found faster leaves it, one found
// the same stays in it (it can never be found faster, so it only makes the
// others' levels stricter), one that cannot be judged is never in it.
TEST(SequentialLook, HolmOverTheComparisonsStillInTheFamily)
{
    std::vector<Sequential::Standing> standings(4);
    std::vector<Verdict::LoopTimings> timings = {
        Pair(8, 2, 0.02, 10), Pair(1, 1, 0.01, 10), Pair(1, 1, 0.3, 10), {{0.2}, {1.0, NotANumber}, {1.0, 1.0}}};
    Sequential::Look(timings, standings, 1, {});
    EXPECT_EQ(standings[0].Result, Outcome::SecondFaster);
    EXPECT_EQ(standings[1].Result, Outcome::Same);
    EXPECT_EQ(standings[2].Result, Outcome::Open);
    EXPECT_EQ(standings[3].Result, Outcome::NoVerdict);
    EXPECT_EQ(standings[2].Judgement.Comparisons, 3u);
    // "The same": two one-sided tests at the look's share over the three.
    EXPECT_DOUBLE_EQ(standings[1].SameLevel, 2 * 0.025 / 3);
    EXPECT_DOUBLE_EQ(standings[1].LookAlpha, 0.025);

    // Look 2: the faster one has left the family, the same one is still in
    // it; neither is judged again, whatever their timings are now.
    timings[0] = Pair(1, 1, 0.3, 14);
    timings[1] = Pair(2, 8, 0.02, 14);
    timings[2] = Pair(1, 1, 0.3, 14);
    Sequential::Look(timings, standings, 2, {});
    EXPECT_EQ(standings[0].Result, Outcome::SecondFaster);
    EXPECT_EQ(standings[0].Look, 1u);
    EXPECT_EQ(standings[1].Result, Outcome::Same);
    EXPECT_EQ(standings[2].Result, Outcome::Open);
    EXPECT_EQ(standings[2].Judgement.Comparisons, 2u);
    EXPECT_DOUBLE_EQ(standings[2].LookAlpha, 0.05 / 6);
    EXPECT_EQ(standings[2].Repetitions, 14u);
    EXPECT_TRUE(Sequential::AnyOpen(standings));

    // The budget runs out: the open one is undecided, with what would
    // decide it: its spread, the ratios it cannot tell from 1 and the
    // repetitions that would.
    Sequential::OutOfTime(timings, standings, {});
    EXPECT_FALSE(Sequential::AnyOpen(standings));
    const Sequential::Standing& open = standings[2];
    ASSERT_EQ(open.Result, Outcome::OutOfTime);
    ASSERT_TRUE(open.Cv && open.HiddenUnder && open.RepetitionsNeeded);
    EXPECT_NEAR(*open.Cv, 0.3 / std::sqrt(3.0), 0.02);
    EXPECT_GT(*open.HiddenUnder, 1.02);
    EXPECT_GT(*open.RepetitionsNeeded, 14u);
    EXPECT_EQ(standings[1].Result, Outcome::Same);
}

struct HeadlineCase {
    const char* Name;
    Verdict::LoopTimings Timings;
    const char* Expected;
};

class Headline : public ::testing::TestWithParam<HeadlineCase> { };

// The answer's first line carries the outcome and its figure.
TEST_P(Headline, CarriesTheOutcomeAndItsFigure)
{
    const HeadlineCase& c = GetParam();
    std::vector<Sequential::Standing> standings(1);
    const std::vector<Verdict::LoopTimings> timings = {c.Timings};
    Sequential::Look(timings, standings, 1, {});
    Sequential::OutOfTime(timings, standings, {});
    EXPECT_EQ(Sequential::Headline(standings[0], {}, "Using 2^Bit", "Using Lookup", 59.6), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Headline,
    ::testing::Values(
        HeadlineCase{"Faster", Pair(4.2, 1.2, 0.02, 10),
                     "Using Lookup is faster, 4.00\xc3\x97 (3.93\xc3\x97 to 4.06\xc3\x97)"},
        HeadlineCase{"Same", Pair(1.0, 1.0, 0.01, 10), "the same within 2 % (0.99\xc3\x97 to 1.01\xc3\x97)"},
        HeadlineCase{"Undecided", Pair(1.0, 1.0, 0.75, 10),
                     "undecided after 60 s: the machine's noise (cv 46 %) hides differences under 2.13\xc3\x97"},
        // A repetition within the empty loop's noise: no ratio, so the
        // difference's interval over the faster's net time says it.
        HeadlineCase{"UndecidedWithoutARatio",
                     {Spread(0.2, 0.02, 10, 1, 0.5), Spread(1.0, 0.9, 10, 2, 0.4), Spread(1.0, 0.9, 10, 3, 0.6)},
                     "undecided after 60 s: the machine's noise (cv 55 %) hides differences under 1.74\xc3\x97"},
        HeadlineCase{"Invalid", {{0.2}, {1.0, NotANumber}, {1.0, 1.0}}, "no verdict, a repetition is not a time"}),
    VerdictTimings::CaseName<HeadlineCase>);

// The interval of "the same" is rounded away from its estimate, so that
// the ends shown hold the ones found: an end at 1.0196 is not shown as
// inside a margin that 1.024 would leave. That of "faster" is the verdict's
// own, printed as the verdict's lines print it.
TEST(SequentialWords, TheSameShownHoldsTheOneFoundFasterIsTheVerdicts)
{
    Sequential::Standing standing;
    standing.Result = Outcome::Same;
    standing.Same.Value = 1.001;
    standing.Same.Low = 0.9851;
    standing.Same.High = 1.0196;
    EXPECT_EQ(Sequential::Headline(standing, {}, "a", "b", 10), "the same within 2 % (0.98\xc3\x97 to 1.02\xc3\x97)");
    standing.Result = Outcome::SecondFaster;
    standing.Judgement.Result = Verdict::Outcome::SecondFaster;
    standing.Judgement.Ratio.Value = 3.96;
    standing.Judgement.Ratio.Low = 3.914;
    standing.Judgement.Ratio.High = 4.012;
    EXPECT_EQ(Sequential::Headline(standing, {}, "a", "b", 10),
              "b is faster, 3.96\xc3\x97 (3.91\xc3\x97 to 4.01\xc3\x97)");
    EXPECT_EQ(Verdict::RatioText(standing.Judgement.Ratio), "3.96 (3.91 to 4.01)");
}

// A late look's level is a small share of the error rate: its intervals are
// just short of 100 %, and said so, never as 100 %.
TEST(SequentialWords, ALateLooksIntervalsAreNotCalledCertain)
{
    const Verdict::Judgement judgement = Verdict::JudgeAt(Pair(1.0, 1.0, 0.3, 40), 3, 0.05, 0.05 / 132 / 3, 1.0);
    const std::string text = Verdict::Describe(judgement, "Sign Test 2", "a", "b", false);
    EXPECT_NE(text.find("99.98 % intervals"), std::string::npos) << text;
    EXPECT_EQ(text.find("100 % intervals"), std::string::npos) << text;
}

} // namespace
