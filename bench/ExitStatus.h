#pragma once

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
