/*
 * Prints a run for a person to read, in the order Render fixes: a headline per comparison, the
 * tables, the machine code with the verdicts, and last the library's own table when a callback for
 * it was given. The tables are built in full before any is printed, because the column widths are
 * taken over all of them. Comparisons that lack a loop keep a place among the tables with a line
 * saying so, while the machine code and verdicts cover just the comparisons that Judged returns.
 * The run is read and never changed.
 */
#include "ConsoleAnswer.h"

#include "SequentialText.h"
#include "VerdictText.h"
#include "Wording.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {

// The columns of the tables: the label, the routine, then the figures.
constexpr std::size_t Columns = 7;
using Row = std::array<std::string, Columns>;
// Its cells' sizes are the least width of each column, since Widths starts from them.
const Row Heading = {"ns per call", "routine", "gross", "stddev", "cv", "net", "window line"};

// Figures are per call: a benchmark iteration is one whole loop of the
// window, CallsPerLoop calls. The window line is the loop's time net of the
// empty loop, in milliseconds, which is what the window reports.
Row RowOf(const LoopNames& loop, const LoopRepetitions& repetitions, const LoopRepetitions* empty, double calls)
{
    // The "-" cells stay when there is no standard deviation; the two blank ones stay for the
    // empty loop itself, which has nothing to be net of.
    Row row{loop.Label, loop.Routine, Wording::Ns(repetitions.Median), "-", "-", "", ""};
    if (repetitions.StdDev) {
        row[3] = Wording::Ns(*repetitions.StdDev);
        // A median of 2.0 with a deviation of 0.05 gives "2.5%". A median of zero or less gives
        // "0.0%" instead of a division by zero.
        row[4] =
            fmt::format("{:.1f}%", repetitions.Median > 0 ? 100.0 * *repetitions.StdDev / repetitions.Median : 0.0);
    }
    if (empty != nullptr) {
        // Not clamped: a loop whose median is under the empty loop's has a negative net.
        const double net = repetitions.Median - empty->Median;
        row[5] = Wording::Ns(net);
        // Nanoseconds per call times calls is nanoseconds per loop, and 1e6 of those are a
        // millisecond: 1.5 ns over 2,000,000 calls is "3.0 ms".
        row[6] = fmt::format("{:.1f} ms", net * calls / 1e6);
    }
    return row;
}

// Points into the run's comparisons, so it must not outlive the run that PrintTables was given.
struct Table {
    const ComparisonResult* Comparison;
    std::vector<Row> Rows; // empty when not all of its loops ran
};

// Each column as wide as its widest cell, over every table, so that the
// tables line up.
std::array<std::size_t, Columns> Widths(const std::vector<Table>& tables)
{
    std::array<std::size_t, Columns> widths{};
    for (std::size_t column = 0; column < Columns; ++column)
        widths[column] = Heading[column].size();
    for (const Table& table : tables)
        for (const Row& row : table.Rows)
            for (std::size_t column = 0; column < Columns; ++column)
                widths[column] = std::max(widths[column], row[column].size());
    return widths;
}

