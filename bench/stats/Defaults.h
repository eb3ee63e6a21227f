#pragma once

// What every part of wordbench-bench agrees on: a run's defaults and what its
// exit status says.

// The run's defaults for its flags, read by the command line, its help, the
// verdicts' advice and the run until sure's plan alike: the library's make a
// whole run take about ten seconds. The level of the verdicts is
// RankSum::Alpha.
namespace Defaults {

// Of every loop.
inline constexpr int Repetitions = 10;
// Seconds each repetition runs at least.
inline constexpr double MinTime = 0.08;
// Run until sure: "the same" when the two routines' net times are within
// this share of each other, and the seconds the whole run may take.
inline constexpr double Margin = 0.02;
inline constexpr double Budget = 60;

} // namespace Defaults

// What wordbench-bench's exit status says, one value for each way a run can
// end; the manual page names them.
namespace ExitStatus {

enum : int {
    Ran = 0,             // also the help, the version, a listing
    UnreadableInput = 1, // Google Benchmark's JSON output, or a file of repetitions to judge, could not be read
    BadCommandLine = 2,  // a flag it does not know, or a value it cannot take
    NothingMatched = 3,  // the filter picks no benchmark
    WriteFailed = 4,     // standard output or the --benchmark_out file could not be written
};

} // namespace ExitStatus
