#pragma once

#include "Flags.h"

#include <string>
#include <utility>
#include <vector>

// How a run was made, for a report handed to someone else: the program's
// version, the compiler and flags of its build, its optimiser barriers, the
// machine, the date, the repetitions and minimum time, and the command line
// that made it, as headings and values.
std::vector<std::pair<std::string, std::string>> DescribeRun(const Options& options, int argc, char** argv);
