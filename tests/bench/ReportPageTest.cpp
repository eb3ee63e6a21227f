#include "JudgedRun.h"
#include "ReportPage.h"
#include "VerdictTimings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text of the first element that opens with opening, up to its end tag.
std::string ElementText(const std::string& page, const std::string& opening, const std::string& end)
{
    const std::size_t at = page.find(opening);
    if (at == std::string::npos)
        return "(no " + opening + ")";
    const std::size_t from = at + opening.size();
    return page.substr(from, page.find(end, from) - from);
}

// Medians 0.00011 ns apart: the verdict's words print that, so the table
// beside them must not print 0.000.
TEST(ReportPage, PrintsAFigureBelowThreePlacesAsTheVerdictDoes)
{
    Verdict::LoopTimings timings = VerdictTimings::SignTest2Quiet;
    timings.Second = timings.First;
    for (double& each : timings.Second)
        each += 0.00011;
    const std::string page = ReportPageText(JudgedRun::Of(timings));
    EXPECT_NE(page.find("the medians differ by -0.00011 ns"), std::string::npos);
    EXPECT_EQ(ElementText(page,
                          "<tr class=\"medians\"><th scope=\"row\">Difference of the medians, ns per call</th>"
                          "<td class=\"number estimate\">",
                          "<"),
              "-0.00011");
}

} // namespace
