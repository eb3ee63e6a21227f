#include "CollectingReporter.h"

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
    if (Cpus > 0)
        run.Context.Cpu += (run.Context.Cpu.empty() ? "" : ", ") + std::to_string(Cpus) + " CPUs";
    run.Context.Load = Load;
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
