#pragma once

#include "Model.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <ostream>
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
    // the library said of the machine.
    RunModel Model(const std::vector<ComparisonLoops>& comparisons, RunContext context) const;

private:
    benchmark::BenchmarkReporter* Display;
    bool ShowRepetitions;
    bool Hold;
    std::vector<std::vector<Run>> Held;
    // Per benchmark, in nanoseconds per iteration, that is per loop.
    std::map<std::string, LoopRepetitions, std::less<>> Collected;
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
