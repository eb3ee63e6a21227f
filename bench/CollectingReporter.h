#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// What the tables and the verdicts need from one benchmark, in nanoseconds
// per iteration, that is per loop.
struct Figures {
    double Median = 0;
    double StdDev = -1; // below 0: a single repetition, no spread
    std::int64_t Repetitions = 1;
    std::vector<double> Each; // every repetition, for the verdict
};

// Hands the runs to the reporter that --benchmark_format asked for, and keeps
// the median, the standard deviation and every repetition of each benchmark
// for the tables and the verdicts. The verdict needs every repetition, so the
// library is never told to report aggregates only; the display is spared the
// repetitions here instead, unless asked for them. When told to hold them,
// it hands them on only when Replay is called: after the answer, or never.
class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    CollectingReporter(benchmark::BenchmarkReporter* display, bool showRepetitions, bool hold);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // The runs held back, to the display, and its ending.
    void Replay();

    // True when no benchmark was run, as with --benchmark_list_tests or a
    // filter that matches nothing.
    bool Empty() const { return Collected.empty(); }

    const Figures* Find(const std::string& name) const;

private:
    benchmark::BenchmarkReporter* Display;
    bool ShowRepetitions;
    bool Hold;
    std::vector<std::vector<Run>> Held;
    std::map<std::string, Figures, std::less<>> Collected;
};
