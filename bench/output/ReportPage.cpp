/*
 * Writes a finished run as one HTML page: the headlines, each linking to a section of its own,
 * then those sections, then how the run was made. ReportPageText takes its comparisons from
 * Judged, and the helpers count on that: they dereference the judgement and the three loops
 * without asking. All of them append to the same Markup object, so their calls follow the order of
 * the page, and each closes what it opened. Values are tested for being finite before they are
 * placed on the chart, since Decimal throws on others. ReportPage::Render sends the finished text
 * to the output file.
 */
#include "ReportPage.h"

#include "CheckedOutput.h"
#include "Markup.h"
#include "ReportStyle.h"
#include "SequentialText.h"
#include "VerdictText.h"
#include "Wording.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// In the order in which LoopsOf returns the loops; StripChart picks a row's class by its index.
const char* const LoopClasses[] = {"loop-empty", "loop-first", "loop-second"};

// A figure the page can print: none where it is not a number, as the JSON
// has null there.
std::optional<double> Finite(const std::optional<double>& value)
{
    // Infinity is dropped here as well as NaN.
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// Nanoseconds per call, printed, plotted and tabled as the verdict's words
// print them.
std::string Ns(const std::optional<double>& value)
{
    return Finite(value) ? Wording::Ns(*value) : std::string("none");
}

// A linear axis from Low to High, drawn from Left to Right, with ticks at
// the round numbers between them.
struct Axis {
    double Low = 0;
    double High = 1;
    double Left = 0;
    double Right = 1;
    double Step = 1;

    // On an axis from 0 to 50 drawn from 130 to 980, the value 25 lies at 130 + 0.5 * 850 = 555.
    // High has to be above Low, or this divides by zero; RoundAxis sees to it.
    double X(double value) const { return Left + (value - Low) / (High - Low) * (Right - Left); }
};

// Picks 1, 2, 5 or 10 times a power of ten, close to a fifth of the span. A span of 43.2 gives
// rough 8.64, magnitude 1 and so a step of 10; a span of 12 gives 2.4 and a step of 2. The span
// must be above zero, as its logarithm is taken.
double RoundStep(double span)
{
    const double rough = span / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double scaled = rough / magnitude;
    return (scaled < 1.5 ? 1 : scaled < 3 ? 2 : scaled < 7 ? 5 : 10) * magnitude;
}

Axis RoundAxis(double low, double high, double left, double right)
{
    // A range without width is widened to both sides, as neither RoundStep nor X can work with a
    // span of zero: 0 to 0 becomes -0.5 to 0.5, and 40 to 40 becomes 36 to 44.
    if (!(high > low)) {
        const double half = std::max(std::fabs(low) * 0.1, 0.5);
        low -= half;
        high += half;
    }
    Axis axis;
    axis.Step = RoundStep(high - low);
    // Out to round numbers, unless that would leave much of the chart empty
    // (a difference just below zero on an axis of whole nanoseconds).
    const double margin = 0.03 * (high - low);
    // For -0.2 to 43 the step is 10 and the margin 1.296. Round ends would be -10 and 50, so the
    // margin wins on both sides and the axis runs from -1.496 to 44.296. For 0 to 43 the lower end
    // is the round 0.
    axis.Low = std::max(std::floor(low / axis.Step) * axis.Step, low - margin);
    axis.High = std::min(std::ceil(high / axis.Step) * axis.Step, high + margin);
    axis.Left = left;
    axis.Right = right;
    return axis;
}

int TickDecimals(double step)
{
    // Just enough digits to print the step itself: 0.5 has -log10 of about 0.3 and gets one, 0.02
    // has about 1.7 and gets two. The 1e-9 is for steps such as 0.01, where a logarithm a hair
    // above 2 would otherwise be rounded up to 3.
    return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

// A position in the chart's units, to a hundredth: fine enough that a value
// read back from the ticks, which need not lie at the axis's ends, is the
// value drawn.
std::string Px(double value)
{
    return Decimal(value, 2);
}

// The axis and its ticks, each tick with the value it stands for, so that a
// reader (or a test) can tell where any value lies.
void DrawTicks(Markup& page, const Axis& axis, double y, std::string_view name)
{
    page.Open("g", {{"class", "ticks"}, {"data-axis", std::string(name)}});
    page.Empty("line",
               {{"class", "axis"}, {"x1", Px(axis.Left)}, {"x2", Px(axis.Right)}, {"y1", Px(y)}, {"y2", Px(y)}});
    const int decimals = TickDecimals(axis.Step);
    // Ticks are whole multiples of the step, each worked out afresh, so rounding errors do not add
    // up along the axis. From -1.496 to 44.296 with step 10, first is 0 and the last multiple 4,
    // so count is 4 and the loop, which includes its end, draws 0, 10, 20, 30 and 40. The 1e-9
    // keeps a tick that falls exactly on an end when the division comes out slightly off.
    const double first = std::ceil(axis.Low / axis.Step - 1e-9);
    const long count = std::lround(std::floor(axis.High / axis.Step + 1e-9) - first);
    for (long i = 0; i <= count; ++i) {
        const double value = (first + static_cast<double>(i)) * axis.Step;
        const double x = axis.X(value);
        page.Open("g", {{"class", "tick"}, {"data-value", Decimal(value, decimals)}});
        page.Empty("line", {{"x1", Px(x)}, {"x2", Px(x)}, {"y1", Px(y)}, {"y2", Px(y + 6)}});
        page.Element("text", {{"x", Px(x)}, {"y", Px(y + 22)}, {"text-anchor", "middle"}}, Decimal(value, decimals));
        page.Close();
    }
    page.Close();
}

// Where a repetition's point sits across its row: spread a little, always
// the same for the same repetition, so that equal times stay visible.
double Spread(std::size_t index)
{
    // The offsets start again after thirteen, so repetition 13 sits where repetition 0 does. None
    // is further than 12 from the middle, which Band and MedianReach rely on.
    static constexpr double Offsets[] = {0, -8, 8, -4, 4, -12, 12, -2, 2, -10, 10, -6, 6};
    return Offsets[index % std::size(Offsets)];
}

// A comparison's three loops, each with its names and its repetitions.
struct Loop {
    // References into the comparison, so a Loop must not outlive it.
    const LoopNames& Names;
    const LoopRepetitions& Repetitions;
};

// Dereferences all three loops unchecked: only a comparison whose loops all ran may be passed in.
std::vector<Loop> LoopsOf(const ComparisonResult& comparison)
{
    return {{comparison.Loops.Empty, *comparison.Empty},
            {comparison.Loops.First, *comparison.First},
            {comparison.Loops.Second, *comparison.Second}};
}

std::string NameOf(const ComparisonResult& comparison)
{
    return std::string(comparison.Loops.Compared->Name);
}

std::string IdOf(const ComparisonResult& comparison)
{
    return std::string(comparison.Loops.Compared->Id);
}

std::string DifferenceName(const ComparisonResult& comparison)
{
    // The routine named first is the one subtracted from, the order that Describe words as
    // "minus".
    return comparison.Loops.First.Label + " \u2212 " + comparison.Loops.Second.Label;
}

// The difference and its interval, when the verdict has all three.
struct Interval {
    double Estimate = 0;
    double Low = 0;
    double High = 0;
};

// All three numbers or nothing: the chart draws the estimate and both ends together, and leaves
// out the whole row of the difference when one of them cannot be placed.
std::optional<Interval> IntervalOf(const Verdict::Figure& figure)
{
    const auto estimate = Finite(figure.Value);
    const auto low = Finite(figure.Low);
    const auto high = Finite(figure.High);
    if (!estimate || !low || !high)
        return std::nullopt;
    return Interval{*estimate, *low, *high};
}

// The fallback keeps the sentences built around this, such as "none: ", from ending without a
// reason.
std::string WhyNone(const Verdict::Figure& figure)
{
    return figure.Missing.empty() ? std::string("no figure") : figure.Missing;
}

struct Sentences {
    std::string Title;
    std::string Description;
};

// Puts the chart into words for a reader who cannot see it. StripChart uses both strings inside
// the svg, and ComparisonSection prints the description once more as the figure's caption.
Sentences Describe(const ComparisonResult& comparison)
{
    const std::vector<Loop> loops = LoopsOf(comparison);
    Sentences out;
    out.Title = NameOf(comparison)
        + ": every repetition of its three loops, in nanoseconds per call, "
          "and the difference between the two routines";
    out.Description = "On one axis of nanoseconds per call, a point for every repetition of each loop, its median "
                      "marked: ";
    // The three loops are joined by nothing, a comma and " and ", in that order, so that they read
    // as one list.
    for (std::size_t i = 0; i < loops.size(); ++i)
        out.Description +=
            fmt::format("{}{}, {} repetitions, median {}",
                        i == 0                      ? ""
                            : i + 1 == loops.size() ? " and "
                                                    : ", ",
                        loops[i].Names.Label, loops[i].Repetitions.Each.size(), Ns(loops[i].Repetitions.Median));
    const Verdict::Figure& difference = comparison.Judgement->Difference;
    out.Description += fmt::format(". Below them, on the same axis, {} minus {}: ", comparison.Loops.First.Label,
                                   comparison.Loops.Second.Label);
    // An end exactly at zero counts as holding it: 0 to 0.3 holds zero, 0.1 to 0.3 leaves it out.
    if (const auto interval = IntervalOf(difference))
        out.Description += fmt::format("{} ns a call, with an interval from {} to {}, which {}.",
                                       Ns(interval->Estimate), Ns(interval->Low), Ns(interval->High),
                                       interval->Low <= 0 && interval->High >= 0 ? "holds zero" : "leaves zero out");
    else
        out.Description += "none drawn (" + WhyNone(difference) + ").";
    return out;
}

// The chart's own units, which the page scales to its width: wide enough
// that a page's width shows the repetitions apart and its labels at their
// size.
constexpr double Width = 1000;
// The space to the left holds the rows' labels, which end 12 units before the plot. The 20 units
// between PlotRight and Width leave room for a tick's number, which is centred on its tick.
constexpr double PlotLeft = 130;
constexpr double PlotRight = 980;
constexpr double Top = 12;
// Half a band is 24. From a row's middle the points reach 12 + 3.5 = 15.5 and the median's bar 22,
// so neighbouring rows stay apart; a wider spread, radius or reach needs a taller band.
constexpr double Band = 48;
constexpr double PointRadius = 3.5;
// Beyond the points' spread on both sides, so that the bar shows above and
// below even the tightest cluster.
constexpr double MedianReach = 22;

// Works out the axis and the height first, since the svg's viewBox needs them, then draws from top
// to bottom: the loops' rows, the difference if it has an interval, the ticks and a line of
// explanation. The id has to be unique on the page, because the description's own id is made from
// it.
void StripChart(Markup& page, const ComparisonResult& comparison, const std::string& id)
{
    const std::vector<Loop> loops = LoopsOf(comparison);
    const std::optional<Interval> interval = IntervalOf(comparison.Judgement->Difference);
    // One axis for the repetitions and the difference, from zero, so that
    // the empty loop's share of a routine's time shows and the difference
    // reads as the gap between two rows: on one scale, with one zero.
    double lowest = 0;
    double highest = 0;
    // Values that are not finite are left out here as they are left out of the points below; an
    // infinite end would spoil the scale for all the others.
    for (const Loop& loop : loops)
        for (const double each : loop.Repetitions.Each)
            if (std::isfinite(each))
                highest = std::max(highest, each);
    // Repetitions up to 43 with an interval from -0.2 to 0.4 give lowest -0.2 and highest 43. Both
    // started at zero, so zero stays on the axis even when the interval lies wholly on one side of
    // it.
    if (interval) {
        lowest = std::min({lowest, interval->Low, interval->Estimate});
        highest = std::max({highest, interval->High, interval->Estimate});
    }
    const Axis axis = RoundAxis(lowest, highest, PlotLeft, PlotRight);

    // With three loops the rows end at 12 + 3 * 48 = 156. With an interval, its line lies at 200,
    // the axis at 224, and the chart is 280 high; without one, the axis moves up to 162 and the
    // height is 218.
    const double stripsBottom = Top + Band * static_cast<double>(loops.size());
    const double differenceMiddle = stripsBottom + 44;
    const double axisY = interval ? differenceMiddle + 24 : stripsBottom + 6;
    const double height = axisY + 56;
    const Sentences sentences = Describe(comparison);
    const std::string description = id + "-description";
    // Only a viewBox is given, no width or height, so lines and lettering scale together. While
    // this element is open, Markup ends the empty elements inside it with a slash.
    page.Open("svg",
              {{"viewBox", "0 0 " + Px(Width) + " " + Px(height)},
               {"role", "img"},
               {"aria-label", sentences.Title},
               {"aria-describedby", description}});
    page.Element("title", sentences.Title);
    page.Element("desc", {{"id", description}}, sentences.Description);

    for (std::size_t i = 0; i < loops.size(); ++i) {
        const Loop& loop = loops[i];
        // The rows' middles are 36, 84 and 132.
        const double middle = Top + Band * (static_cast<double>(i) + 0.5);
        page.Open("g", {{"class", std::string("strip ") + LoopClasses[i % 3]}, {"data-loop", loop.Names.Label}});
        // The y of a text is its baseline, so 5 units below the middle bring the letters level
        // with the row.
        page.Element("text", {{"x", Px(PlotLeft - 12)}, {"y", Px(middle + 5)}, {"text-anchor", "end"}},
                     loop.Names.Label);
        const std::vector<double>& each = loop.Repetitions.Each;
        // The spread goes by the repetition's own index, so a value skipped for not being finite
        // does not shift the points after it.
        for (std::size_t r = 0; r < each.size(); ++r) {
            if (std::isfinite(each[r]))
                page.Empty("circle", {{"class", "point"},
                                      {"cx", Px(axis.X(each[r]))},
                                      {"cy", Px(middle + Spread(r))},
                                      {"r", Px(PointRadius)},
                                      {"data-value", Ns(each[r])}});
        }
        if (std::isfinite(loop.Repetitions.Median)) {
            // Over the points, in the text's colour on a band of the
            // background's, so that no cluster hides it.
            const double x = axis.X(loop.Repetitions.Median);
            // The halo has to come first: SVG paints later elements over earlier ones.
            for (const char* kind : {"median-halo", "median"})
                page.Empty("line", {{"class", kind},
                                    {"x1", Px(x)},
                                    {"x2", Px(x)},
                                    {"y1", Px(middle - MedianReach)},
                                    {"y2", Px(middle + MedianReach)},
                                    {"data-value", Ns(loop.Repetitions.Median)}});
        }
        page.Close();
    }

    if (interval) {
        // The difference on the same axis: an interval across zero is
        // "cannot be told apart", seen, and its ends are marked so that a
        // narrow one still shows.
        page.Open("g", {{"class", "difference"}});
        page.Element("text", {{"x", Px(PlotLeft)}, {"y", Px(differenceMiddle - 20)}},
                     DifferenceName(comparison) + ": the difference, its interval, and zero dashed");
        // Needs no test of its own, as the axis was made to include zero.
        page.Empty("line", {{"class", "zero"},
                            {"x1", Px(axis.X(0))},
                            {"x2", Px(axis.X(0))},
                            {"y1", Px(differenceMiddle - 14)},
                            {"y2", Px(differenceMiddle + 14)},
                            {"data-value", "0"}});
        page.Empty("line", {{"class", "interval"},
                            {"x1", Px(axis.X(interval->Low))},
                            {"x2", Px(axis.X(interval->High))},
                            {"y1", Px(differenceMiddle)},
                            {"y2", Px(differenceMiddle)},
                            {"data-low", Ns(interval->Low)},
                            {"data-high", Ns(interval->High)}});
        for (const double end : {interval->Low, interval->High})
            page.Empty("line", {{"class", "interval-end"},
                                {"x1", Px(axis.X(end))},
                                {"x2", Px(axis.X(end))},
                                {"y1", Px(differenceMiddle - 8)},
                                {"y2", Px(differenceMiddle + 8)}});
        page.Empty("circle", {{"class", "estimate"},
                              {"cx", Px(axis.X(interval->Estimate))},
                              {"cy", Px(differenceMiddle)},
                              {"r", "4"},
                              {"data-value", Ns(interval->Estimate)}});
        page.Close();
    }
    DrawTicks(page, axis, axisY, "ns");
    page.Element("text", {{"x", Px(PlotRight)}, {"y", Px(axisY + 44)}, {"text-anchor", "end"}},
                 interval ? "ns per call: each repetition a point (gross), its median a bar; below, the difference"
                          : "ns per call, gross: each repetition a point, its median a bar");
    page.Close(); // svg
}

// Gives as text what the chart shows, in two tables: the loops with every repetition, then the
// figures of the verdict. A value that is not there or not finite is printed as "none" by Ns, as
// the deviation of a single repetition is.
void FiguresTable(Markup& page, const ComparisonResult& comparison)
{
    page.Open("table");
    page.Element("caption", "The figures behind the chart, in nanoseconds per call");
    page.Open("thead").Open("tr");
    for (const char* heading : {"Loop", "Calls", "Median", "Std. dev.", "Every repetition"})
        page.Element("th", {{"scope", "col"}}, heading);
    page.Close().Close();
    page.Open("tbody");
    for (const Loop& loop : LoopsOf(comparison)) {
        page.Open("tr");
        page.Element("th", {{"scope", "row"}}, loop.Names.Label);
        page.Open("td").Element("code", loop.Names.Routine).Close();
        page.Element("td", {{"class", "number median"}}, Ns(loop.Repetitions.Median));
        page.Element("td", {{"class", "number"}}, Ns(loop.Repetitions.StdDev));
        std::string each;
        for (const double value : loop.Repetitions.Each)
            each.append(each.empty() ? "" : ", ").append(Ns(value));
        page.Element("td", {{"class", "repetitions"}}, each);
        page.Close();
    }
    page.Close().Close();

    const Verdict::Judgement& judgement = *comparison.Judgement;
    page.Open("table");
    // The intervals' level is one less the step's alpha: an alpha of 0.05 stands for intervals of
    // 95 percent. Without an alpha the caption names no level.
    page.Element("caption", judgement.StepAlpha ? fmt::format("The verdict's figures, with their {} intervals",
                                                              Wording::Percent(1 - *judgement.StepAlpha))
                                                : std::string("The verdict's figures"));
    page.Open("thead").Open("tr");
    for (const char* heading : {"Figure", "Estimate", "Low", "High"})
        page.Element("th", {{"scope", "col"}}, heading);
    page.Close().Close();
    page.Open("tbody");
    // Every row fills the table's four columns, in one of three shapes: no finite value gives one
    // cell across three columns with the reason; a value without both ends gives the value and a
    // cell across two; otherwise there are three numbers. The flag ns chooses between the wording
    // of a time and that of a ratio.
    const auto row = [&](const char* kind, const std::string& name, const Verdict::Figure& figure, bool ns) {
        page.Open("tr", {{"class", kind}});
        page.Element("th", {{"scope", "row"}}, name);
        if (!Finite(figure.Value)) {
            page.Element("td", {{"colspan", "3"}}, "none: " + WhyNone(figure));
            page.Close();
            return;
        }
        const auto number = [&](const char* end, double value) {
            page.Element("td", {{"class", std::string("number ") + end}},
                         ns ? Wording::Ns(value) : Wording::Ratio(value));
        };
        number("estimate", *figure.Value);
        if (Finite(figure.Low) && Finite(figure.High)) {
            number("low", *figure.Low);
            number("high", *figure.High);
        } else {
            page.Element("td", {{"colspan", "2"}, {"class", "no-interval"}},
                         figure.Missing.empty() ? std::string("no interval") : "no interval: " + figure.Missing);
        }
        page.Close();
    };
    row("difference", DifferenceName(comparison) + ", ns per call (the shift estimate)", judgement.Difference, true);
    // The medians' difference beside it: apart from the shift estimate
    // where the repetitions ran at two speeds.
    Verdict::Figure medians;
    medians.Value = judgement.MedianDifference;
    // It has no interval of its own: the test's is the shift estimate's.
    if (!judgement.MedianDifference)
        medians.Missing = "no medians";
    row("medians", "Difference of the medians, ns per call", medians, true);
    // Which routine stands above the line is taken from the judgement, so the row's name does not
    // assume the first over the second.
    const Verdict::Labels ratio = Verdict::RatioLabels(judgement, comparison.Loops.First.Label,
                                                       comparison.Loops.Second.Label);
    row("ratio", fmt::format("{} / {}, net of the empty loop (the ratio)", ratio.Over, ratio.Under), judgement.Ratio,
        false);
    page.Close().Close();
}

// Which instructions of two listings the other has too, in order: the
// longest common subsequence of their texts. Routines are a few dozen
// instructions, so the square table is small.
struct Row {
    // A null side is an empty cell. Same is set only when both sides are there with equal text;
    // their addresses may still differ.
    const Disassembly::Instruction* Left = nullptr;
    const Disassembly::Instruction* Right = nullptr;
    bool Same = false;
};

// The rows point into the two listings, which have to outlive them.
std::vector<Row> SideBySide(const Disassembly::Listing& left, const Disassembly::Listing& right)
{
    const auto& a = left.Instructions;
    const auto& b = right.Instructions;
    // common[i][j] is the length of the longest common subsequence of a from i on and b from j on.
    // The extra last row and column stay 0, for a side that is used up. Filling backwards means
    // that the three neighbours an entry reads are ready before it, and an empty listing simply
    // runs no turn.
    std::vector<std::vector<std::size_t>> common(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            common[i][j] =
                a[i].Text == b[j].Text ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<Row> rows;
    std::vector<const Disassembly::Instruction*> onlyLeft;
    std::vector<const Disassembly::Instruction*> onlyRight;
    // Two instructions waiting on the left and one on the right become two rows, the second with
    // its right cell empty. It runs before a common row is added, so that rows keep the order of
    // the code.
    const auto flush = [&] {
        // The instructions of each side between two common ones, paired
        // off row by row.
        for (std::size_t k = 0; k < std::max(onlyLeft.size(), onlyRight.size()); ++k)
            rows.push_back(
                {k < onlyLeft.size() ? onlyLeft[k] : nullptr, k < onlyRight.size() ? onlyRight[k] : nullptr, false});
        onlyLeft.clear();
        onlyRight.clear();
    };
    std::size_t i = 0;
    std::size_t j = 0;
    // Equal texts are paired at once; otherwise the side is skipped whose loss keeps the longer
    // common rest, the left one on a tie. With A B C against A C D, A pairs; then dropping B
    // leaves 1 in common and dropping C leaves 0, so B waits on the left. C pairs after B has been
    // written alone, and D is written by the last flush.
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i].Text == b[j].Text) {
            flush();
            rows.push_back({&a[i++], &b[j++], true});
        } else if (j == b.size() || (i < a.size() && common[i + 1][j] >= common[i][j + 1])) {
            // With the right side used up, the condition stops before it reads common[i][j + 1],
            // which would lie outside the table; the loop's own test then ensures that the left
            // still has an instruction.
            onlyLeft.push_back(&a[i++]);
        } else {
            onlyRight.push_back(&b[j++]);
        }
    }
    flush();
    return rows;
}

