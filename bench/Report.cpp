/*
 * Turns the JSON figures of a run and its disassembled routines into the text of one HTML page.
 * ReportPage writes the head, the list of verdicts and the closing details, and in between has
 * ComparisonSection write a comparison's verdict, chart, tables and machine code. The functions
 * share one Markup by reference whose open elements nest, so a function has to close what it
 * opened before it returns, or what follows lands inside the wrong element. Figures from the JSON
 * pass through NumberOf before they are drawn or printed, so a null leaves a gap or the word none,
 * not a broken coordinate.
 */
#include "Report.h"

#include "Markup.h"
#include "ReportStyle.h"
#include "RoutineCode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

// Nanoseconds per call are printed, plotted and tabled to the console's
// precision.
constexpr int NsDecimals = 3;

// Indexed by a loop's place in the JSON list, so the order here has to be that of the loops there:
// empty, first, second.
const char* const LoopClasses[] = {"loop-empty", "loop-first", "loop-second"};

// Reads a figure that may be absent. JSON has no NaN or infinity and the library writes them as
// null; that null, and a non-finite double still held in memory, both come back as nullopt.
std::optional<double> NumberOf(const Json& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double number = value.get<double>();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// A missing figure becomes the word none, so that a sentence or a table cell built from it still
// reads.
std::string Ns(const std::optional<double>& value)
{
    return value ? Decimal(*value, NsDecimals) : std::string("none");
}

// A linear axis from Low to High, drawn from Left to Right, with ticks at
// round numbers.
struct Axis {
    // Low and High have to differ, since X divides by their distance; RoundAxis widens an empty
    // range for that reason.
    double Low = 0;
    double High = 1;
    double Left = 0;
    double Right = 1;
    double Step = 1;

    // With Low 0, High 12, Left 150 and Right 700, the value 3 lies at 150 + 3 / 12 * 550 = 287.5.
    // A value outside Low to High is not clamped and lands outside the plot.
    double X(double value) const { return Left + (value - Low) / (High - Low) * (Right - Left); }
};

// Picks 1, 2, 5 or 10 times a power of ten, near a fifth of span. For 10.2, rough is 2.04,
// magnitude 1 and scaled 2.04, so the step is 2; for 4 they are 0.8, 0.1 and 8, so the step is 10
// * 0.1 = 1. span has to be above zero, as the logarithm of zero is minus infinity.
double RoundStep(double span)
{
    const double rough = span / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double scaled = rough / magnitude;
    return (scaled < 1.5 ? 1 : scaled < 3 ? 2 : scaled < 7 ? 5 : 10) * magnitude;
}

// Rounds both ends outwards to whole steps, so that the first and the last tick fall on the ends
// of the axis. 0 to 10.2 gives a step of 2 and an axis from 0 to 12.
Axis RoundAxis(double low, double high, double left, double right)
{
    // An empty range has no step. 0 to 0 is widened to -0.5 to 0.5, which a step of 0.2 rounds to
    // -0.6 to 0.6; 40 to 40 is widened to 36 to 44.
    if (!(high > low)) {
        const double half = std::max(std::fabs(low) * 0.1, 0.5);
        low -= half;
        high += half;
    }
    Axis axis;
    axis.Step = RoundStep(high - low);
    axis.Low = std::floor(low / axis.Step) * axis.Step;
    axis.High = std::ceil(high / axis.Step) * axis.Step;
    axis.Left = left;
    axis.Right = right;
    return axis;
}

// Enough decimals to tell neighbouring ticks apart: for a step of 0.5, -log10 is about 0.3 and
// rounds up to 1; for 0.02 it is about 1.7 and gives 2. The 1e-9 absorbs rounding error: a step of
// 0.01 whose logarithm came out a hair above 2 would otherwise get 3.
int TickDecimals(double step)
{
    return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

std::string Px(double value)
{
    return Decimal(value, 1);
}

// The axis and its ticks, each tick with the value it stands for, so that a
// reader (or a test) can tell where any value lies.
void DrawTicks(Markup& page, const Axis& axis, double y, std::string_view name)
{
    page.Open("g", {{"class", "ticks"}, {"data-axis", std::string(name)}});
    page.Empty("line", {{"class", "axis"}, {"x1", Px(axis.Left)}, {"x2", Px(axis.Right)}, {"y1", Px(y)},
                        {"y2", Px(y)}});
    const int decimals = TickDecimals(axis.Step);
    // Rounded, not truncated: from -0.1 to 0.7 by 0.1 the quotient may come out just below 8, and
    // the last tick would be lost. The loop includes count, so 8 steps make 9 ticks.
    const long count = std::lround((axis.High - axis.Low) / axis.Step);
    for (long i = 0; i <= count; ++i) {
        // Worked out from Low each time, so that rounding errors do not add up along the axis.
        const double value = axis.Low + static_cast<double>(i) * axis.Step;
        const double x = axis.X(value);
        page.Open("g", {{"class", "tick"}, {"data-value", Decimal(value, decimals)}});
        page.Empty("line", {{"x1", Px(x)}, {"x2", Px(x)}, {"y1", Px(y)}, {"y2", Px(y + 5)}});
        page.Element("text", {{"x", Px(x)}, {"y", Px(y + 17)}, {"text-anchor", "middle"}}, Decimal(value, decimals));
        page.Close();
    }
    page.Close();
}

// Where a repetition's point sits across its row: spread a little, always
// the same for the same repetition, so that equal times stay visible.
double Spread(std::size_t index)
{
    // The offsets reach 9 either way; with its radius of 3.5 a point stays within 12.5 of the
    // middle, inside a strip 36 high. The twelfth repetition starts again at 0.
    static constexpr double Offsets[] = {0, -6, 6, -3, 3, -9, 9, -1.5, 1.5, -7.5, 7.5};
    return Offsets[index % std::size(Offsets)];
}

// The chart in words: Title labels the svg, and Description serves both as its desc and as the
// figure's caption.
struct Sentences {
    std::string Title;
    std::string Description;
};

// Reads the loops by position, so loops[1] and loops[2] have to be the first and the second
// routine. The library's const operator[] does not check for a missing key: the keys read with it
// have to exist, holding null where there is no figure.
Sentences Describe(const Json& comparison)
{
    const Json& loops = comparison["loops"];
    const Json& difference = comparison["verdict"]["difference"];
    Sentences out;
    out.Title = std::string(comparison["name"]) + ": every repetition of its three loops, in nanoseconds per call, "
        "and the difference between the two routines";
    out.Description = "On one axis of nanoseconds per call, a point for every repetition of each loop, its median "
                      "marked: ";
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const Json& loop = loops[i];
        // Three loops are joined as A, B and C: nothing before the first, "and" before the last, a
        // comma before the one between.
        out.Description += (i == 0 ? "" : i + 1 == loops.size() ? " and " : ", ") + std::string(loop["label"])
            + ", " + std::to_string(loop["repetitions"].size()) + " repetitions, median "
            + Ns(NumberOf(loop["median"]));
    }
    out.Description += ". On a second axis, " + std::string(loops[1]["label"]) + " minus "
        + std::string(loops[2]["label"]) + ": ";
    const auto estimate = NumberOf(difference["estimate"]);
    const auto low = NumberOf(difference["low"]);
    const auto high = NumberOf(difference["high"]);
    // Described under the same condition as StripChart draws it: the estimate and both ends are
    // numbers. An end at exactly zero counts as holding zero, so 0 to 0.2 holds it and 0.1 to 0.2
    // leaves it out.
    if (estimate && low && high)
        out.Description += Ns(estimate) + " ns a call, with an interval from " + Ns(low) + " to " + Ns(high)
            + (*low <= 0 && *high >= 0 ? ", which holds zero." : ", which leaves zero out.");
    else
        out.Description += "none drawn (" + difference.value("missing", std::string("no figure")) + ").";
    return out;
}

// In viewBox units. The space left of PlotLeft takes the strips' labels, and a loop's strip is
// Band high.
constexpr double Width = 720;
constexpr double PlotLeft = 150;
constexpr double PlotRight = 700;
constexpr double Band = 36;

// Draws downwards: a strip per loop, the axis they share, then the difference on its own axis if
// it has an interval. id has to be unique on the page, since the svg refers to its description by
// it.
void StripChart(Markup& page, const Json& comparison, std::string_view id)
{
    const Json& loops = comparison["loops"];
    // Stays 0 if no repetition is a number, and RoundAxis then still gives an axis that can be
    // drawn. Otherwise the axis reaches at least 2 % past it: a highest of 10 asks for 10.2 and
    // gets 12.
    double highest = 0;
    for (const Json& loop : loops)
        for (const Json& each : loop["repetitions"])
            if (const auto value = NumberOf(each))
                highest = std::max(highest, *value);
    // From zero, so that the empty loop's share of a routine's time shows.
    const Axis axis = RoundAxis(0, highest * 1.02, PlotLeft, PlotRight);

    const Json& difference = comparison["verdict"]["difference"];
    const auto estimate = NumberOf(difference["estimate"]);
    const auto low = NumberOf(difference["low"]);
    const auto high = NumberOf(difference["high"]);
    const bool interval = estimate && low && high;

    const double stripsBottom = 12 + Band * static_cast<double>(loops.size());
    // With three loops the strips end at 12 + 3 * 36 = 120. The next 34 hold the ticks and their
    // caption; the 92 after that hold the difference, whose tick labels stand at 221 of 246.
    // Moving anything below means changing these sums too.
    const double height = stripsBottom + 34 + (interval ? 92 : 0);
    const Sentences sentences = Describe(comparison);
    const std::string description = std::string(id) + "-description";
    page.Open("svg", {{"xmlns", "http://www.w3.org/2000/svg"}, {"viewBox", "0 0 " + Px(Width) + " " + Px(height)},
                      {"role", "img"}, {"aria-label", sentences.Title}, {"aria-describedby", description}});
    page.Element("title", sentences.Title);
    page.Element("desc", {{"id", description}}, sentences.Description);

    for (std::size_t i = 0; i < loops.size(); ++i) {
        const Json& loop = loops[i];
        // The centre of strip i: 30, 66 and 102 for three loops.
        const double middle = 12 + Band * (static_cast<double>(i) + 0.5);
        page.Open("g", {{"class", std::string("strip ") + LoopClasses[i % 3]}, {"data-loop", std::string(loop["label"])}});
        page.Element("text", {{"x", Px(PlotLeft - 10)}, {"y", Px(middle + 4)}, {"text-anchor", "end"}},
                     std::string(loop["label"]));
        const Json& repetitions = loop["repetitions"];
        // r also counts repetitions that are not numbers, so a point keeps its offset when one
        // before it is missing.
        for (std::size_t r = 0; r < repetitions.size(); ++r) {
            if (const auto value = NumberOf(repetitions[r]))
                page.Empty("circle", {{"class", "point"}, {"cx", Px(axis.X(*value))}, {"cy", Px(middle + Spread(r))},
                                      {"r", "3.5"}, {"data-value", Ns(value)}});
        }
        // Comes after the points because SVG paints later elements on top.
        if (const auto median = NumberOf(loop["median"])) {
            const double x = axis.X(*median);
            page.Empty("line", {{"class", "median"}, {"x1", Px(x)}, {"x2", Px(x)}, {"y1", Px(middle - 14)},
                                {"y2", Px(middle + 14)}, {"data-value", Ns(median)}});
        }
        page.Close();
    }
    DrawTicks(page, axis, stripsBottom, "strips");
    page.Element("text", {{"x", Px(PlotRight)}, {"y", Px(stripsBottom + 31)}, {"text-anchor", "end"}},
                 "ns per call, gross (each repetition a point, the median a bar)");

    if (interval) {
        // The difference on an axis of its own, zero always on it: an
        // interval across zero is "cannot be told apart", seen.
        const double top = stripsBottom + 58;
        // Zero is put into the range even where the interval leaves it out. For 0.4, 0.5 and 0.6
        // the range is 0 to 0.6 and pad is 0.048, so the axis runs from -0.1 to 0.7 in steps of
        // 0.1.
        const double spanLow = std::min({*low, *estimate, 0.0});
        const double spanHigh = std::max({*high, *estimate, 0.0});
        // If all three figures are zero this is 0 as well, and RoundAxis widens the empty range
        // itself.
        const double pad = (spanHigh - spanLow) * 0.08;
        const Axis small = RoundAxis(spanLow - pad, spanHigh + pad, PlotLeft, PlotRight);
        const double middle = top + 10;
        page.Open("g", {{"class", "difference"}});
        page.Element("text", {{"x", Px(PlotLeft)}, {"y", Px(top - 8)}},
                     std::string(loops[1]["label"]) + " \u2212 " + std::string(loops[2]["label"])
                         + ", ns per call: the estimate, its interval, and zero dashed");
        page.Empty("line", {{"class", "zero"}, {"x1", Px(small.X(0))}, {"x2", Px(small.X(0))}, {"y1", Px(middle - 14)},
                            {"y2", Px(middle + 14)}, {"data-value", "0"}});
        page.Empty("line", {{"class", "interval"}, {"x1", Px(small.X(*low))}, {"x2", Px(small.X(*high))},
                            {"y1", Px(middle)}, {"y2", Px(middle)}, {"data-low", Ns(low)}, {"data-high", Ns(high)}});
        // Painted after both lines, so that the dot covers them where they meet.
        page.Empty("circle", {{"class", "estimate"}, {"cx", Px(small.X(*estimate))}, {"cy", Px(middle)}, {"r", "4.5"},
                              {"data-value", Ns(estimate)}});
        page.Close();
        DrawTicks(page, small, middle + 16, "difference");
    }
    page.Close(); // svg
}

// Writes one table of the loops and one of the verdict's figures. A repetition that is not a
// number is listed as none, not dropped, so the list keeps its count and order.
void FiguresTable(Markup& page, const Json& comparison)
{
    page.Open("table");
    page.Element("caption", "The figures behind the chart, in nanoseconds per call");
    page.Open("thead").Open("tr");
    for (const char* heading : {"Loop", "Calls", "Median", "Std. dev.", "Every repetition"})
        page.Element("th", {{"scope", "col"}}, heading);
    // Close ends the innermost open element and returns the page: here first the tr, then the
    // thead.
    page.Close().Close();
    page.Open("tbody");
    for (const Json& loop : comparison["loops"]) {
        page.Open("tr");
        page.Element("th", {{"scope", "row"}}, std::string(loop["label"]));
        // The column headed Calls holds the routine the loop calls, not a number of calls.
        page.Open("td").Element("code", std::string(loop["routine"])).Close();
        page.Element("td", {{"class", "number median"}}, Ns(NumberOf(loop["median"])));
        page.Element("td", {{"class", "number"}}, Ns(NumberOf(loop["stddev"])));
        std::string each;
        for (const Json& value : loop["repetitions"])
            each += (each.empty() ? "" : ", ") + Ns(NumberOf(value));
        page.Element("td", {{"class", "repetitions"}}, each);
        page.Close();
    }
    page.Close().Close();

    const Json& verdict = comparison["verdict"];
    const std::string first = comparison["loops"][1]["label"];
    const std::string second = comparison["loops"][2]["label"];
    page.Open("table");
    page.Element("caption", "The verdict's figures, with their intervals");
    page.Open("thead").Open("tr");
    for (const char* heading : {"Figure", "Estimate", "Low", "High"})
        page.Element("th", {{"scope", "col"}}, heading);
    page.Close().Close();
    page.Open("tbody");
    // Without an estimate, one cell spans the three number columns and gives the reason. With one,
    // both ends are still tested by themselves, as either may be null. ns picks the row's class
    // and its decimals: three for nanoseconds, two for the ratio.
    const auto row = [&](const std::string& name, const Json& figure, bool ns) {
        page.Open("tr", {{"class", ns ? "difference" : "ratio"}});
        page.Element("th", {{"scope", "row"}}, name);
        const auto estimate = NumberOf(figure["estimate"]);
        if (!estimate) {
            page.Element("td", {{"colspan", "3"}}, "none: " + figure.value("missing", std::string("no figure")));
        } else {
            for (const char* end : {"estimate", "low", "high"}) {
                const auto value = NumberOf(figure[end]);
                page.Element("td", {{"class", std::string("number ") + end}},
                             value ? Decimal(*value, ns ? NsDecimals : 2) : std::string("none"));
            }
        }
        page.Close();
    };
    row(first + " \u2212 " + second + ", ns per call", verdict["difference"], true);
    row("Ratio of the net times", verdict["ratio"], false);
    page.Close().Close();
}

// Which instructions of two listings the other has too, in order: the
// longest common subsequence of their texts. Routines are a few dozen
// instructions, so the square table is small.
struct Row {
    // Null where this side has nothing to set beside the other's instruction. Both pointers lead
    // into the listings, which have to outlive the rows.
    const RoutineCode::Instruction* Left = nullptr;
    const RoutineCode::Instruction* Right = nullptr;
    bool Same = false;
};

// Walks both listings from the front, guided by the table, and holds back unmatched instructions
// until the next common one. push, mov, ret against push, add, ret gives the rows push | push, mov
// | add and ret | ret, the middle one not Same.
std::vector<Row> SideBySide(const RoutineCode::Listing& left, const RoutineCode::Listing& right)
{
    const auto& a = left.Instructions;
    const auto& b = right.Instructions;
    // common[i][j] is the length of the longest common subsequence of a from i on and b from j on.
    // The extra row and column of zeros stand for a side that is used up; the table is filled from
    // the back because an entry needs those after it.
    std::vector<std::vector<std::size_t>> common(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            common[i][j] = a[i].Text == b[j].Text ? common[i + 1][j + 1] + 1
                                                  : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<Row> rows;
    std::vector<const RoutineCode::Instruction*> onlyLeft;
    std::vector<const RoutineCode::Instruction*> onlyRight;
    // Where the runs differ in length the shorter side is null: two on the left against one on the
    // right make two rows, the second without a right side.
    const auto flush = [&] {
        // The instructions of each side between two common ones, paired
        // off row by row.
        for (std::size_t k = 0; k < std::max(onlyLeft.size(), onlyRight.size()); ++k)
            rows.push_back({k < onlyLeft.size() ? onlyLeft[k] : nullptr, k < onlyRight.size() ? onlyRight[k] : nullptr,
                            false});
        onlyLeft.clear();
        onlyRight.clear();
    };
    std::size_t i = 0;
    std::size_t j = 0;
    // A side that is used up is recognised before the table is read, which keeps common[i + 1] and
    // common[i][j + 1] in range. On a tie the left side advances first.
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i].Text == b[j].Text) {
            // Has to come before the common row, or the differing instructions that precede it
            // would be listed below it.
            flush();
            rows.push_back({&a[i++], &b[j++], true});
        } else if (j == b.size() || (i < a.size() && common[i + 1][j] >= common[i][j + 1])) {
            onlyLeft.push_back(&a[i++]);
        } else {
            onlyRight.push_back(&b[j++]);
        }
    }
    // Puts out what differs after the last common instruction, or the whole of both listings if
    // they share none.
    flush();
    return rows;
}

