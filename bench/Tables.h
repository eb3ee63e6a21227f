#pragma once

#include "CollectingReporter.h"
#include "Judgements.h"
#include "Registration.h"

#include <cstdio>
#include <vector>

// The answer as a person reads it: a table per comparison in nanoseconds per
// call, then the machine code in a line per comparison and the verdicts.

void PrintTables(std::FILE* out, const std::vector<Benchmarked>& comparisons, const CollectingReporter& reporter);

void PrintVerdicts(std::FILE* out, const std::vector<Judged>& outcomes);
