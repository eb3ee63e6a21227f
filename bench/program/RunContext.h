#pragma once

#include "Model.h"

// What this run is made with: the build of this program, the processor, the
// date and the command line; the library adds what it says of the machine.
RunContext DescribeRun(int argc, char** argv, int repetitions, double minTime);
