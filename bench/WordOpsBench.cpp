// The window's three comparisons measured by Google Benchmark: many
// repetitions instead of one, nanoseconds per call besides milliseconds per
// loop, and a median with its spread. It times the window's own loop
// functions, so a figure here stands for the same calls as the window's line.

#include "Comparisons.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

#if defined(WORDBENCH_BENCH_UNOPTIMISED) \
    || ((defined(__GNUC__) || defined(__clang__)) && !defined(__OPTIMIZE__))
constexpr bool BuiltUnoptimised = true;
#else
constexpr bool BuiltUnoptimised = false;
#endif

// One of the loops of a comparison, registered as a benchmark of its own so
// that a filter can pick it; one benchmark iteration is one whole loop, the
// very function a click on the window's button times.
struct Measured {
    std::string Label;   // the window's label without its ": "
    std::string Routine; // what the loop calls
    std::string Name;    // benchmark name
};

struct Benchmarked {
    const Comparison* Compared;
    Measured Empty;
    Measured First;
    Measured Second;
};

Measured Describe(const std::string& prefix, const TimedLoop& loop)
{
    std::string_view label = loop.Label;
    if (label.size() >= 2 && label.substr(label.size() - 2) == ": ")
        label.remove_suffix(2);
    return {std::string(label), std::string(loop.Routine), prefix + "/" + std::string(loop.Routine)};
}

std::vector<Benchmarked> DescribeComparisons()
{
    std::vector<Benchmarked> comparisons;
    for (const Comparison* comparison : Comparisons::All) {
        const std::string prefix(comparison->Id);
        comparisons.push_back({comparison,
                               {"Empty loop", "(loop turn, no call)", prefix + "/EmptyLoop"},
                               Describe(prefix, comparison->First),
                               Describe(prefix, comparison->Second)});
    }
    return comparisons;
}

void RegisterAll(const std::vector<Benchmarked>& comparisons)
{
    // Wall-clock time, as the window's millisecond timer measures.
    for (const Benchmarked& comparison : comparisons) {
        const Comparison* compared = comparison.Compared;
        benchmark::RegisterBenchmark(comparison.Empty.Name.c_str(), [compared](benchmark::State& state) {
            for (auto _ : state)
                compared->EmptyLoop();
        })->UseRealTime();
        for (const TimedLoop* loop : {&compared->First, &compared->Second}) {
            const Measured& measured = loop == &compared->First ? comparison.First : comparison.Second;
            benchmark::RegisterBenchmark(measured.Name.c_str(), [compared, loop](benchmark::State& state) {
                // As in the window, the loop reads the operands through a
                // reference on every call.
                const ByteOperands operands = compared->Operands;
                for (auto _ : state)
                    loop->Loop(operands);
            })->UseRealTime();
        }
    }
}

// What the table needs from one benchmark, in nanoseconds per iteration.
struct Figures {
    double Median = 0;
    double StdDev = -1; // below 0: a single repetition, no spread
    std::int64_t Repetitions = 1;
};

// Hands everything to the reporter that --benchmark_format asked for, and keeps
// the median and the standard deviation of each benchmark for the tables.
class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    explicit CollectingReporter(benchmark::BenchmarkReporter* display) : Display(display) {}

    bool ReportContext(const Context& context) override { return Display->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            Figures& figures = Collected[run.run_name.function_name];
            const double ns = run.GetAdjustedRealTime() * 1e9
                / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Iteration) {
                // Only seen alone when there is a single repetition.
                figures.Median = ns;
            } else if (run.aggregate_name == "median") {
                figures.Median = ns;
                figures.Repetitions = run.iterations;
            } else if (run.aggregate_name == "stddev") {
                figures.StdDev = ns;
            }
        }
        Display->ReportRuns(runs);
    }

    void Finalize() override { Display->Finalize(); }

    // True when no benchmark was run, as with --benchmark_list_tests or a
    // filter that matches nothing.
    bool Empty() const { return Collected.empty(); }

    const Figures* Find(const std::string& name) const
    {
        const auto found = Collected.find(name);
        return found == Collected.end() ? nullptr : &found->second;
    }

private:
    benchmark::BenchmarkReporter* Display;
    std::map<std::string, Figures, std::less<>> Collected;
};