// The cell is written even without an instruction, or the other routine's code would slip into the
// wrong column. Offsets count from the routine's entry: an instruction at 0x401126 of a routine
// entered at 0x401120 is shown as +0x06.
void CodeCell(Markup& page, const Disassembly::Listing& listing, const Disassembly::Instruction* instruction, bool same)
{
    page.Open("td");
    if (instruction != nullptr) {
        if (!same)
            page.Open("mark");
        page.Element("code", fmt::format("+0x{:02x}  {}", instruction->Address - listing.Entry, instruction->Text));
        if (!same)
            page.Close();
    }
    page.Close();
}

// One listing as a table of its own, in a column headed heading, with a
// caption when one is given.
void ListingTable(Markup& page, const Disassembly::Listing& listing, const std::string& tableClass,
                  const std::string& caption, const std::string& heading)
{
    page.Open("table", {{"class", tableClass}});
    if (!caption.empty())
        page.Element("caption", caption);
    // Element has already closed its th, so the two calls of Close end the tr and the thead.
    page.Open("thead").Open("tr").Element("th", {{"scope", "col"}}, heading).Close().Close();
    page.Open("tbody");
    for (const Disassembly::Instruction& instruction : listing.Instructions) {
        page.Open("tr");
        // Passed as the same, so that nothing is marked where there is no other listing to differ
        // from.
        CodeCell(page, listing, &instruction, true);
        page.Close();
    }
    page.Close().Close();
}

