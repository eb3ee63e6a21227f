#pragma once

#include "Model.h"

#include <string>
#include <utility>
#include <vector>

// What this run is made with: the build of this program, the processor, the
// date and the command line, quoted for a shell, after the library's
// variables of environment (each its name and value) that shaped it;
// AddMachine adds what the library says of the machine.
RunContext DescribeRun(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& environment,
                       int repetitions, double minTime);

void AddMachine(RunContext& context, int cpus, const std::vector<double>& load);

// text as one word for the shell the program runs from: a POSIX shell's
// single quotes, or on Windows the double quotes of its command line.
std::string ShellWord(const std::string& text);
