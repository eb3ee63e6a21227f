/*
 * Stands between the benchmark library and the display reporter. Each batch of runs is first
 * turned into Figures for Find, then dropped, held or passed on. When holding, Finalize does
 * nothing, and Replay sends the held batches and then the ending.
 */
#include "CollectingReporter.h"

CollectingReporter::CollectingReporter(benchmark::BenchmarkReporter* display, bool showRepetitions, bool hold)
    : Display(display), ShowRepetitions(showRepetitions), Hold(hold)
{
}

bool CollectingReporter::ReportContext(const Context& context)
{
    return Display->ReportContext(context);
}

void CollectingReporter::ReportRuns(const std::vector<Run>& runs)
{
    bool repetitions = false;
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        Figures& figures = Collected[run.run_name.function_name];
        // The multiplier is the number of time units in a second: 2.5 ms becomes 2.5 * 1e9 / 1e3 =
        // 2500000 ns.
        const double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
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
    // The figures are already taken, so this batch is lost only to the display.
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

const Figures* CollectingReporter::Find(const std::string& name) const
{
    const auto found = Collected.find(name);
    return found == Collected.end() ? nullptr : &found->second;
}