bool Calls(const Disassembly::Listing& listing, const std::string& callee)
{
    return std::find(listing.Calls.begin(), listing.Calls.end(), callee) != listing.Calls.end();
}

// The routines of the pair that call callee, "BitSetByLookup" or "A and B".
std::string Callers(const ComparisonResult& comparison, const std::string& callee)
{
    std::string callers;
    for (const Disassembly::Listing* listing : {&comparison.Code.First, &comparison.Code.Second})
        if (Calls(*listing, callee))
            callers += (callers.empty() ? "" : " and ") + listing->Name;
    return callers;
}

// Where a routine's time goes is also in what it calls: the program's own
// functions listed as the routines are, a library's said to be part of the
// caller's time, which bounds what a call of it costs.
void WhatTheyCall(Markup& page, const ComparisonResult& comparison)
{
    const Disassembly::RoutinePair& code = comparison.Code;
    // Keeps each listing together with the names and repetitions of its own routine. Like LoopsOf,
    // it needs a comparison whose loops all ran.
    const struct {
        const Disassembly::Listing& Listing;
        const LoopNames& Names;
        const LoopRepetitions& Repetitions;
    } routines[] = {{code.First, comparison.Loops.First, *comparison.First},
                    {code.Second, comparison.Loops.Second, *comparison.Second}};
    // Shared by both routines: when the second calls the same function it gets its sentence too,
    // but no second table.
    std::vector<std::string> said;
    for (const auto& routine : routines)
        for (const std::string& callee : routine.Listing.Calls) {
            // Medians of 12 ns for the routine and 2 ns for the empty loop give 10 ns net. If
            // either is not a number, so is the difference, and Ns prints "none".
            const std::string net = fmt::format("{}'s {} ns a call net of the empty loop (its median)",
                                                routine.Names.Label,
                                                Ns(routine.Repetitions.Median - comparison.Empty->Median));
            if (std::find(code.LibraryCalls.begin(), code.LibraryCalls.end(), callee) != code.LibraryCalls.end()) {
                page.Element("p", {{"class", "callee library"}},
                             fmt::format("{} calls {}, a library's, not this program's: its code is not shown. What "
                                         "a call of it costs is part of {}, with the {} instructions of {} around it.",
                                         routine.Listing.Name, callee, net, routine.Listing.Instructions.size(),
                                         routine.Listing.Name));
                continue;
            }
            // Not a library's, so the program's own, which the pair lists.
            const Disassembly::Listing& own = *std::find_if(
                code.Callees.begin(), code.Callees.end(),
                [&](const Disassembly::Listing& listing) { return listing.Name == callee; });
            if (!own.Found) {
                page.Element("p", {{"class", "callee"}},
                             fmt::format("{} calls {}, this program's own, not disassembled: {}.", routine.Listing.Name,
                                         callee, own.Problem));
                continue;
            }
            page.Element("p", {{"class", "callee"}},
                         fmt::format("{} calls {}, this program's own: {} ({} bytes), below; its time is part of {}.",
                                     routine.Listing.Name, callee, Disassembly::Summary(own), own.Size, net));
            // Listed once, however many of the pair call it.
            if (std::find(said.begin(), said.end(), callee) != said.end())
                continue;
            said.push_back(callee);
            // As the table appears only once, its caption names every routine of the pair that
            // calls the function.
            ListingTable(page, own, "code callee",
                         fmt::format("{}, which {} calls", callee, Callers(comparison, callee)), callee);
        }
}