// Writes the offset from the routine's entry with at least two hex digits: 5 bytes in is +0x05.
// The sign and 0x, up to 16 digits, two spaces and the terminator take 22 characters, so they fit
// the buffer of 24.
std::string InstructionText(const RoutineCode::Listing& listing, const RoutineCode::Instruction& instruction)
{
    char offset[24];
    std::snprintf(offset, sizeof offset, "+0x%02llx  ",
                  static_cast<unsigned long long>(instruction.Address - listing.Entry));
    return offset + instruction.Text;
}

// A null instruction still gets an empty cell, so that the other side's code stays in its own
// column.
void CodeCell(Markup& page, const RoutineCode::Listing& listing, const RoutineCode::Instruction* instruction, bool same)
{
    page.Open("td");
    if (instruction != nullptr) {
        if (!same)
            page.Open("mark");
        page.Element("code", InstructionText(listing, *instruction));
        if (!same)
            page.Close();
    }
    page.Close();
}

// Goes from the least it can show to the most: a note that there is no disassembly, a note on a
// routine that was not found, one column for identical code, and last the two side by side. The
// early returns come where the elements opened here are closed again.
void MachineCode(Markup& page, const Json& comparison, const Judged& outcome)
{
    page.Element("h3", "Machine code, as this build made it");
    if (!RoutineCode::Available()) {
        page.Element("p", "Not shown: " + std::string(RoutineCode::Missing()) + ".");
        return;
    }
    const Code& code = outcome.MachineCode;
    // One listing that was not found is enough to show neither, and the first such problem is the
    // one reported.
    for (const RoutineCode::Listing* listing : {&code.First, &code.Second})
        if (!listing->Found) {
            page.Element("p", listing->Name + ": not disassembled: " + listing->Problem + ".");
            return;
        }
    if (code.Same) {
        page.Element("p", {{"class", "same"}},
                      code.First.Name + " and " + code.Second.Name + " are the same machine code, "
                          + std::to_string(code.First.Instructions.size()) + " instructions:");
        page.Open("table", {{"class", "code"}});
        page.Open("thead").Open("tr").Element("th", {{"scope", "col"}}, code.First.Name + " = " + code.Second.Name);
        page.Close().Close().Open("tbody");
        // The first listing stands for both; true keeps its cells unmarked.
        for (const RoutineCode::Instruction& instruction : code.First.Instructions) {
            page.Open("tr");
            CodeCell(page, code.First, &instruction, true);
            page.Close();
        }
        page.Close().Close();
        return;
    }
    page.Element("p", code.First.Name + ": " + RoutineCode::Summary(code.First) + "; " + code.Second.Name + ": "
                          + RoutineCode::Summary(code.Second) + ". Instructions that the other routine does not "
                          "have at that place are marked.");
    page.Open("table", {{"class", "code"}});
    page.Element("caption", std::string(comparison["name"]) + ": the two routines side by side");
    page.Open("thead").Open("tr");
    page.Element("th", {{"scope", "col"}}, code.First.Name);
    page.Element("th", {{"scope", "col"}}, code.Second.Name);
    page.Close().Close().Open("tbody");
    for (const Row& row : SideBySide(code.First, code.Second)) {
        // The class covers the whole row, while CodeCell marks the cells that hold an instruction.
        page.Open("tr", row.Same ? Markup::Attributes{} : Markup::Attributes{{"class", "differs"}});
        CodeCell(page, code.First, row.Left, row.Same);
        CodeCell(page, code.Second, row.Right, row.Same);
        page.Close();
    }
    page.Close().Close();
}

