#pragma once

#include "Comparisons.h"

#include <string>
#include <vector>

class Progress;

// The window's comparisons as benchmarks: each of a comparison's three loops
// is registered as a benchmark of its own, so that a filter can pick it; one
// benchmark iteration is one whole loop, the very function a click on the
// window's button times.

struct Measured {
    std::string Label;   // the window's label without its ": "
    std::string Routine; // what the loop calls
    std::string Name;    // benchmark name
};

struct Benchmarked {
    const Comparison* Compared;
    Measured Empty;
    Measured First;
    Measured Second;
};

// The comparisons in the order of the window's buttons.
std::vector<Benchmarked> DescribeComparisons();

// Registers the loops with the library, timed in wall-clock time as the
// window's millisecond timer times them. progress, when not null, hears of
// every loop that ends, outside the time measured.
void RegisterAll(const std::vector<Benchmarked>& comparisons, Progress* progress);
