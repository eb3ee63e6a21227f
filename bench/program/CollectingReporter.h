#pragma once

#include "Model.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// Hands the runs to the reporter that --benchmark_format asked for, and keeps
// every repetition of each benchmark, with the library's median and standard
// deviation of them, for the model of the run. The verdict needs every
// repetition, so the library is never told to report aggregates only; the
// display is spared the repetitions here instead, unless asked for them.
// When told to hold them, it hands them on only when Replay is called: after
// the answer, or never.
class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    CollectingReporter(benchmark::BenchmarkReporter* display, bool showRepetitions, bool hold);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // The runs held back, to the display, and its ending.
    void Replay();

    // The comparisons of which any loop ran, with their repetitions per
    // call, their code and their verdicts; context is completed with what
    // the library said of the machine. untilSure: the verdicts of a run
    // until sure, as it left them.
    RunModel Model(const std::vector<ComparisonLoops>& comparisons, RunContext context,
                   std::optional<UntilSureRun> untilSure = std::nullopt) const;

    // A run until sure starts its next round: the library's aggregates of
    // the loops run so far are of that round alone from now on.
    void NextRound();

    // The repetitions so far of a comparison all of whose loops ran, per call.
    std::optional<Verdict::LoopTimings> Timings(const ComparisonLoops& loops) const;

    // The mean length of a repetition of the benchmark name so far, in
    // seconds, once one ran.
    std::optional<double> RepetitionSeconds(const std::string& name) const;

    // How many iterations a repetition of the benchmark name ran, once one
    // did: later rounds of a run until sure run as many, without finding
    // them again.
    std::optional<benchmark::IterationCount> Iterations(const std::string& name) const;

private:
    // A loop's median and standard deviation over all its repetitions.
    static void OverAll(LoopRepetitions& loop);

    benchmark::BenchmarkReporter* Display;
    bool ShowRepetitions;
    bool Hold;
    std::vector<std::vector<Run>> Held;
    // Per benchmark, in nanoseconds per iteration, that is per loop.
    std::map<std::string, LoopRepetitions, std::less<>> Collected;
    std::map<std::string, benchmark::IterationCount, std::less<>> IterationsOf;
    std::set<std::string, std::less<>> EarlierRounds;
    int Cpus = 0;
    std::vector<double> Load;
};

// The library's reporter of --benchmark_out_format (console, json or csv)
// into out, for the program to write into the file of --benchmark_out: the
// library never opens a file of its own, which no one would check.
std::unique_ptr<benchmark::BenchmarkReporter> FileReporter(const std::string& format, std::ostream& out);

// The display, and beside it the file's reporter, hearing of every run: the
// file gets every repetition and aggregate too.
class AlsoToFile : public benchmark::BenchmarkReporter {
public:
    AlsoToFile(benchmark::BenchmarkReporter* display, benchmark::BenchmarkReporter* file);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    benchmark::BenchmarkReporter* Display;
    benchmark::BenchmarkReporter* File;
};
