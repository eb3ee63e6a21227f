#pragma once

#include "Judgements.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

// The answer as a page to look at: one self-contained HTML file, its charts
// inline SVG, nothing fetched and no script. Per comparison: every
// repetition of its three loops on one axis with the medians marked, the
// difference with its interval on a second axis with zero marked, the
// verdict in the console's words with the figures behind the charts in a
// table, and the two routines' machine code side by side. Then how the run
// was made, so that it can be made again.

struct ReportContext {
    // The verdicts' preamble, as the console writes it above them.
    std::string Preamble;
    // What the run was made with, as headings and values: version,
    // compiler, flags, machine, date, the command line.
    std::vector<std::pair<std::string, std::string>> Made;
};

// figures: the program's member of the JSON output (VerdictsJson), the one
// source of every number on the page; outcomes: the same comparisons, in the
// same order, for their machine code.
std::string ReportPage(const nlohmann::ordered_json& figures, const std::vector<Judged>& outcomes,
                       const ReportContext& context);
