#pragma once

#include "Model.h"

#include <cstdio>
#include <vector>

// Every instruction of both routines of each comparison, for
// --wordbench_disassemble, which times nothing.
void PrintListings(std::FILE* out, const std::vector<ComparisonLoops>& comparisons);
