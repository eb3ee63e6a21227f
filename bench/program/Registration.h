#pragma once

#include "Model.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Progress;

// The window's comparisons as benchmarks: each of a comparison's three loops
// is registered as a benchmark of its own, so that a filter can pick it; one
// benchmark iteration is one whole loop, the very function a click on the
// window's button times.

// Registers the loops with the library, timed in wall-clock time as the
// window's millisecond timer times them. progress, when not null, hears of
// every loop that ends, outside the time measured.
void RegisterAll(const std::vector<ComparisonLoops>& comparisons, Progress* progress);

// A round of a run until sure: so many repetitions of every loop, each of
// as many iterations as its first round found (none: the library finds
// them).
struct Round {
    int Repetitions = 1;
    std::function<std::optional<std::int64_t>(const std::string& name)> Iterations;
};

// Registers the loops for one round, in place of any registered before.
void RegisterRound(const std::vector<ComparisonLoops>& comparisons, Progress* progress, const Round& round);