// Takes the first case that fits: no machine code in the whole run, a routine that was not
// disassembled, two identical routines, or the two side by side. The first two cases return early,
// because everything after them, WhatTheyCall included, reads both listings.
void MachineCode(Markup& page, const RunModel& run, const ComparisonResult& comparison)
{
    page.Element("h3", "Machine code, as this build made it");
    if (!run.NoDisassembly.empty()) {
        page.Element("p", "Not shown: " + run.NoDisassembly + ".");
        return;
    }
    const Disassembly::RoutinePair& code = comparison.Code;
    for (const Disassembly::Listing* listing : {&code.First, &code.Second})
        if (!listing->Found) {
            page.Element("p", listing->Name + ": not disassembled: " + listing->Problem + ".");
            return;
        }
    if (code.Same) {
        page.Element("p", {{"class", "same"}},
                     fmt::format("{} and {} are the same machine code, {} instructions:", code.First.Name,
                                 code.Second.Name, code.First.Instructions.size()));
        // One listing stands for both routines, under a heading with both names.
        ListingTable(page, code.First, "code", "", code.First.Name + " = " + code.Second.Name);
        WhatTheyCall(page, comparison);
        return;
    }
    page.Element("p",
                 fmt::format("{}: {}; {}: {}. Instructions that the other routine does not have at that place "
                             "are marked.",
                             code.First.Name, Disassembly::Summary(code.First), code.Second.Name,
                             Disassembly::Summary(code.Second)));
    page.Open("table", {{"class", "code"}});
    page.Element("caption", NameOf(comparison) + ": the two routines side by side");
    page.Open("thead").Open("tr");
    page.Element("th", {{"scope", "col"}}, code.First.Name);
    page.Element("th", {{"scope", "col"}}, code.Second.Name);
    page.Close().Close().Open("tbody");
    for (const Row& row : SideBySide(code.First, code.Second)) {
        // The type is named in both branches because a bare braced list cannot be an operand of
        // the conditional operator.
        page.Open("tr", row.Same ? Markup::Attributes{} : Markup::Attributes{{"class", "differs"}});
        CodeCell(page, code.First, row.Left, row.Same);
        CodeCell(page, code.Second, row.Right, row.Same);
        page.Close();
    }
    page.Close().Close();
    WhatTheyCall(page, comparison);
}

