/*
 * Checks the exact HTML text a Markup page builds up and the calls it must refuse, then the
 * fixed-point text Decimal gives for a double. Each page test makes its own page, chains writing
 * calls on it and compares the finished string, line breaks included, so a change of whitespace
 * fails too. Refusals and number formats are tables of rows, each row run as a test of its own
 * under its Case name.
 */
#include "Markup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// Finishes the page, so elements must be closed first. The page must have been made with "en",
// because the start tag is searched for literally. The last "</html>" ends the cut, which drops
// the doctype and the final line break.
std::string Body(Markup& page)
{
    const std::string all = page.Finish();
    const std::string start = "<html lang=\"en\">";
    return all.substr(all.find(start) + start.size(), all.rfind("</html>") - all.find(start) - start.size());
}

TEST(Markup, EscapesTextAndAttributeValues)
{
    Markup page("en");
    // The expected text also shows that escaping runs once: a quote becomes &quot;, not
    // &amp;quot;.
    page.Element("p", {{"title", "a \"quoted\" 'name' & <more>"}}, "<script>alert('x') && \"y\"</script>");
    EXPECT_EQ(Body(page),
              "<p title=\"a &quot;quoted&quot; &#39;name&#39; &amp; &lt;more&gt;\">"
              "&lt;script&gt;alert(&#39;x&#39;) &amp;&amp; &quot;y&quot;&lt;/script&gt;</p>\n");
}

TEST(Markup, StartsWithTheDoctypeAndTheLanguage)
{
    Markup page("en");
    EXPECT_EQ(page.Finish(), "<!DOCTYPE html>\n<html lang=\"en\"></html>\n");
}

TEST(Markup, ClosesElementsInTheOrderOpened)
{
    Markup page("en");
    // A line break follows each end tag but no start tag or text, hence none between "<ul>" and
    // "<li>".
    page.Open("ul").Open("li").Text("one").Close().Element("li", "two").Close();
    EXPECT_EQ(Body(page), "<ul><li>one</li>\n<li>two</li>\n</ul>\n");
}

TEST(Markup, EmptyElementsCloseThemselvesOnlyInsideSvg)
{
    Markup page("en");
    page.Empty("meta", {{"charset", "utf-8"}});
    page.Open("svg", {{"viewBox", "0 0 10 10"}}).Empty("circle", {{"r", "3"}}).Close();
    // Written after the svg is closed, to show that the "/>" form ends with it.
    page.Empty("br");
    EXPECT_EQ(Body(page), "<meta charset=\"utf-8\"><svg viewBox=\"0 0 10 10\"><circle r=\"3\"/></svg>\n<br>");
}

struct Refused {
    const char* Case;
    void (*Write)(Markup&);
};

const Refused RefusedCases[] = {
    {"ElementNameWithASpace", [](Markup& page) { page.Open("p onclick"); }},
    {"ElementNameWithAQuote", [](Markup& page) { page.Element("p\"", "x"); }},
    {"EmptyElementName", [](Markup& page) { page.Empty(""); }},
    {"NameStartingWithADigit", [](Markup& page) { page.Open("1p"); }},
    {"AttributeNameWithAnEquals",
     [](Markup& page) {
         page.Open("p", {{"a=b", "c"}});
     }},
    {"AttributeNameWithAnAngle",
     [](Markup& page) {
         page.Empty("meta", {{"a><script", "c"}});
     }},
    {"StyleSheetEndingItsElement", [](Markup& page) { page.StyleSheet("p {} </STYLE><script>"); }},
    {"StyleSheetOpeningAComment", [](Markup& page) { page.StyleSheet("<!-- p {}"); }},
    {"CloseWithNothingOpen", [](Markup& page) { page.Close().Close(); }},
};

class MarkupRefuses : public testing::TestWithParam<Refused> { };

TEST_P(MarkupRefuses, WhatCouldBecomeOtherMarkup)
{
    Markup page("en");
    // Accepts an exception of any type from any call in the row, so in CloseWithNothingOpen either
    // Close may throw.
    EXPECT_ANY_THROW(GetParam().Write(page));
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkupRefuses, testing::ValuesIn(RefusedCases),
                         [](const testing::TestParamInfo<Refused>& instance) {
                             return std::string(instance.param.Case);
                         });

TEST(Markup, RefusesToFinishWithAnElementOpen)
{
    Markup page("en");
    page.Open("body").Open("p");
    EXPECT_THROW(page.Finish(), std::logic_error);
}

struct Printed {
    const char* Case;
    double Value;
    int Decimals;
    const char* Text;
};

// -0.125 is exact in binary and halfway between two results, and goes to the even digit: -0.12.
// -0.0004 rounds to zero at three decimals and must lose its sign.
const Printed PrintedCases[] = {
    {"RoundsToTheNearest", 1.23456, 3, "1.235"},
    {"RoundsTheBinaryValue", 1.2345, 3, "1.234"}, // 1.2345 is 1.23449999... in binary
    {"PadsWithZeros", 2.5, 3, "2.500"},
    {"Whole", 12.4, 0, "12"},
    {"Negative", -0.125, 2, "-0.12"},
    {"NegativeZeroAsZero", -0.0004, 3, "0.000"},
    {"Large", 123456789.0, 1, "123456789.0"},
};

class DecimalPrints : public testing::TestWithParam<Printed> { };

TEST_P(DecimalPrints, FixedPointWithoutTheLocale)
{
    EXPECT_EQ(Decimal(GetParam().Value, GetParam().Decimals), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalPrints, testing::ValuesIn(PrintedCases),
                         [](const testing::TestParamInfo<Printed>& instance) {
                             return std::string(instance.param.Case);
                         });

TEST(Decimal, RefusesWhatIsNotANumber)
{
    EXPECT_THROW(Decimal(std::numeric_limits<double>::quiet_NaN(), 2), std::invalid_argument);
    EXPECT_THROW(Decimal(std::numeric_limits<double>::infinity(), 2), std::invalid_argument);
}

} // namespace
