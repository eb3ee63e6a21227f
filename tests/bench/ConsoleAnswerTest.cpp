/*
 * Checks the one-line answer for a comparison against exact texts, without timing anything. Each
 * case supplies an outcome, a ratio and a p-value; the test body puts them into a hand-built
 * comparison result, and the sentence made from it must match to the character. The loop timings
 * stay empty, so the judgement alone tells the judged cases apart.
 */
#include "ConsoleAnswer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AnswerCase {
    // Becomes the suffix of the test's name, so it must be unique in the suite and made of letters
    // and digits, as GoogleTest demands.
    const char* Name;
    std::optional<Verdict::Outcome> Result; // none: not all three loops ran
    std::optional<double> Ratio;
    std::optional<double> AdjustedPValue;
    const char* Expected;
};

class OneLine : public ::testing::TestWithParam<AnswerCase> { };

// The first line a person reads of each comparison: the faster routine by
// its label, the ratio where there is one and the p the decision was taken
// on; nothing but the outcome where no routine was found faster.
TEST_P(OneLine, SaysTheAnswer)
{
    const AnswerCase& c = GetParam();
    // Every expected text begins with "Powers of Two", so that comparison has to stay first in the
    // list.
    const std::vector<ComparisonLoops> comparisons = NameComparisonLoops();
    ComparisonResult comparison{comparisons.front(), {}, {}, {}, std::nullopt, {}, {}, std::nullopt};
    // A case without an outcome leaves the comparison unjudged, which must read as loops not run.
    if (c.Result) {
        Verdict::Judgement judgement;
        judgement.Result = *c.Result;
        judgement.Ratio.Value = c.Ratio;
        judgement.PValue = c.AdjustedPValue;
        judgement.AdjustedPValue = c.AdjustedPValue;
        comparison.Judgement = judgement;
    }
    EXPECT_EQ(OneLineAnswer(comparison), c.Expected);
}

// The figures pin the rounding: 3.94 becomes 3.9 but 1.153 becomes 1.15, and p 0.0004 becomes "<
// 0.001". CannotTell carries a ratio and a p to show that the outcome suppresses them. The bytes
// \xc3\x97 are the UTF-8 multiplication sign; a hex digit straight after them would be read into
// the escape.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, OneLine,
    ::testing::Values(AnswerCase{"SecondFaster", Verdict::Outcome::SecondFaster, 3.94, 0.0004,
                                 "Powers of Two: Using Lookup is faster, 3.9\xc3\x97 (p < 0.001)"},
                      AnswerCase{"FirstFasterByLittle", Verdict::Outcome::FirstFaster, 1.153, 0.0213,
                                 "Powers of Two: Using 2^Bit is faster, 1.15\xc3\x97 (p = 0.021)"},
                      AnswerCase{"NoRatio", Verdict::Outcome::SecondFaster, std::nullopt, 0.002,
                                 "Powers of Two: Using Lookup is faster (p = 0.002)"},
                      AnswerCase{"CannotTell", Verdict::Outcome::CannotTell, 1.02, 0.4,
                                 "Powers of Two: cannot be told apart"},
                      AnswerCase{"TooFew", Verdict::Outcome::TooFewRepetitions, std::nullopt, std::nullopt,
                                 "Powers of Two: no verdict, too few repetitions"},
                      AnswerCase{"Invalid", Verdict::Outcome::InvalidTimings, std::nullopt, std::nullopt,
                                 "Powers of Two: no verdict, a repetition is not a time"},
                      AnswerCase{"NotAllLoopsRan", std::nullopt, std::nullopt, std::nullopt,
                                 "Powers of Two: not all of its three loops were run"}),
    [](const ::testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.Name); });

} // namespace
