#pragma once

#include "Registration.h"
#include "RoutineCode.h"

#include <cstdio>
#include <vector>

// The machine code of a comparison's two routines, as this build made them,
// read from this very program: why two lines of the window differ, or not.
struct Code {
    RoutineCode::Listing First;
    RoutineCode::Listing Second;
    bool Same = false;
};

Code ListCode(const Benchmarked& comparison);

// Every instruction of both routines of each comparison, for
// --wordbench_disassemble.
void PrintListings(std::FILE* out, const std::vector<Benchmarked>& comparisons);

// One line per comparison: enough to see why its two lines differ, or not.
void PrintCodeSummary(std::FILE* out, const Benchmarked& comparison, const Code& code);