// The console's verdict: its headline, then its indented lines.
void VerdictText(Markup& page, const std::string& text)
{
    // Cuts the text at its newlines and takes the indentation off: "A is faster\n  warning:
    // noisy\n" gives "A is faster" and "warning: noisy". The final newline adds no empty line,
    // since start has then reached the size. Where no newline is left, find returns npos, and min
    // makes that the text's end.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        // The test for "warning: " below looks at a line's very start, so the indentation has to
        // go. A line of nothing but spaces has no such position and is kept as an empty one, as
        // substr would throw on npos.
        const std::size_t indent = line.find_first_not_of(' ');
        lines.push_back(indent == std::string::npos ? std::string() : line.substr(indent));
        start = end + 1;
    }
    if (lines.empty())
        return;
    // The headline stands alone as a paragraph; returning when there is nothing else avoids a list
    // without items.
    page.Element("p", {{"class", "answer"}}, lines.front());
    if (lines.size() == 1)
        return;
    page.Open("ul", {{"class", "details"}});
    // A warning stands out: it says the verdict may not hold.
    for (std::size_t i = 1; i < lines.size(); ++i)
        page.Element(
            "li", lines[i].starts_with("warning: ") ? Markup::Attributes{{"class", "warning"}} : Markup::Attributes{},
            lines[i]);
    page.Close();
}