std::string Line(const Row& row, const std::array<std::size_t, Columns>& widths)
{
    // The two names are aligned left and the figures right, with two spaces before each column.
    std::string line = fmt::format("  {:<{}}  {:<{}}", row[0], widths[0], row[1], widths[1]);
    for (std::size_t column = 2; column < Columns; ++column)
        line += fmt::format("  {:>{}}", row[column], widths[column]);
    // Blank last cells, as in the empty loop's row, are padded to their width and would leave
    // spaces at the line's end.
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

void PrintTables(std::FILE* out, const RunModel& run)
{
    std::vector<Table> tables;
    for (const ComparisonResult& comparison : run.Comparisons) {
        Table table{&comparison, {}};
        // The loops' figures may be dereferenced only after this check; without it the rows stay
        // empty, which the printing below takes as its sign.
        if (comparison.AllLoopsRan()) {
            const double calls = comparison.Loops.Compared->CallsPerLoop;
            table.Rows = {RowOf(comparison.Loops.Empty, *comparison.Empty, nullptr, calls),
                          RowOf(comparison.Loops.First, *comparison.First, &*comparison.Empty, calls),
                          RowOf(comparison.Loops.Second, *comparison.Second, &*comparison.Empty, calls)};
        }
        tables.push_back(std::move(table));
    }
    const std::array<std::size_t, Columns> widths = Widths(tables);

    fmt::print(out, "Median per call over all repetitions; gross includes one turn of the empty\n"
                    "loop, net is gross minus the empty loop. stddev is the repetitions' standard\n"
                    "deviation and cv that over the median (Google Benchmark's own cv is over the\n"
                    "mean). A window line is net x the calls per loop: the whole loop net of the\n"
                    "empty loop, as the window reports it.\n");
    for (const Table& table : tables) {
        const ComparisonResult& comparison = *table.Comparison;
        const ComparisonLoops& loops = comparison.Loops;
        // Must come before the line that counts the first loop's repetitions, as that loop may be
        // one that did not run.
        if (table.Rows.empty()) {
            fmt::print(out, "\n{}\n  not all of its three loops were run\n", loops.Compared->Name);
            continue;
        }
        fmt::print(out, "\n{} (median of {} repetitions, {} calls per loop)\n", loops.Compared->Name,
                   comparison.First->Each.size(), loops.Compared->CallsPerLoop);
        fmt::print(out, "{}", Line(Heading, widths));
        for (const Row& row : table.Rows)
            fmt::print(out, "{}", Line(row, widths));
        // The verdict's ratio, the one figure of it the answer gives: a
        // quotient of the two medians would be another.
        if (!comparison.Judgement)
            continue;
        const Verdict::Judgement& judgement = *comparison.Judgement;
        // Which routine is over and which under is settled by the judgement, so the labels have to
        // come from here and not from the order of the rows.
        const Verdict::Labels labels = Verdict::RatioLabels(judgement, loops.First.Label, loops.Second.Label);
        if (judgement.Ratio.Value)
            fmt::print(out, "  Ratio {} / {}: {} net of the empty loop, as in the verdict\n", labels.Over, labels.Under,
                       Verdict::RatioText(judgement.Ratio));
        else
            fmt::print(out, "  Ratio {} / {}: none, as in the verdict\n", labels.Over, labels.Under);
    }
}

// One line per comparison: enough to see why its two lines differ, or not.
void PrintCodeSummary(std::FILE* out, const ComparisonResult& comparison)
{
    const Disassembly::RoutinePair& code = comparison.Code;
    const std::string_view name = comparison.Loops.Compared->Name;
    // The same code has one instruction count, so the first routine's serves for both; otherwise
    // each gets its own summary.
    if (code.Same)
        fmt::print(out, "  {}: {} and {} are the same machine code, {} instructions\n", name, code.First.Name,
                   code.Second.Name, code.First.Instructions.size());
    else
        fmt::print(out, "  {}: {} {}; {} {}\n", name, code.First.Name, Disassembly::Summary(code.First),
                   code.Second.Name, Disassembly::Summary(code.Second));
}

void PrintVerdicts(std::FILE* out, const RunModel& run)
{
    const auto [judged, judgements] = Judged(run);
    if (judged.empty())
        return;
    fmt::print(out, "\nMachine code of the routines, from this program (--wordbench_disassemble lists it):\n");
    // NoDisassembly is the reason in words when there is no listing; it takes the place of the
    // summaries, and the verdicts follow either way.
    if (run.NoDisassembly.empty()) {
        for (const ComparisonResult* comparison : judged)
            PrintCodeSummary(out, *comparison);
    } else {
        fmt::print(out, "  not shown: {}\n", run.NoDisassembly);
    }
    fmt::print(out, "\n{}", Verdict::Preamble(judgements));
    if (run.UntilSure)
        fmt::print(out, "{}", Sequential::Preamble(run.UntilSure->Plan, run.UntilSure->Looks, run.UntilSure->Seconds));
    for (const ComparisonResult* comparison : judged)
        fmt::print(out, "{}", comparison->VerdictText);
}

} // namespace

// The stream is borrowed: nothing here closes it, so it has to stay open until Render is done. An
// empty loopTable leaves the last section out.
ConsoleAnswer::ConsoleAnswer(std::FILE* out, std::function<void()> loopTable)
    : Out(out)
    , LoopTable(std::move(loopTable))
{
}

bool ConsoleAnswer::Render(const RunModel& run)
{
    // A run with nothing in it prints nothing and still counts as rendered.
    if (run.Empty())
        return true;
    for (const ComparisonResult& comparison : run.Comparisons)
        fmt::print(Out, "{}\n", Headline(comparison));
    fmt::print(Out, "\n");
    PrintTables(Out, run);
    PrintVerdicts(Out, run);
    if (LoopTable) {
        fmt::print(Out, "\nGoogle Benchmark's table of the loops, one iteration being one whole loop:\n");
        // The callback may write to the same place through another buffer; what is still held in
        // this one would then come out after the table it introduces.
        std::fflush(Out);
        LoopTable();
    }
    return true;
}
