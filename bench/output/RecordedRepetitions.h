#pragma once

#include "Model.h"

#include <cstdio>
#include <string>
#include <vector>

// The companion's statistics for other programs (the developer tools), so
// that nobody needs a second copy of them: repetitions recorded elsewhere,
// judged as a run's comparisons are, and the comparisons as this program
// names them. Nothing is timed.

// Reads path: {"comparisons": [{"empty": [...], "first": [...], "second":
// [...]}, ...]}, each loop's repetitions in nanoseconds per call, and
// optionally "labels": [first, second] to name the two in words, judged
// together as the comparisons of one run; writes {"verdicts": [...]}, each
// as the JSON output's verdict without its faster routine and its text.
// Returns the exit status: 0, or 1 after a line on stderr when path cannot
// be read as such.
int JudgeRecorded(std::FILE* out, const std::string& path);

// Writes {"comparisons": [...]}: each comparison's name, id, calls per loop
// and loops, as the JSON output names them.
void PrintComparisons(std::FILE* out, const std::vector<ComparisonLoops>& comparisons);