// All ids of the section derive from the comparison's: PowersOfTwo gives section-PowersOfTwo,
// PowersOfTwo-chart-description and PowersOfTwo-caption. The headlines in ReportPageText link to
// the one that starts with "section-", so that prefix must change in both places together.
void ComparisonSection(Markup& page, const RunModel& run, const ComparisonResult& comparison)
{
    const std::string id = IdOf(comparison);
    page.Open("section", {{"aria-labelledby", id}, {"id", "section-" + id}});
    page.Element("h2", {{"id", id}}, NameOf(comparison));
    VerdictText(page, comparison.VerdictText);
    page.Open("figure", {{"aria-labelledby", id + "-caption"}});
    StripChart(page, comparison, id + "-chart");
    page.Element("figcaption", {{"id", id + "-caption"}}, Describe(comparison).Description);
    page.Close();
    FiguresTable(page, comparison);
    MachineCode(page, run, comparison);
    page.Close();
}

// Headings and values in the order the page lists them. The processor and the load have words for
// when they are not known; the other strings are shown as they are, even when empty. Loads of 0.5,
// 0.25 and 0.1 read "0.50 0.25 0.10".
std::vector<std::pair<std::string, std::string>> Made(const RunContext& context)
{
    std::string load;
    for (const double each : context.Load)
        load.append(load.empty() ? "" : " ").append(Decimal(each, 2));
    return {
        {"Version", "wordbench-bench " + context.Version},
        {"Compiler", context.Compiler},
        {"Flags", context.Flags},
        {"Optimiser barriers", context.Barriers},
        {"Processor", context.Cpu.empty() ? std::string("not known") : context.Cpu},
        {"Load average", load.empty() ? std::string("not known on this system") : load + " (1, 5 and 15 minutes)"},
        {"Date", context.Date},
        {"Repetitions", fmt::format("{} of each loop, each at least {} s", context.Repetitions, context.MinTime)},
        {"Command line", context.CommandLine},
    };
}

} // namespace