// The console's verdict: its headline, then its indented lines.
void Verdict(Markup& page, const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // At the last line find returns npos, which min turns into the end of the text; start then
        // passes the end and the loop stops. A final newline therefore adds no empty line.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        const std::size_t indent = line.find_first_not_of(' ');
        // A line of nothing but spaces becomes an empty string; its npos must not reach substr,
        // which would throw.
        lines.push_back(indent == std::string::npos ? std::string() : line.substr(indent));
        start = end + 1;
    }
    if (lines.empty())
        return;
    page.Element("p", {{"class", "answer"}}, lines.front());
    if (lines.size() == 1)
        return;
    page.Open("ul", {{"class", "details"}});
    for (std::size_t i = 1; i < lines.size(); ++i)
        page.Element("li", lines[i]);
    page.Close();
}

// The ids in here are built from the comparison's own. They have to differ between comparisons,
// and from "verdicts" and "made", which ReportPage uses for its own headings; the links in its
// list rely on the "section-" form.
void ComparisonSection(Markup& page, const Json& comparison, const Judged& outcome)
{
    const std::string id = comparison["id"];
    page.Open("section", {{"aria-labelledby", id}, {"id", "section-" + id}});
    page.Element("h2", {{"id", id}}, std::string(comparison["name"]));
    Verdict(page, comparison["verdict"].value("text", std::string()));
    page.Open("figure", {{"aria-labelledby", id + "-caption"}});
    StripChart(page, comparison, id + "-chart");
    page.Element("figcaption", {{"id", id + "-caption"}}, Describe(comparison).Description);
    page.Close();
    FiguresTable(page, comparison);
    MachineCode(page, comparison, outcome);
    page.Close();
}

} // namespace

