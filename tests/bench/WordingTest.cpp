/*
 * Checks the exact text that the Wording functions give for figures, p-values, percentages, ratios
 * and quoted names. A table pairs a deferred call with the string it must return, and one
 * parameterized body runs and compares each pair. Cases share no state, so they can run in any
 * order or alone. A new rule needs only a new row.
 */
#include "Wording.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct WordingCase {
    // Becomes part of the test's name through the generator at the end of the table, so it must be
    // non-empty, unique in the table and made of letters and digits, without spaces.
    const char* Name;
    // Holds the call rather than its result, so the wording is made while its own test runs, not
    // while the table is being registered.
    std::function<std::string()> Said;
    // Compared character for character, trailing zeros and the space before the percent sign
    // included. 0.000499 to two significant digits is 0.00050, yet the row expects "0.0005"; 1 -
    // 0.05 / 396 is about 99.987 %, and the row expects it cut to "99.98 %", not rounded up.
    const char* Expected;
};

class Worded : public ::testing::TestWithParam<WordingCase> { };

TEST_P(Worded, ByItsOneRule)
{
    // Said returns a std::string, so this compares contents; two const char pointers would be
    // compared by address.
    EXPECT_EQ(GetParam().Said(), GetParam().Expected);
}

// The figures every output prints. Below 0.0005 ns three places would say
// 0: two significant digits say the figure, on the page as in the verdict.
INSTANTIATE_TEST_SUITE_P(
    Figures, Worded,
    ::testing::Values(WordingCase{"NsThreePlaces", [] { return Wording::Ns(6.0); }, "6.000"},
                      WordingCase{"NsRounded", [] { return Wording::Ns(14.4365); }, "14.437"},
                      WordingCase{"NsZero", [] { return Wording::Ns(0.0); }, "0.000"},
                      WordingCase{"NsNegativeZero", [] { return Wording::Ns(-0.0); }, "0.000"},
                      WordingCase{"NsBelowThreePlaces", [] { return Wording::Ns(0.00011); }, "0.00011"},
                      WordingCase{"NsBelowThreePlacesNegative", [] { return Wording::Ns(-0.000114); }, "-0.00011"},
                      WordingCase{"NsJustBelowTheThreshold", [] { return Wording::Ns(0.000499); }, "0.0005"},
                      WordingCase{"NsAtTheThreshold", [] { return Wording::Ns(0.0005); }, "0.001"},
                      WordingCase{"NsNegativeAtThreePlaces", [] { return Wording::Ns(-0.0123); }, "-0.012"},
                      WordingCase{"PValueSmall", [] { return Wording::PValue(0.0004); }, "p < 0.001"},
                      WordingCase{"PValueAtTheThreshold", [] { return Wording::PValue(0.001); }, "p = 0.001"},
                      WordingCase{"PValue", [] { return Wording::PValue(0.0213); }, "p = 0.021"},
                      WordingCase{"PercentWhole", [] { return Wording::Percent(0.95); }, "95 %"},
                      WordingCase{"PercentTenth", [] { return Wording::Percent(0.975); }, "97.5 %"},
                      WordingCase{"PercentHolmsFirstStep", [] { return Wording::Percent(1 - 0.05 / 3); }, "98.3 %"},
                      WordingCase{"PercentSmall", [] { return Wording::Percent(0.05); }, "5 %"},
                      // A late look's level of a run until sure: short of 100 %.
                      WordingCase{"PercentJustShortOfAll", [] { return Wording::Percent(1 - 0.05 / 396); }, "99.98 %"},
                      WordingCase{"PercentAll", [] { return Wording::Percent(1); }, "100 %"},
                      WordingCase{"RatioTwoPlaces", [] { return Wording::Ratio(4.0849); }, "4.08"},
                      WordingCase{"RatioAboveTen", [] { return Wording::Ratio(12.345); }, "12.35"},
                      WordingCase{"RatioOne", [] { return Wording::Ratio(0.999); }, "1.00"},
                      WordingCase{"Quoted", [] { return Wording::Quoted("report.html"); }, "'report.html'"},
                      WordingCase{"QuotedEmpty", [] { return Wording::Quoted(""); }, "''"}),
    [](const ::testing::TestParamInfo<WordingCase>& param) { return std::string(param.param.Name); });

} // namespace
