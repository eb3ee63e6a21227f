#pragma once

#include "Verdict.h"

#include <span>
#include <string>
#include <string_view>

// The verdict in words, the same wherever it is shown: the console, the JSON
// and the report page all say it in these.
namespace Verdict {

// What the verdicts of a run rest on, for above them: a few lines, each
// ending in a newline, the first starting "Verdicts: ".
std::string Preamble(std::span<const Judgement> judgements);

// The answer's first line for a comparison, the same in every output, e.g.
// "Powers of Two: Using Lookup is faster, 4.99× (p < 0.001)": the faster
// routine by its label, the ratio where there is one, and the p the decision
// was taken on; nothing but the outcome where no routine was found faster.
std::string Headline(const Judgement& judgement, std::string_view name, std::string_view firstLabel,
                     std::string_view secondLabel);

// The headline's outcome where there is no verdict, the same for a
// comparison judged alone and a run until sure: "no verdict, a repetition is
// not a time" for InvalidTimings, "no verdict, too few repetitions" for the
// rest.
std::string_view NoVerdictHeadline(Outcome outcome);

// The ratio as the verdict gives it, with its interval where it has one:
// "4.20 (4.11 to 4.28)". The slower routine's net time over the faster's,
// first over second when they cannot be told apart: RatioLabels says which.
std::string RatioText(const Figure& ratio);

// The labels of the ratio's two routines: whose time is over whose.
struct Labels {
    std::string_view Over;
    std::string_view Under;
};
Labels RatioLabels(const Judgement& judgement, std::string_view firstLabel, std::string_view secondLabel);

// The verdict in words, for the end of the output: a headline and indented
// lines, each ending in a newline. The labels are the window's, e.g.
// "Using 2^Bit". sameCode: the two routines were found to be the same machine
// code, which settles a difference the test finds as the machine's noise.
std::string Describe(const Judgement& judgement, std::string_view name, std::string_view firstLabel,
                     std::string_view secondLabel, bool sameCode);

// A warning in words, without its "warning: ": what was seen, e.g. "two
// speeds in Using Lookup".
std::string Describe(const Seen& seen, const Judgement& judgement, std::string_view firstLabel,
                     std::string_view secondLabel);

// The outcome as one word for machine-readable output: "first", "second",
// "indistinguishable", "too few repetitions" or "invalid timings".
std::string_view Word(Outcome outcome);

// A warning as one word for machine-readable output: "wide interval",
// "medians apart", "two speeds", "outliers" or "coarse clock".
std::string_view Word(Warning warning);

} // namespace Verdict
