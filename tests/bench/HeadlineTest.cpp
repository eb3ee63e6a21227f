#include "ConsoleAnswer.h"
#include "JudgedRun.h"
#include "VerdictTimings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

namespace {

struct AnswerCase {
    const char* Name;
    std::optional<Verdict::Outcome> Result; // none: not all three loops ran
    std::optional<double> Ratio;
    std::optional<double> AdjustedPValue;
    const char* Expected;
};

class OneLine : public ::testing::TestWithParam<AnswerCase> { };

// The first line a person reads of each comparison, in every output: the
// faster routine by its label, the ratio where there is one, as the
// verdict's lines print it, and the p the decision was taken on; nothing but
// the outcome where no routine was found faster.
TEST_P(OneLine, SaysTheAnswer)
{
    const AnswerCase& c = GetParam();
    const std::vector<ComparisonLoops> comparisons = NameComparisonLoops();
    ComparisonResult comparison{comparisons.front(), {}, {}, {}, std::nullopt, {}, {}};
    if (c.Result) {
        Verdict::Judgement judgement;
        judgement.Result = *c.Result;
        judgement.Ratio.Value = c.Ratio;
        judgement.PValue = c.AdjustedPValue;
        judgement.AdjustedPValue = c.AdjustedPValue;
        comparison.Judgement = judgement;
    }
    EXPECT_EQ(Headline(comparison), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, OneLine,
    ::testing::Values(AnswerCase{"SecondFaster", Verdict::Outcome::SecondFaster, 3.94, 0.0004,
                                 "Powers of Two: Using Lookup is faster, 3.94\xc3\x97 (p < 0.001)"},
                      AnswerCase{"RatioAsTheVerdictPrintsIt", Verdict::Outcome::SecondFaster, 4.0849, 0.0004,
                                 "Powers of Two: Using Lookup is faster, 4.08\xc3\x97 (p < 0.001)"},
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

// The console's answer to a run of one comparison.
std::string AnswerTo(const Verdict::LoopTimings& timings)
{
    const RunModel run = JudgedRun::Of(timings);
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    ConsoleAnswer(out, nullptr).Render(run);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

// The headline, the table and the verdict give one ratio, the verdict's:
// the quotient of these repetitions' net medians would be another (4.94,
// where the verdict's estimate is 5.28).
TEST(OneRatio, TheHeadlineTheTableAndTheVerdictAgree)
{
    const std::string answer = AnswerTo(VerdictTimings::PowersOfTwoBusy);
    const std::regex ratio(R"((faster, ([0-9.]+)\xc3\x97)|(Ratio [^:]*: ([0-9.]+) )|(takes ([0-9.]+) times as long))");
    std::set<std::string> said;
    int where = 0;
    for (auto it = std::sregex_iterator(answer.begin(), answer.end(), ratio); it != std::sregex_iterator(); ++it) {
        said.insert((*it)[2].matched ? (*it)[2] : (*it)[4].matched ? (*it)[4] : (*it)[6]);
        ++where;
    }
    EXPECT_EQ(where, 3) << answer;
    EXPECT_EQ(said.size(), 1u) << answer;
}

// The tables' nanoseconds by the verdict's rule: a net time below 0.0005 ns
// is not printed 0.000 where the verdict's lines would give its digits.
TEST(Tables, PrintNanosecondsAsTheVerdictDoes)
{
    Verdict::LoopTimings timings = VerdictTimings::SignTest2Quiet;
    timings.First = timings.Empty;
    for (double& each : timings.First)
        each += 0.00012;
    const std::string answer = AnswerTo(timings);
    EXPECT_NE(answer.find(" 0.00012 "), std::string::npos) << answer;
}

} // namespace
