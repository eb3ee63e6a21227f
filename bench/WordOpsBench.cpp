// The window's three comparisons measured by Google Benchmark: many
// repetitions instead of one, nanoseconds per call besides milliseconds per
// loop, and a median with its spread. It times the window's own loop
// functions, so a figure here stands for the same calls as the window's line.
// It ends by answering what the window leaves to the reader: which routine of
// each pair is faster and how sure that is, and the machine code of both, read
// from this very program, which shows why.

#include "Comparisons.h"
#include "RoutineCode.h"
#include "Verdict.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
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
    std::vector<double> Each; // every repetition, for the verdict
};

// Hands the runs to the reporter that --benchmark_format asked for, and keeps
// the median, the standard deviation and every repetition of each benchmark
// for the tables and the verdicts. The verdict needs every repetition, so the
// library is never told to report aggregates only; the display is spared the
// repetitions here instead, unless asked for them.
class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    CollectingReporter(benchmark::BenchmarkReporter* display, bool showRepetitions)
        : Display(display), ShowRepetitions(showRepetitions)
    {
    }

    bool ReportContext(const Context& context) override { return Display->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        bool repetitions = false;
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            Figures& figures = Collected[run.run_name.function_name];
            const double ns = run.GetAdjustedRealTime() * 1e9
                / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Iteration) {
                // The median of a single repetition is that repetition.
                figures.Median = ns;
                figures.Each.push_back(ns);
                // Aggregates follow only when there are several repetitions.
                repetitions = repetitions || run.repetitions > 1;
            } else if (run.aggregate_name == "median") {
                figures.Median = ns;
                figures.Repetitions = run.iterations;
            } else if (run.aggregate_name == "stddev") {
                figures.StdDev = ns;
            }
        }
        if (!repetitions || ShowRepetitions)
            Display->ReportRuns(runs);
    }

    // The display's own ending is written by main, which may add to it.
    void Finalize() override { Finalized = true; }

    bool WasFinalized() const { return Finalized; }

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
    bool ShowRepetitions;
    bool Finalized = false;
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

// The machine code of a comparison's two routines, as this build made them.
struct Code {
    RoutineCode::Listing First;
    RoutineCode::Listing Second;
    bool Same = false;
};

RoutineCode::Listing ListRoutine(const Measured& measured)
{
    const RoutineCode::Known* known = RoutineCode::FindProjectFunction(measured.Routine);
    if (known == nullptr) {
        RoutineCode::Listing listing;
        listing.Name = measured.Routine;
        listing.Problem = "not a routine this program knows the address of";
        return listing;
    }
    return RoutineCode::Disassemble(measured.Routine, known->Address);
}

Code ListCode(const Benchmarked& comparison)
{
    Code code{ListRoutine(comparison.First), ListRoutine(comparison.Second), false};
    code.Same = RoutineCode::SameCode(code.First, code.Second);
    return code;
}

std::string Name(const Benchmarked& comparison)
{
    return std::string(comparison.Compared->Name);
}

// One line per comparison: enough to see why its two lines differ, or not.
void PrintCodeSummary(const Benchmarked& comparison, const Code& code)
{
    if (code.Same)
        std::printf("  %s: %s and %s are the same machine code, %zu instructions\n", Name(comparison).c_str(),
                    code.First.Name.c_str(), code.Second.Name.c_str(), code.First.Instructions.size());
    else
        std::printf("  %s: %s %s; %s %s\n", Name(comparison).c_str(), code.First.Name.c_str(),
                    RoutineCode::Summary(code.First).c_str(), code.Second.Name.c_str(),
                    RoutineCode::Summary(code.Second).c_str());
}

void PrintListings(const std::vector<Benchmarked>& comparisons)
{
    if (!RoutineCode::Available()) {
        std::printf("No machine code to show: %.*s.\n", static_cast<int>(RoutineCode::Missing().size()),
                    RoutineCode::Missing().data());
        return;
    }
    std::printf("The routines as this build made them, disassembled from this program.\n");
    for (const Benchmarked& comparison : comparisons) {
        const Code code = ListCode(comparison);
        std::printf("\n%s\n", Name(comparison).c_str());
        std::printf("%s", RoutineCode::Format(code.First, "  ").c_str());
        std::printf("%s", RoutineCode::Format(code.Second, "  ").c_str());
        if (code.Same)
            std::printf("  %s and %s are the same machine code.\n", code.First.Name.c_str(),
                        code.Second.Name.c_str());
    }
}

// Per call, for the verdict: the repetitions of one loop.
Verdict::Timings PerCall(const Figures& figures, double calls)
{
    Verdict::Timings timings;
    for (const double ns : figures.Each)
        timings.push_back(ns / calls);
    return timings;
}

