#pragma once

#include "Renderer.h"

#include <string>

class OutputFile;

// The answer as a page to look at: one self-contained HTML file, its charts
// inline SVG, nothing fetched and no script. Per comparison: every
// repetition of its three loops on one axis with the medians marked, the
// difference with its interval on a second axis with zero marked, the
// verdict in the console's words with the figures behind the charts in a
// table, and the two routines' machine code side by side. Then how the run
// was made, so that it can be made again.
class ReportPage : public Renderer {
public:
    // Writes the page into out, opened before the run, and says where.
    explicit ReportPage(OutputFile& out);

    bool Render(const RunModel& run) override;
    int Failure() const override { return ExitStatus::WriteFailed; }

private:
    OutputFile& Out;
};

// The page of run, as the file holds it.
std::string ReportPageText(const RunModel& run);
