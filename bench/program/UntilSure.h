#pragma once

#include "CollectingReporter.h"
#include "Model.h"
#include "Sequential.h"

#include <benchmark/benchmark.h>

#include <vector>

class Filter;
class Progress;

// The run until sure: the loops of every comparison the filter picks whole
// are run in rounds, each ending at the next look of the plan, and only the
// comparisons still open run again, until none is, or until the next round
// would not end within the budget, at its loops' mean repetition so far. Each round's repetitions are in random
// order, as a whole run's are; from the second round on, each repetition
// runs as many iterations as the first round found for its loop. The
// library reports each round as a run of its own to reporter (its context
// once, its end once, after the last); collected gathers the repetitions.
UntilSureRun RunUntilSure(const std::vector<ComparisonLoops>& comparisons, const Filter& filter,
                          const Sequential::Plan& plan, CollectingReporter& collected,
                          benchmark::BenchmarkReporter* reporter, Progress* progress);
