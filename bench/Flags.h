#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The command line: wordbench-bench's own flags, read in the library's forms
// (--flag, --flag=true, --flag=false and the library's other words for
// them), and the library's flags, handed on to it after the defaults that
// make a whole run take about ten seconds. The values the library would
// misread are refused here, each with one line.
struct Options {
    std::vector<std::string> LibraryArgs; // argv[0], the defaults, then the user's
    bool Help = false;
    bool Version = false;
    bool Disassemble = false;
    std::string Judge;            // the file of repetitions to judge, when not empty
    bool ListComparisons = false;
    bool LoopTable = false;       // the library's table of the loops, after the answer
    bool ShowRepetitions = false; // in that table, each repetition besides the aggregates
    std::string Report;           // when not empty, the file to write the report page to
    int Repetitions = 0;
    double MinTime = 0;
    std::string Error; // when not empty, what is wrong with the command line
};

Options ParseCommandLine(int argc, char** argv);

// What the program does, its own flags, then the library's.
void PrintHelp();

void PrintVersion();

// For the library, which calls it before it ends the program with status 0
// when it refuses a flag's value itself, such as one given in its
// BENCHMARK_... environment variables: ends it with status 2 instead.
[[noreturn]] void RefusedByLibrary();
