#include "CollectingReporter.h"

#include "RunContext.h"

namespace {

std::optional<LoopRepetitions> PerCall(const std::map<std::string, LoopRepetitions, std::less<>>& collected,
                                       const LoopNames& loop, double calls)
{
    const auto found = collected.find(loop.Name);
    if (found == collected.end())
        return std::nullopt;
    LoopRepetitions perCall = found->second;
    for (double& ns : perCall.Each)
        ns /= calls;
    perCall.Median /= calls;
    if (perCall.StdDev)
        *perCall.StdDev /= calls;
    return perCall;
}

} // namespace

CollectingReporter::CollectingReporter(benchmark::BenchmarkReporter* display, bool showRepetitions, bool hold)
    : Display(display)
    , ShowRepetitions(showRepetitions)
    , Hold(hold)
{
}

bool CollectingReporter::ReportContext(const Context& context)
{
    Cpus = context.cpu_info.num_cpus;
    Load = context.cpu_info.load_avg;
    return Display->ReportContext(context);
}

void CollectingReporter::ReportRuns(const std::vector<Run>& runs)
{
    bool repetitions = false;
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        LoopRepetitions& loop = Collected[run.run_name.function_name];
        const double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        if (run.run_type == Run::RT_Iteration) {
            // The median of a single repetition is that repetition.
            loop.Median = ns;
            loop.Each.push_back(ns);
            // Aggregates follow only when there are several repetitions.
            repetitions = repetitions || run.repetitions > 1;
        } else if (run.aggregate_name == "median") {
            loop.Median = ns;
        } else if (run.aggregate_name == "stddev") {
            loop.StdDev = ns;
        }
    }
    if (repetitions && !ShowRepetitions)
        return;
    if (Hold)
        Held.push_back(runs);
    else
        Display->ReportRuns(runs);
}

void CollectingReporter::Finalize()
{
    if (!Hold)
        Display->Finalize();
}

void CollectingReporter::Replay()
{
    for (const std::vector<Run>& runs : Held)
        Display->ReportRuns(runs);
    Held.clear();
    Display->Finalize();
}

RunModel CollectingReporter::Model(const std::vector<ComparisonLoops>& comparisons, RunContext context) const
{
    RunModel run;
    run.Context = std::move(context);
    AddMachine(run.Context, Cpus, Load);
    if (!Disassembly::Available())
        run.NoDisassembly = std::string(Disassembly::Missing());
    for (const ComparisonLoops& loops : comparisons) {
        const double calls = loops.Compared->CallsPerLoop;
        ComparisonResult comparison{loops,
                                    PerCall(Collected, loops.Empty, calls),
                                    PerCall(Collected, loops.First, calls),
                                    PerCall(Collected, loops.Second, calls),
                                    std::nullopt,
                                    {},
                                    {}};
        if (!comparison.Empty && !comparison.First && !comparison.Second)
            continue;
        if (comparison.AllLoopsRan())
            comparison.Code = Disassembly::DisassemblePair(*loops.Compared);
        run.Comparisons.push_back(std::move(comparison));
    }
    JudgeComparisons(run);
    return run;
}

std::unique_ptr<benchmark::BenchmarkReporter> FileReporter(const std::string& format, std::ostream& out)
{
    std::unique_ptr<benchmark::BenchmarkReporter> reporter;
    if (format == "console") {
        reporter = std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_None);
    } else if (format == "csv") {
        // Marked for removal, and still the library's own for csv.
        BENCHMARK_DISABLE_DEPRECATED_WARNING
        reporter = std::make_unique<benchmark::CSVReporter>();
        BENCHMARK_RESTORE_DEPRECATED_WARNING
    } else {
        reporter = std::make_unique<benchmark::JSONReporter>();
    }
    // The machine's description too goes into the file, as the library's
    // own file has it.
    reporter->SetOutputStream(&out);
    reporter->SetErrorStream(&out);
    return reporter;
}

AlsoToFile::AlsoToFile(benchmark::BenchmarkReporter* display, benchmark::BenchmarkReporter* file)
    : Display(display), File(file)
{
}

bool AlsoToFile::ReportContext(const Context& context)
{
    return Display->ReportContext(context) && File->ReportContext(context);
}

void AlsoToFile::ReportRuns(const std::vector<Run>& runs)
{
    Display->ReportRuns(runs);
    File->ReportRuns(runs);
}

void AlsoToFile::Finalize()
{
    Display->Finalize();
    File->Finalize();
}
