/*
 * Prints a run's results as text to a stream the caller supplies. PrintTables looks up the three
 * loops of each comparison in the reporter by benchmark name, and turns their per-loop medians
 * into per-call rows and a ratio. PrintVerdicts takes outcomes already judged and worded, and
 * prints the machine code section first, then one preamble for them together, then each text. The
 * two share no state, and nothing is measured or judged here.
 */
#include "Tables.h"

#include "RoutineCode.h"
#include "VerdictText.h"

namespace {

// Figures are per call: a benchmark iteration is one whole loop of the
// window, CallsPerLoop calls. The window line is the loop's time net of the
// empty loop, in milliseconds, which is what the window reports.
void PrintRow(std::FILE* out, const Measured& measured, const Figures& figures, double emptyPerCall, bool net,
              double calls)
{
    const double perCall = figures.Median / calls;
    std::fprintf(out, "  %-14s %-22s %9.3f", measured.Label.c_str(), measured.Routine.c_str(), perCall);
    // A negative StdDev means there is none to show, and dashes of the same widths keep the later
    // columns aligned. The percentage uses the undivided figures because calls would cancel out.
    if (figures.StdDev >= 0)
        std::fprintf(out, "  %7.3f  %5.1f%%", figures.StdDev / calls,
                     figures.Median > 0 ? 100.0 * figures.StdDev / figures.Median : 0.0);
    else
        std::fprintf(out, "  %7s  %6s", "-", "-");
    if (net)
        std::fprintf(out, "  %9.3f  %9.1f ms", perCall - emptyPerCall, (perCall - emptyPerCall) * calls / 1e6);
    std::fprintf(out, "\n");
}

void PrintTable(std::FILE* out, const Benchmarked& comparison, const CollectingReporter& reporter)
{
    const Figures* empty = reporter.Find(comparison.Empty.Name);
    const Figures* first = reporter.Find(comparison.First.Name);
    const Figures* second = reporter.Find(comparison.Second.Name);
    const std::string_view name = comparison.Compared->Name;
    // A comparison the filter left out entirely has no table.
    if (empty == nullptr && first == nullptr && second == nullptr)
        return;
    // Net times and the ratio need all three loops, so a filter that kept only some gets a notice
    // instead of a table.
    if (empty == nullptr || first == nullptr || second == nullptr) {
        std::fprintf(out, "\n%.*s\n  not all of its three loops were run\n", static_cast<int>(name.size()),
                     name.data());
        return;
    }
    const double calls = comparison.Compared->CallsPerLoop;
    std::fprintf(out, "\n%.*s (median of %lld repetitions, %lld calls per loop)\n", static_cast<int>(name.size()),
                 name.data(), static_cast<long long>(first->Repetitions),
                 static_cast<long long>(comparison.Compared->CallsPerLoop));
    const double emptyPerCall = empty->Median / calls;
    std::fprintf(out, "  %-14s %-22s %9s  %7s  %6s  %9s  %12s\n", "ns per call", "routine", "gross", "stddev", "cv",
                 "net", "window line");
    // The empty loop is the baseline, so its row leaves the net columns blank.
    PrintRow(out, comparison.Empty, *empty, emptyPerCall, false, calls);
    PrintRow(out, comparison.First, *first, emptyPerCall, true, calls);
    PrintRow(out, comparison.Second, *second, emptyPerCall, true, calls);
    // Whole-loop medians will do here, as calls cancels in a ratio. Medians of 3 and 2 over an
    // empty loop of 1 give 2.00 net but 1.50 gross.
    const double firstNet = first->Median - empty->Median;
    const double secondNet = second->Median - empty->Median;
    std::fprintf(out, "  Ratio %s / %s: ", comparison.First.Label.c_str(), comparison.Second.Label.c_str());
    if (secondNet > 0)
        std::fprintf(out, "%.2f net of the empty loop", firstNet / secondNet);
    else
        std::fprintf(out, "n/a net of the empty loop");
    std::fprintf(out, " (%.2f gross)\n", first->Median / second->Median);
}

} // namespace

void PrintTables(std::FILE* out, const std::vector<Benchmarked>& comparisons, const CollectingReporter& reporter)
{
    std::fprintf(out, "Median per call over all repetitions; gross includes one turn of the empty\n"
                      "loop, net is gross minus the empty loop. A window line is net x the calls\n"
                      "per loop: the whole loop net of the empty loop, as the window reports it.\n");
    for (const Benchmarked& comparison : comparisons)
        PrintTable(out, comparison, reporter);
}

void PrintVerdicts(std::FILE* out, const std::vector<Judged>& outcomes)
{
    if (outcomes.empty())
        return;
    std::fprintf(out, "\nMachine code of the routines, from this program (--wordbench_disassemble lists it):\n");
    if (RoutineCode::Available()) {
        for (const Judged& outcome : outcomes)
            PrintCodeSummary(out, *outcome.Comparison, outcome.MachineCode);
    } else {
        std::fprintf(out, "  not shown: %.*s\n", static_cast<int>(RoutineCode::Missing().size()),
                     RoutineCode::Missing().data());
    }
    // The preamble speaks for the judgements as a group, so they are gathered before any verdict
    // is printed.
    std::vector<Verdict::Judgement> judgements;
    for (const Judged& outcome : outcomes)
        judgements.push_back(outcome.Judgement);
    std::fprintf(out, "\n%s", Verdict::Preamble(judgements).c_str());
    for (const Judged& outcome : outcomes)
        std::fprintf(out, "%s", outcome.Text.c_str());
}