// Everything said about one comparison that was run: its loops, its code and
// its verdict.
struct Judged {
    const Benchmarked* Comparison;
    const Figures* Loops[3]; // empty, first, second
    Code MachineCode;
    Verdict::Judgement Judgement;
    std::string Text;
};

std::vector<Judged> Judge(const std::vector<Benchmarked>& comparisons, const CollectingReporter& reporter)
{
    std::vector<Judged> outcomes;
    std::vector<Verdict::LoopTimings> timings;
    for (const Benchmarked& comparison : comparisons) {
        const Figures* empty = reporter.Find(comparison.Empty.Name);
        const Figures* first = reporter.Find(comparison.First.Name);
        const Figures* second = reporter.Find(comparison.Second.Name);
        if (empty == nullptr || first == nullptr || second == nullptr)
            continue;
        const double calls = comparison.Compared->CallsPerLoop;
        outcomes.push_back({&comparison, {empty, first, second}, ListCode(comparison), {}, {}});
        timings.push_back({PerCall(*empty, calls), PerCall(*first, calls), PerCall(*second, calls)});
    }
    // The comparisons of the run are judged together, so that its error
    // rate is the run's, not each comparison's.
    const std::vector<Verdict::Judgement> judgements = Verdict::JudgeRun(timings);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        Judged& outcome = outcomes[i];
        const Benchmarked& comparison = *outcome.Comparison;
        outcome.Judgement = judgements[i];
        outcome.Text = Verdict::Describe(outcome.Judgement, comparison.Compared->Name, comparison.First.Label,
                                         comparison.Second.Label, outcome.MachineCode.Same);
    }
    return outcomes;
}

void PrintVerdicts(const std::vector<Judged>& outcomes)
{
    if (outcomes.empty())
        return;
    std::printf("\nMachine code of the routines, from this program (--wordbench_disassemble lists it):\n");
    if (RoutineCode::Available()) {
        for (const Judged& outcome : outcomes)
            PrintCodeSummary(*outcome.Comparison, outcome.MachineCode);
    } else {
        std::printf("  not shown: %.*s\n", static_cast<int>(RoutineCode::Missing().size()),
                    RoutineCode::Missing().data());
    }
    std::vector<Verdict::Judgement> judgements;
    for (const Judged& outcome : outcomes)
        judgements.push_back(outcome.Judgement);
    std::printf("\n%s", Verdict::Preamble(judgements).c_str());
    for (const Judged& outcome : outcomes)
        std::printf("%s", outcome.Text.c_str());
}

// JSON for the verdicts, written after the library's own members.
std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

constexpr double Missing = std::numeric_limits<double>::quiet_NaN(); // written as null

std::string Number(double value)
{
    if (!std::isfinite(value))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string IntervalJson(const Verdict::Figure& figure)
{
    return "{\"estimate\": " + Number(figure.Value.value_or(Missing)) + ", \"low\": "
        + Number(figure.Low.value_or(Missing)) + ", \"high\": " + Number(figure.High.value_or(Missing)) + "}";
}

std::string LoopJson(const Measured& measured, const Figures& figures, double calls, std::string_view indent)
{
    std::string each;
    for (const double ns : figures.Each)
        each += (each.empty() ? "" : ", ") + Number(ns / calls);
    return std::string(indent) + "{\"label\": " + Quoted(measured.Label) + ", \"routine\": "
        + Quoted(measured.Routine) + ", \"benchmark\": " + Quoted(measured.Name)
        + ", \"median\": " + Number(figures.Median / calls)
        + ", \"stddev\": " + Number(figures.StdDev >= 0 ? figures.StdDev / calls : Missing)
        + ", \"repetitions\": [" + each + "]}";
}

std::string CodeJson(const RoutineCode::Listing& listing)
{
    if (!listing.Found)
        return "null";
    std::string calls;
    for (const std::string& callee : listing.Calls)
        calls += (calls.empty() ? "" : ", ") + Quoted(callee);
    return "{\"instructions\": " + std::to_string(listing.Instructions.size()) + ", \"bytes\": "
        + std::to_string(listing.Size) + ", \"calls\": [" + calls + "]}";
}

std::string VerdictsJson(const std::vector<Judged>& outcomes)
{
    std::string out = "{\n    \"unit\": \"ns per call\",\n    \"comparisons\": [";
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const Judged& o = outcomes[i];
        const Benchmarked& c = *o.Comparison;
        const double calls = c.Compared->CallsPerLoop;
        const Verdict::Judgement& j = o.Judgement;
        out += std::string(i == 0 ? "" : ",") + "\n      {\n        \"name\": " + Quoted(c.Compared->Name)
            + ",\n        \"id\": " + Quoted(c.Compared->Id)
            + ",\n        \"calls_per_loop\": " + std::to_string(c.Compared->CallsPerLoop)
            + ",\n        \"loops\": [\n" + LoopJson(c.Empty, *o.Loops[0], calls, "          ") + ",\n"
            + LoopJson(c.First, *o.Loops[1], calls, "          ") + ",\n"
            + LoopJson(c.Second, *o.Loops[2], calls, "          ") + "\n        ]"
            + ",\n        \"verdict\": {\"faster\": " + Quoted(Verdict::Word(j.Result))
            + ", \"faster_routine\": "
            + (j.Result == Verdict::Outcome::FirstFaster    ? Quoted(c.First.Routine)
                   : j.Result == Verdict::Outcome::SecondFaster ? Quoted(c.Second.Routine)
                                                                : std::string("null"))
            + ", \"p_value\": " + Number(j.PValue.value_or(Missing)) + ", \"exact\": " + (j.Exact ? "true" : "false")
            + ", \"difference\": " + IntervalJson(j.Difference) + ", \"ratio\": " + IntervalJson(j.Ratio)
            + ", \"largest_cv\": " + Number(j.LargestCv.value_or(Missing)) + ", \"noisy\": " + (j.Noisy ? "true" : "false")
            + ", \"text\": " + Quoted(o.Text) + "}"
            + ",\n        \"code\": {\"same\": " + (o.MachineCode.Same ? "true" : "false") + ", "
            + Quoted(o.MachineCode.First.Name) + ": " + CodeJson(o.MachineCode.First) + ", "
            + Quoted(o.MachineCode.Second.Name) + ": " + CodeJson(o.MachineCode.Second) + "}\n      }";
    }
    return out + "\n    ]\n  }";
}

