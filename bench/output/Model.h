#pragma once

#include "Comparisons.h"
#include "Disassembly.h"
#include "Sequential.h"
#include "Verdict.h"

#include <optional>
#include <string>
#include <vector>

// One run of the companion as every output reads it: the comparisons, the
// repetitions of each of their loops, the verdicts, the routines' machine
// code and what the run was made with. Main builds it once, from the
// library's measurements; each output (the console's answer, the JSON) is a
// renderer of it and reads nothing else. Nothing here depends on the
// benchmark library.

// One of a comparison's three loops as a benchmark: registered under Name,
// shown by Label and the Routine it calls.
struct LoopNames {
    std::string Label; // the window's label without its ": ", or "Empty loop"
    std::string Routine; // what the loop calls, or "(loop turn, no call)"
    std::string Name; // the benchmark's name, e.g. "PowersOfTwo/EmptyLoop"
};

// A comparison of the core with the names of its three loops as benchmarks.
struct ComparisonLoops {
    const Comparison* Compared;
    LoopNames Empty;
    LoopNames First;
    LoopNames Second;
};

// The comparisons in the order of the window's buttons.
std::vector<ComparisonLoops> NameComparisonLoops();

// A loop's repetitions as the run measured them, in nanoseconds per call.
struct LoopRepetitions {
    std::vector<double> Each; // every repetition, in the order they ran
    double Median = 0;
    std::optional<double> StdDev; // none from a single repetition
};

// A comparison as the run left it. A comparison the filter left out
// entirely is not in the run; one of whose loops some did not run has no
// verdict.
struct ComparisonResult {
    ComparisonLoops Loops;
    std::optional<LoopRepetitions> Empty;
    std::optional<LoopRepetitions> First;
    std::optional<LoopRepetitions> Second;
    // When all three loops ran:
    std::optional<Verdict::Judgement> Judgement;
    std::string VerdictText; // the judgement in words
    Disassembly::RoutinePair Code;
    // In a run until sure, where the comparison stands at its end, and that
    // in the first line's words, without the comparison's name; its
    // Judgement is the one of its last look.
    std::optional<Sequential::Standing> Standing = std::nullopt;
    std::string Stands = {};

    bool AllLoopsRan() const { return Empty && First && Second; }
};

// What the run was made with and on, so that it can be made again.
struct RunContext {
    std::string Version; // wordbench-bench's
    std::string Compiler; // e.g. "GNU 12.2.0"
    std::string Flags; // the compiler's flags of the build
    std::string Barriers; // which optimiser barriers the timed loops use
    std::string Cpu; // the processor's name, and how many the machine has
    std::vector<double> Load; // the load averages at the start, where the system has them
    std::string Date; // when the run started, in UTC, ISO 8601
    int Repetitions = 0; // of every loop, as asked for
    double MinTime = 0; // seconds, of each repetition
    std::string CommandLine; // as given, the program's name first
};

// A run that went on until it was sure: its plan, and how far it went.
struct UntilSureRun {
    Sequential::Plan Plan;
    std::size_t Looks = 0;
    double Seconds = 0; // the whole run's, judging included
    // Where each comparison stands, in the order of NameComparisonLoops;
    // none for one the run could not judge (not all its loops ran).
    std::vector<std::optional<Sequential::Standing>> Standings;
};

struct RunModel {
    RunContext Context;
    std::optional<UntilSureRun> UntilSure;
    std::vector<ComparisonResult> Comparisons;
    // Why no machine code could be listed, or empty.
    std::string NoDisassembly;
    // The library's own JSON of the run, when it was asked for, for the JSON
    // output to carry.
    std::string LibraryJson;
    // Why nothing ran, when the run was not started: the JSON output says so.
    std::string NothingRan;

    // Nothing was run, as with --benchmark_list_tests or a filter that
    // matches nothing.
    bool Empty() const { return Comparisons.empty(); }
};

// The answer's first line for the comparison, as every output gives it.
std::string Headline(const ComparisonResult& comparison);

// Judges the comparisons all three of whose loops ran, together, and words
// the judgements; in a run until sure, words where each one stands.
void JudgeComparisons(RunModel& run);

// The comparisons of a run that were judged, in the run's order, and their
// judgements, which the preamble of the verdicts counts: what every output
// of the verdicts shows.
struct JudgedComparisons {
    std::vector<const ComparisonResult*> Comparisons;
    std::vector<Verdict::Judgement> Judgements;
};

JudgedComparisons Judged(const RunModel& run);
