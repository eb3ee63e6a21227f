// The window's three comparisons again, measured by Google Benchmark: many
// repetitions instead of one, nanoseconds per call instead of milliseconds per
// loop, and a median with its spread. The loops keep the shape and the
// barriers of the window's loops, so that a figure here times one of the calls
// the window times.

#include "OptimizerBarrier.h"
#include "WordOps.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using OptimizerBarrier::Keep;
using OptimizerBarrier::Touch;

#if defined(WORDBENCH_BENCH_UNOPTIMISED) \
    || ((defined(__GNUC__) || defined(__clang__)) && !defined(__OPTIMIZE__))
constexpr bool BuiltUnoptimised = true;
#else
constexpr bool BuiltUnoptimised = false;
#endif

// -28918 is the 16-bit pattern 0x8F0A; sign-extended for the word swap.
constexpr std::int16_t PowersValue = -28918;
constexpr std::int32_t SwapValue = -28918;

// One benchmark iteration is one block of calls: for the powers of two the
// window's inner loop over Bit 0 to 15, for the sign runs as many turns of the
// window's single loop. Every figure printed at the end is per call.
constexpr std::int32_t PowersLastBit = 15;
constexpr std::int32_t CallsPerIteration = PowersLastBit + 1;

// The calls one line of the window stands for.
constexpr double PowersWindowCalls = 16.0 * 100000.0;
constexpr double SignWindowCalls = 1000000.0;

// The loop shapes, each with its body inlined. As in the window, the counter
// passes through a barrier on every turn so that the empty loop runs in full,
// and every result through another so that no call is dropped; the routines
// sit in another translation unit outside link-time optimisation.
template <class Body>
inline void PowersBlock(Body body)
{
    for (std::int32_t Inner = 0; Inner <= PowersLastBit; ++Inner) {
        Touch(Inner);
        body(Inner);
    }
}

template <class Body>
inline void SignBlock(Body body)
{
    for (std::int32_t Counter = 1; Counter <= CallsPerIteration; ++Counter) {
        Touch(Counter);
        body();
    }
}

// The byte operands of Sign Test 1. As in the window, the loops reach them
// through a reference, so they are read again for every call instead of being
// folded into it; the other loops take the operands and ignore them.
struct ByteOperands {
    std::uint8_t Hi = 0;
    std::uint8_t Lo = 0;
};

const ByteOperands NoOperands{};
const ByteOperands SignTest1Operands{128, 255};

void PowersEmpty(benchmark::State& state, const ByteOperands&)
{
    for (auto _ : state)
        PowersBlock([](std::int32_t) {});
}

void PowersByPower(benchmark::State& state, const ByteOperands&)
{
    for (auto _ : state)
        PowersBlock([](std::int32_t Inner) {
            Keep(WordOps::BitSetByPower(PowersValue, static_cast<std::int16_t>(Inner)));
        });
}

void PowersByLookup(benchmark::State& state, const ByteOperands&)
{
    for (auto _ : state)
        PowersBlock([](std::int32_t Inner) {
            Keep(WordOps::BitSetByLookup(PowersValue, static_cast<std::int16_t>(Inner)));
        });
}

void SignEmpty(benchmark::State& state, const ByteOperands&)
{
    for (auto _ : state)
        SignBlock([] {});
}

void MakeWordSignTest(benchmark::State& state, const ByteOperands& operands)
{
    for (auto _ : state)
        SignBlock([&operands] { Keep(WordOps::MakeWordBySignTest(operands.Hi, operands.Lo)); });
}

void MakeWordMath(benchmark::State& state, const ByteOperands& operands)
{
    for (auto _ : state)
        SignBlock([&operands] { Keep(WordOps::MakeWordByMath(operands.Hi, operands.Lo)); });
}

void SwapNarrowing(benchmark::State& state, const ByteOperands&)
{
    for (auto _ : state)
        SignBlock([] { Keep(WordOps::SwapWordsByNarrowing(SwapValue)); });
}

void SwapMath(benchmark::State& state, const ByteOperands&)
{
    for (auto _ : state)
        SignBlock([] { Keep(WordOps::SwapWordsByMath(SwapValue)); });
}

// One comparison of the window: its empty loop and its two routines, each
// registered as a benchmark of its own (so that a filter can pick any of them).
struct Measured {
    const char* Label; // the window's label, without its ": "
    const char* Routine;
    const char* Name; // benchmark name
    void (*Function)(benchmark::State&, const ByteOperands&);
};

struct Comparison {
    const char* Title;
    double WindowCalls;
    const ByteOperands* Operands;
    Measured Empty;
    Measured First;
    Measured Second;
};

