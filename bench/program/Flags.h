#pragma once

#include "Defaults.h"

#include <cstddef>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The command line: wordbench-bench's own flags, read in the library's
// boolean forms (--flag, --flag=true, --flag=false, 1, 0, yes, no, on, off),
// and the library's flags, handed on to it after the defaults that make a
// whole run take about ten seconds. The library's BENCHMARK_... environment
// variables come between the two: they beat the defaults, as the library's
// users expect, and the command line beats them. The values the library
// would misread are refused here, each with one line.
struct Options {
    std::vector<std::string> LibraryArgs; // argv[0], the defaults, the environment's, then the user's
    bool Help = false;
    bool Version = false;
    bool Disassemble = false;
    std::string Judge; // the file of repetitions to judge, when not empty
    bool ListComparisons = false;
    bool ListTests = false;       // --benchmark_list_tests, which the library does
    bool LoopTable = false;       // the library's table of the loops, after the answer
    bool ShowRepetitions = false; // in that table, each repetition besides the aggregates
    std::string Report;           // when not empty, the file to write the report page to
    // Run until sure: rounds of repetitions until every comparison is
    // decided, the routines the same within Margin (a share) or the Budget
    // (seconds) runs out; the repetitions are then those of the first look.
    bool UntilSure = false;
    double Margin = Defaults::Margin;
    double Budget = Defaults::Budget;
    int Repetitions = 0;
    double MinTime = 0;
    double MinWarmupTime = 0;
    std::string FilterText;             // --benchmark_filter
    std::string FilterGiven;            // and how it was given, empty for none
    std::optional<std::string> OutPath; // --benchmark_out, which the program writes itself
    std::string OutFormat = "json";     // --benchmark_out_format
    // How flags were given, as the lines that refuse them name them; empty
    // for a default or a flag not given. The figures a run's length rests
    // on, for a run too long:
    std::string RepetitionsGiven;
    std::string MinTimeGiven;
    std::string MinWarmupTimeGiven;
    // the flags that write a run's files, and those that run nothing to
    // write, for a line that refuses them together:
    std::string ReportGiven;
    std::string OutGiven;
    std::string JudgeGiven;
    std::string DisassembleGiven;
    std::string ListTestsGiven;
    std::string ComparisonsGiven;
    // The library's variables that shaped the run, each its name and value.
    std::vector<std::pair<std::string, std::string>> Environment;
    std::string Error; // when not empty, what is wrong with the command line
};

Options ParseCommandLine(int argc, char** argv);

// The longest a run may take at the least, in seconds: a day.
constexpr double LongestRun = 86400;

// Empty when a run of loops loops, each warmed up and then measured in its
// repetitions of at least the minimum time, can end within LongestRun;
// otherwise the line that refuses it.
std::string RunTooLong(const Options& options, std::size_t loops);

// The line for an argument the library did not take either.
std::string NotAFlag(std::string_view arg);

// What the program does, its own flags, then the library's.
void PrintHelp();

void PrintVersion();

// For the library, which calls it before it ends the program with status 0
// when it refuses a flag's value itself: ends it with status 2 instead.
[[noreturn]] void RefusedByLibrary();

// The longest filter that is compiled, and the deepest its parentheses may
// nest: the standard library compiles and matches a pattern by recursion, so
// a longer one could run out of stack.
constexpr std::size_t LongestFilter = 1000;
constexpr int DeepestFilter = 50;

// --benchmark_filter as the library reads it: an extended regular expression
// searched for in a benchmark's name, "all" or nothing for every benchmark, a
// leading "-" for those that do not match. Read here too, so that a filter
// the library cannot compile, or one that picks nothing, is said before
// anything runs rather than after, with a run that did nothing.
class Filter {
public:
    explicit Filter(const std::string& text);

    // Empty when the library can use it; otherwise why it cannot, in words
    // for a line after the flag.
    const std::string& Problem() const { return Fault; }

    // Whether the library runs the benchmark registered under name (its
    // name as the library matches it carries the suffix of wall-clock
    // timing). False for every name when the filter does not compile.
    bool Selects(const std::string& name) const;

private:
    std::regex Pattern;
    bool Negative = false;
    std::string Fault;
};