std::string ReportPageText(const RunModel& run)
{
    // The first holds pointers into run, for the links and sections; the second holds the
    // judgements alone, in the same order, as the preamble takes them.
    const auto [judged, judgements] = Judged(run);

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
    if (judged.empty()) {
        page.Element("p", "No comparison had all three of its loops run: nothing to judge.");
    } else {
        page.Open("ul");
        for (const ComparisonResult* comparison : judged) {
            page.Open("li").Open("a", {{"href", "#section-" + IdOf(*comparison)}});
            // The first Close ends the a and the second the li, the reverse of the order they were
            // opened in.
            page.Text(Headline(*comparison)).Close().Close();
        }
        page.Close();
        page.Element("p", Verdict::Preamble(judgements));
        if (run.UntilSure)
            page.Element("p", Sequential::Preamble(run.UntilSure->Plan, run.UntilSure->Looks, run.UntilSure->Seconds));
    }
    page.Close();
    for (const ComparisonResult* comparison : judged)
        ComparisonSection(page, run, *comparison);
    page.Open("section", {{"aria-labelledby", "made"}});
    page.Element("h2", {{"id", "made"}}, "How this run was made");
    page.Open("dl");
    for (const auto& [heading, value] : Made(run.Context)) {
        page.Element("dt", heading);
        page.Open("dd").Element("code", value).Close();
    }
    // Ends the dl, and the next call the section. The html element is left for Finish, which
    // throws if one of these calls is missing.
    page.Close();
    page.Close();
    page.Close(); // main
    page.Close(); // body
    return page.Finish();
}

ReportPage::ReportPage(OutputFile& out) : Out(out) { }

bool ReportPage::Render(const RunModel& run)
{
    // Nothing ran, as with --benchmark_list_tests: no page.
    if (run.Empty())
        return true;
    // The text is complete before any of it reaches the stream, so an exception while the page is
    // built leaves no half page behind.
    Out.Stream() << ReportPageText(run);
    // Success is known only now: buffered text may fail to reach the disk as late as on closing.
    if (!Out.Close())
        return false;
    // A page is looked for where it went; a user who gave a relative name or
    // a link is told.
    std::fflush(stdout);
    // Standard output was flushed just before, so on a terminal showing both streams this line
    // comes after the answer.
    fmt::print(stderr, "wordbench-bench: the report is in {}\n", Wording::Quoted(Out.Path()));
    return true;
}
