#pragma once

#include "Sequential.h"

#include <string>
#include <string_view>

// A run until sure in words, for every output alike, as VerdictText words
// the verdict of one look.
namespace Sequential {

// What a whole run rests on, for above the verdicts: lines each ending in a
// newline.
std::string Preamble(const Plan& plan, std::size_t looks, double seconds);

// The answer's first line of a comparison, without its name: the outcome
// and its figure, e.g. "Using Lookup is faster, 4.00× (3.93× to 4.07×)", "the
// same within 2 % (0.99× to 1.01×)" or "undecided after 60 s: the machine's
// noise (cv 58 %) hides differences under 3.04×". seconds: how long the run
// took.
std::string Headline(const Standing& standing, const Plan& plan, std::string_view firstLabel,
                     std::string_view secondLabel, double seconds);

// The lines added to the comparison's verdict in full: at which look it was
// decided and on what, or what would decide it. Each indented and ending in
// a newline. minTime: seconds of a repetition, to say how long more
// repetitions take.
std::string Describe(const Standing& standing, const Plan& plan, std::string_view firstLabel,
                     std::string_view secondLabel, double minTime);

} // namespace Sequential