// Comparisons and outcomes are matched by position alone, so outcomes[i] has to belong to
// comparisons[i]. The sections stop at the shorter of the two, while the list of verdicts runs
// over all comparisons.
std::string ReportPage(const Json& figures, const std::vector<Judged>& outcomes, const ReportContext& context)
{
    Markup page("en");
    page.Open("head");
    page.Empty("meta", {{"charset", "utf-8"}});
    page.Empty("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1"}});
    page.Empty("meta", {{"name", "color-scheme"}, {"content", "light dark"}});
    page.Element("title", "wordbench-bench: which routine is faster");
    page.StyleSheet(ReportStyle());
    page.Close();
    page.Open("body");
    page.Open("header");
    page.Element("h1", "Which routine is faster");
    page.Element("p", {{"class", "muted"}},
                 "wordbench-bench: the window's comparisons in nanoseconds per call, every repetition of every "
                 "loop, the verdicts and the machine code of the build that ran.");
    page.Close();
    page.Open("main");
    page.Open("section", {{"aria-labelledby", "verdicts"}});
    page.Element("h2", {{"id", "verdicts"}}, "Verdicts");
    const Json& comparisons = figures["comparisons"];
    if (comparisons.empty())
        page.Element("p", "No comparison had all three of its loops run: nothing to judge.");
    else
        page.Element("p", context.Preamble);
    page.Open("ul");
    for (const Json& comparison : comparisons) {
        const std::string text = comparison["verdict"].value("text", std::string());
        page.Open("li").Open("a", {{"href", "#section-" + std::string(comparison["id"])}});
        // The headline alone: up to the first newline, or the whole text if it has none.
        page.Text(text.substr(0, text.find('\n'))).Close().Close();
    }
    page.Close();
    page.Close();
    for (std::size_t i = 0; i < comparisons.size() && i < outcomes.size(); ++i)
        ComparisonSection(page, comparisons[i], outcomes[i]);
    page.Open("section", {{"aria-labelledby", "made"}});
    page.Element("h2", {{"id", "made"}}, "How this run was made");
    page.Open("dl");
    for (const auto& [heading, value] : context.Made) {
        page.Element("dt", heading);
        page.Open("dd").Element("code", value).Close();
    }
    page.Close();
    page.Close();
    page.Close(); // main
    page.Close(); // body
    return page.Finish();
}