const Comparison Comparisons[] = {
    {"Powers of Two", PowersWindowCalls, &NoOperands,
     {"Empty loop", "(loop turn, no call)", "PowersOfTwo/EmptyLoop", PowersEmpty},
     {"Using 2^Bit", "BitSetByPower", "PowersOfTwo/BitSetByPower", PowersByPower},
     {"Using Lookup", "BitSetByLookup", "PowersOfTwo/BitSetByLookup", PowersByLookup}},
    {"Sign Test 1", SignWindowCalls, &SignTest1Operands,
     {"Empty loop", "(loop turn, no call)", "SignTest1/EmptyLoop", SignEmpty},
     {"Sign test", "MakeWordBySignTest", "SignTest1/MakeWordBySignTest", MakeWordSignTest},
     {"Raw math", "MakeWordByMath", "SignTest1/MakeWordByMath", MakeWordMath}},
    {"Sign Test 2", SignWindowCalls, &NoOperands,
     {"Empty loop", "(loop turn, no call)", "SignTest2/EmptyLoop", SignEmpty},
     {"Sign test", "SwapWordsByNarrowing", "SignTest2/SwapWordsByNarrowing", SwapNarrowing},
     {"Raw math", "SwapWordsByMath", "SignTest2/SwapWordsByMath", SwapMath}},
};

void RegisterAll()
{
    for (const Comparison& comparison : Comparisons)
        for (const Measured* measured : {&comparison.Empty, &comparison.First, &comparison.Second})
            // Wall-clock time, as the window's millisecond timer measures.
            benchmark::RegisterBenchmark(measured->Name, measured->Function, *comparison.Operands)
                ->UseRealTime();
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

    const Figures* Find(const char* name) const
    {
        const auto found = Collected.find(name);
        return found == Collected.end() ? nullptr : &found->second;
    }

private:
    benchmark::BenchmarkReporter* Display;
    std::map<std::string, Figures, std::less<>> Collected;
};

void PrintRow(const Measured& measured, const Figures& figures, double emptyPerCall, bool net,
              double windowCalls)
{
    const double perCall = figures.Median / CallsPerIteration;
    std::printf("  %-14s %-22s %9.3f", measured.Label, measured.Routine, perCall);
    if (figures.StdDev >= 0)
        std::printf("  %7.3f  %5.1f%%", figures.StdDev / CallsPerIteration,
                    figures.Median > 0 ? 100.0 * figures.StdDev / figures.Median : 0.0);
    else
        std::printf("  %7s  %6s", "-", "-");
    if (net)
        std::printf("  %9.3f  %9.1f ms", perCall - emptyPerCall,
                    (perCall - emptyPerCall) * windowCalls / 1e6);
    std::printf("\n");
}

void PrintTable(const Comparison& comparison, const CollectingReporter& reporter)
{
    const Figures* empty = reporter.Find(comparison.Empty.Name);
    const Figures* first = reporter.Find(comparison.First.Name);
    const Figures* second = reporter.Find(comparison.Second.Name);
    if (empty == nullptr || first == nullptr || second == nullptr) {
        std::printf("\n%s\n  not all of its three loops were run\n", comparison.Title);
        return;
    }
    std::printf("\n%s (median of %lld repetitions)\n", comparison.Title,
                static_cast<long long>(first->Repetitions));
    const double emptyPerCall = empty->Median / CallsPerIteration;
    std::printf("  %-14s %-22s %9s  %7s  %6s  %9s  %12s\n", "ns per call", "routine", "gross",
                "stddev", "cv", "net", "window line");
    PrintRow(comparison.Empty, *empty, emptyPerCall, false, 0);
    PrintRow(comparison.First, *first, emptyPerCall, true, comparison.WindowCalls);
    PrintRow(comparison.Second, *second, emptyPerCall, true, comparison.WindowCalls);
    const double firstNet = first->Median / CallsPerIteration - emptyPerCall;
    const double secondNet = second->Median / CallsPerIteration - emptyPerCall;
    std::printf("  Ratio %s / %s: ", comparison.First.Label, comparison.Second.Label);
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
    RegisterAll();
    const std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    CollectingReporter reporter(display.get());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);

    std::printf("\nMedian per call over all repetitions; gross includes one turn of the empty\n"
                "loop, net is gross minus the empty loop. A window line is net x calls\n"
                "(1,600,000 for Powers of Two, 1,000,000 for the sign tests).\n");
    for (const Comparison& comparison : Comparisons)
        PrintTable(comparison, reporter);
    WarnIfUnoptimised();
    benchmark::Shutdown();
    return 0;
}