// Figures are per call: a benchmark iteration is one whole loop of the
// window, CallsPerLoop calls. The window line is the loop's time net of the
// empty loop, in milliseconds, which is what the window reports.
void PrintRow(const Measured& measured, const Figures& figures, double emptyPerCall, bool net,
              double calls)
{
    const double perCall = figures.Median / calls;
    std::printf("  %-14s %-22s %9.3f", measured.Label.c_str(), measured.Routine.c_str(), perCall);
    if (figures.StdDev >= 0)
        std::printf("  %7.3f  %5.1f%%", figures.StdDev / calls,
                    figures.Median > 0 ? 100.0 * figures.StdDev / figures.Median : 0.0);
    else
        std::printf("  %7s  %6s", "-", "-");
    if (net)
        std::printf("  %9.3f  %9.1f ms", perCall - emptyPerCall, (perCall - emptyPerCall) * calls / 1e6);
    std::printf("\n");
}

void PrintTable(const Benchmarked& comparison, const CollectingReporter& reporter)
{
    const Figures* empty = reporter.Find(comparison.Empty.Name);
    const Figures* first = reporter.Find(comparison.First.Name);
    const Figures* second = reporter.Find(comparison.Second.Name);
    // A comparison the filter left out entirely has no table.
    if (empty == nullptr && first == nullptr && second == nullptr)
        return;
    if (empty == nullptr || first == nullptr || second == nullptr) {
        std::printf("\n%.*s\n  not all of its three loops were run\n",
                    static_cast<int>(comparison.Compared->Name.size()), comparison.Compared->Name.data());
        return;
    }
    const double calls = comparison.Compared->CallsPerLoop;
    std::printf("\n%.*s (median of %lld repetitions, %lld calls per loop)\n",
                static_cast<int>(comparison.Compared->Name.size()), comparison.Compared->Name.data(),
                static_cast<long long>(first->Repetitions),
                static_cast<long long>(comparison.Compared->CallsPerLoop));
    const double emptyPerCall = empty->Median / calls;
    std::printf("  %-14s %-22s %9s  %7s  %6s  %9s  %12s\n", "ns per call", "routine", "gross",
                "stddev", "cv", "net", "window line");
    PrintRow(comparison.Empty, *empty, emptyPerCall, false, calls);
    PrintRow(comparison.First, *first, emptyPerCall, true, calls);
    PrintRow(comparison.Second, *second, emptyPerCall, true, calls);
    const double firstNet = first->Median - empty->Median;
    const double secondNet = second->Median - empty->Median;
    std::printf("  Ratio %s / %s: ", comparison.First.Label.c_str(), comparison.Second.Label.c_str());
    if (secondNet > 0)
        std::printf("%.2f net of the empty loop", firstNet / secondNet);
    else
        std::printf("n/a net of the empty loop");
    std::printf(" (%.2f gross)\n", first->Median / second->Median);
}

void WarnIfUnoptimised()
{
    if (BuiltUnoptimised)
        std::printf("WARNING: wordbench-bench was built without optimisation; "
                    "its figures say nothing about the routines' speed.\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults that make a whole run take about ten seconds; flags given on
    // the command line come later and win.
    std::vector<std::string> defaults = {
        "--benchmark_repetitions=10",
        "--benchmark_min_time=0.08",
        "--benchmark_report_aggregates_only=true",
    };
    std::vector<char*> args;
    args.push_back(argv[0]);
    for (std::string& flag : defaults)
        args.push_back(flag.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    WarnIfUnoptimised();
    const std::vector<Benchmarked> comparisons = DescribeComparisons();
    RegisterAll(comparisons);
    const std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    CollectingReporter reporter(display.get());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);

    if (!reporter.Empty()) {
        std::printf("\nMedian per call over all repetitions; gross includes one turn of the empty\n"
                    "loop, net is gross minus the empty loop. A window line is net x the calls\n"
                    "per loop: the whole loop net of the empty loop, as the window reports it.\n");
        for (const Benchmarked& comparison : comparisons)
            PrintTable(comparison, reporter);
        WarnIfUnoptimised();
    }
    benchmark::Shutdown();
    return 0;
}
