#pragma once

// A run of one comparison made from timings, judged as a run is, for the
// tests of what the outputs make of it.

#include "Model.h"

#include <algorithm>

namespace JudgedRun {

inline LoopRepetitions RepetitionsOf(const Verdict::Timings& each)
{
    Verdict::Timings sorted = each;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return {each, n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2, 0.0};
}

// The first comparison of the table, its loops timed as given.
inline RunModel Of(const Verdict::LoopTimings& timings)
{
    RunModel run;
    run.Comparisons.push_back({NameComparisonLoops().front(),
                               RepetitionsOf(timings.Empty),
                               RepetitionsOf(timings.First),
                               RepetitionsOf(timings.Second),
                               std::nullopt,
                               {},
                               {}});
    JudgeComparisons(run);
    return run;
}

} // namespace JudgedRun