void WarnIfUnoptimised()
{
    if (BuiltUnoptimised)
        std::printf("WARNING: wordbench-bench was built without optimisation; "
                    "its figures say nothing about the routines' speed.\n");
}

// Google Benchmark's reading of a boolean flag's value.
bool Truthy(std::string_view value)
{
    std::string lower(value);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return !(lower == "0" || lower == "f" || lower == "n" || lower == "false" || lower == "no" || lower == "off");
}

// The value of --name or --name=value in arg, when arg is that flag.
std::optional<bool> BoolFlag(std::string_view arg, std::string_view name)
{
    if (!arg.starts_with("--") || arg.substr(2, name.size()) != name)
        return std::nullopt;
    const std::string_view rest = arg.substr(2 + name.size());
    if (rest.empty())
        return true;
    if (rest[0] != '=')
        return std::nullopt;
    return Truthy(rest.substr(1));
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults that make a whole run take about ten seconds; flags given on
    // the command line come later and win. The repetitions of the loops are
    // run in random order, so that a change of the machine's speed during
    // the run falls on all of them alike rather than on whichever ran then.
    std::vector<std::string> defaults = {
        "--benchmark_repetitions=10",
        "--benchmark_min_time=0.08",
        "--benchmark_enable_random_interleaving=true",
    };
    std::vector<char*> args;
    args.push_back(argv[0]);
    for (std::string& flag : defaults)
        args.push_back(flag.data());
    // Our own flags, and the aggregate flags, which decide only what the
    // display shows: the verdict needs every repetition.
    bool disassemble = false;
    bool showRepetitions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--wordbench_disassemble") {
            disassemble = true;
        } else if (const auto report = BoolFlag(arg, "benchmark_report_aggregates_only")) {
            showRepetitions = !*report;
        } else if (const auto display = BoolFlag(arg, "benchmark_display_aggregates_only")) {
            showRepetitions = !*display;
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    const std::vector<Benchmarked> comparisons = DescribeComparisons();
    if (disassemble) {
        PrintListings(comparisons);
        return 0;
    }

    WarnIfUnoptimised();
    RegisterAll(comparisons);
    const std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    // In JSON the verdicts become a member of the library's own object; the
    // tables are for the console.
    const bool json = dynamic_cast<benchmark::JSONReporter*>(display.get()) != nullptr;
    CollectingReporter reporter(display.get(), showRepetitions);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::vector<Judged> outcomes = Judge(comparisons, reporter);
    if (json && reporter.WasFinalized()) {
        // The library's JSON ends its list of benchmarks and its object in
        // Finalize; this ends them with the verdicts in between.
        display->GetOutputStream() << "\n  ],\n  \"wordbench\": " << VerdictsJson(outcomes) << "\n}\n";
        display->GetOutputStream().flush();
    } else if (reporter.WasFinalized()) {
        display->Finalize();
    }
    std::fflush(stdout);

    if (!json && !reporter.Empty()) {
        std::printf("\nMedian per call over all repetitions; gross includes one turn of the empty\n"
                    "loop, net is gross minus the empty loop. A window line is net x the calls\n"
                    "per loop: the whole loop net of the empty loop, as the window reports it.\n");
        for (const Benchmarked& comparison : comparisons)
            PrintTable(comparison, reporter);
        PrintVerdicts(outcomes);
        WarnIfUnoptimised();
    }
    benchmark::Shutdown();
    return 0;
}
