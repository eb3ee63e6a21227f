/*
 * Takes in the benchmark library's results as they arrive and turns them into the figures that
 * comparisons are judged on. ReportContext and ReportRuns fill the shared state: the machine's
 * description, and per benchmark name the repetitions in nanoseconds per loop. Timings,
 * RepetitionSeconds, Iterations and Model only read that state, dividing by the calls per loop
 * where a figure per call is wanted. In a run of several rounds NextRound must come between two
 * rounds, since it decides whether the library's aggregates still count. What the display sees is
 * separate from what is collected: runs are passed on, dropped, or held until Replay.
 */
#include "CollectingReporter.h"

#include "RankSum.h"
#include "RunContext.h"

namespace {

// Looks a loop up by name and scales it from one loop to one call: with 1000 calls per loop, a
// repetition of 5000 ns becomes 5 ns. A loop that never ran gives nothing.
std::optional<LoopRepetitions> PerCall(const std::map<std::string, LoopRepetitions, std::less<>>& collected,
                                       const LoopNames& loop, double calls)
{
    const auto found = collected.find(loop.Name);
    if (found == collected.end())
        return std::nullopt;
    // A copy, so that Collected stays per loop: Timings and Model may both ask for the same loop,
    // and dividing in place would divide it twice.
    LoopRepetitions perCall = found->second;
    for (double& ns : perCall.Each)
        ns /= calls;
    // Median and standard deviation scale by the same divisor as the repetitions, so they need no
    // working out again.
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
    // Kept for Model, which is asked long after the library has described the machine.
    Cpus = context.cpu_info.num_cpus;
    Load = context.cpu_info.load_avg;
    return Display->ReportContext(context);
}

void CollectingReporter::ReportRuns(const std::vector<Run>& runs)
{
    bool repetitions = false;
    // A run that ended in an error adds no repetition, but its batch can still reach the display
    // below.
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        LoopRepetitions& loop = Collected[run.run_name.function_name];
        // The library gives the time in the run's own unit, and the multiplier is that unit's
        // count in a second: 2.5 us is 2.5 * 1e9 / 1e6 = 2500 ns.
        const double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // A loop that ran in an earlier round of a run until sure: the
        // library's aggregates are this round's alone, so its own are worked
        // out over every repetition instead.
        const bool earlier = EarlierRounds.contains(run.run_name.function_name);
        if (run.run_type == Run::RT_Iteration) {
            IterationsOf[run.run_name.function_name] = run.iterations;
            // The median of a single repetition is that repetition.
            loop.Median = ns;
            loop.Each.push_back(ns);
            // Aggregates follow only when there are several repetitions.
            repetitions = repetitions || run.repetitions > 1;
        } else if (earlier) {
            continue;
        } else if (run.aggregate_name == "median") {
            loop.Median = ns;
        } else if (run.aggregate_name == "stddev") {
            loop.StdDev = ns;
        }
        // Only repetitions get this far for such a loop, as its aggregates were passed over above,
        // so Each already holds the new one.
        if (earlier)
            OverAll(loop);
    }
    // The figures are collected by now, so leaving here spares only the display. The batch is
    // dropped whole, from Held too; a batch without repetitions of several, such as one of
    // aggregates, goes on.
    if (repetitions && !ShowRepetitions)
        return;
    if (Hold)
        Held.push_back(runs);
    else
        Display->ReportRuns(runs);
}

void CollectingReporter::Finalize()
{
    // The display's ending must follow its last run, so when runs are held it is left to Replay.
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

// Must be called before the new round's first run is reported: otherwise that round's aggregates
// would replace the median and deviation of all repetitions.
void CollectingReporter::NextRound()
{
    for (const auto& [name, loop] : Collected)
        EarlierRounds.insert(name);
}

void CollectingReporter::OverAll(LoopRepetitions& loop)
{
    loop.Median = RankSum::Median(loop.Each);
    loop.StdDev = RankSum::StdDev(loop.Each);
}

std::optional<Verdict::LoopTimings> CollectingReporter::Timings(const ComparisonLoops& loops) const
{
    const double calls = loops.Compared->CallsPerLoop;
    const auto empty = PerCall(Collected, loops.Empty, calls);
    const auto first = PerCall(Collected, loops.First, calls);
    const auto second = PerCall(Collected, loops.Second, calls);
    if (!empty || !first || !second)
        return std::nullopt;
    return Verdict::LoopTimings{empty->Each, first->Each, second->Each};
}

std::optional<double> CollectingReporter::RepetitionSeconds(const std::string& name) const
{
    const auto found = Collected.find(name);
    const std::optional<benchmark::IterationCount> iterations = Iterations(name);
    if (found == Collected.end() || found->second.Each.empty() || !iterations)
        return std::nullopt;
    // Each repetition adds its share of the mean: 2 and 4 ns give 1 + 2 = 3 ns per loop, and at
    // 1000000 iterations the repetition lasts 0.003 s.
    double mean = 0;
    for (const double ns : found->second.Each)
        mean += ns / static_cast<double>(found->second.Each.size());
    return mean * static_cast<double>(*iterations) / 1e9;
}

std::optional<benchmark::IterationCount> CollectingReporter::Iterations(const std::string& name) const
{
    const auto found = IterationsOf.find(name);
    if (found == IterationsOf.end())
        return std::nullopt;
    return found->second;
}

RunModel CollectingReporter::Model(const std::vector<ComparisonLoops>& comparisons, RunContext context,
                                   std::optional<UntilSureRun> untilSure) const
{
    RunModel run;
    run.Context = std::move(context);
    AddMachine(run.Context, Cpus, Load);
    if (!Disassembly::Available())
        run.NoDisassembly = std::string(Disassembly::Missing());
    run.UntilSure = std::move(untilSure);
    for (std::size_t index = 0; index < comparisons.size(); ++index) {
        const ComparisonLoops& loops = comparisons[index];
        const double calls = loops.Compared->CallsPerLoop;
        ComparisonResult comparison{loops,
                                    PerCall(Collected, loops.Empty, calls),
                                    PerCall(Collected, loops.First, calls),
                                    PerCall(Collected, loops.Second, calls),
                                    std::nullopt,
                                    {},
                                    {}};
        // A comparison is left out only when none of its loops ran; with one or two of them it
        // stays, the others empty.
        if (!comparison.Empty && !comparison.First && !comparison.Second)
            continue;
        if (comparison.AllLoopsRan())
            comparison.Code = Disassembly::DisassemblePair(*loops.Compared);
        // Standings go by the position in comparisons, not in run.Comparisons, which falls behind
        // as soon as one is left out.
        if (run.UntilSure && index < run.UntilSure->Standings.size())
            comparison.Standing = run.UntilSure->Standings[index];
        run.Comparisons.push_back(std::move(comparison));
    }
    // Comes after the loop, so that the judging has every comparison of the run before it.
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
        // Takes every format but the two above, so a name that is not known also gives json.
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
    // The file's reporter is asked only if the display agreed to go on; either one's refusal is
    // passed back to the library.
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
