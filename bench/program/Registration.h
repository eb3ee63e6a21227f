#pragma once

#include "Model.h"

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
