/*
 * Turns the repeated timings of a comparison's empty, first and second loops into a verdict, and
 * the verdict into sentences. JudgeRun makes two passes: Prepare checks each comparison and
 * computes its raw p-value, Holm's adjustment is taken over the p-values of the run, and Conclude
 * then derives interval, outcome and ratio at the level that follows. A comparison without a
 * p-value skips the second pass and keeps its reason in NoTest. Describe dereferences fields that
 * Conclude fills, so it needs a judgement that came out of JudgeRun.
 */
#include "Verdict.h"

#include "Defaults.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Verdict {

namespace {

using RankSum::Alpha;

// The sample standard deviation over the median, not the mean. For 1, 2 and 3 the squares add up
// to 2, the deviation is sqrt(2 / 2) = 1 and the result 1 / 2 = 0.5. Fewer than two values have no
// spread, and a median of 0 gives 0 rather than a division by zero.
std::optional<double> Cv(const Timings& values)
{
    if (values.size() < 2)
        return std::nullopt;
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    double squares = 0;
    for (const double value : values)
        squares += (value - mean) * (value - mean);
    const double stddev = std::sqrt(squares / static_cast<double>(values.size() - 1));
    const double median = RankSum::Median(values);
    return median > 0 ? stddev / median : 0;
}

// printf's formats, written whole however long.
template <typename... Args>
std::string Format(const char* format, const Args&... args)
{
    return fmt::sprintf(format, args...);
}

// Nanoseconds to three places; a value those would show as 0 that is not 0,
// to two significant digits, so that a bound beside 0 is not read as 0.
std::string Ns(double ns)
{
    if (ns == 0)
        return "0.000";
    // From 0.0005 up, three decimals round to at least 0.001; below it they would print 0.000.
    if (std::abs(ns) < 0.0005)
        return Format("%.2g", ns);
    return Format("%.3f", ns);
}

std::string PValue(double p)
{
    // Three decimals would turn 0.0004 into "p = 0.000", which reads as certainty.
    return p < 0.001 ? std::string("p < 0.001") : Format("p = %.3f", p);
}

std::string Percent(double fraction)
{
    // 0.95 becomes "95.0" and then "95 %", while 0.9833 keeps its decimal as "98.3 %".
    std::string text = Format("%.1f", 100 * fraction);
    if (text.ends_with(".0"))
        text.resize(text.size() - 2);
    return text + " %";
}

std::string Line(std::string_view text)
{
    return "  " + std::string(text) + "\n";
}

std::string_view LoopName(Loop loop)
{
    switch (loop) {
    case Loop::First:
        return "the first routine's loop";
    case Loop::Second:
        return "the second routine's loop";
    case Loop::Empty:
        break;
    }
    return "the empty loop";
}

// A repetition that is not a time: not a number, infinite or negative.
std::optional<double> FirstInvalid(const Timings& values)
{
    for (const double value : values)
        if (!std::isfinite(value) || value < 0)
            return value;
    return std::nullopt;
}

// Whether a routine's loop takes measurably longer than the empty loop.
bool MeasurablyAbove(const Timings& loop, const Timings& empty)
{
    // Tested at plain Alpha, whatever level the comparison itself is judged at. The shift is loop
    // minus empty, so a Low above 0 puts the whole interval on the slower side; a loop
    // significantly faster than the empty one fails here too.
    const RankSum::Shift net = RankSum::ShiftOf(loop, empty, Alpha);
    return net.Test.PValue < Alpha && net.Low && *net.Low > 0;
}

// Everything but the test of the two routines against each other.
Judgement Prepare(const LoopTimings& timings)
{
    Judgement judgement;
    judgement.FirstRepetitions = timings.First.size();
    judgement.SecondRepetitions = timings.Second.size();
    // Indexed by the value of Loop, so the order has to match the enumerators: empty, first,
    // second.
    const Timings* loops[] = {&timings.Empty, &timings.First, &timings.Second};
    for (const Loop loop : {Loop::Empty, Loop::First, Loop::Second}) {
        const Timings& values = *loops[static_cast<int>(loop)];
        // Checked before any statistics on these values, since a NaN breaks the ordering that
        // std::sort relies on and would make medians and ranks meaningless.
        if (const std::optional<double> bad = FirstInvalid(values)) {
            judgement.Result = Outcome::InvalidTimings;
            judgement.Invalid = loop;
            judgement.NoTest = "a repetition of " + std::string(LoopName(loop)) + " is not a time ("
                + Format("%g", *bad) + ")";
            judgement.Difference.Missing = judgement.NoTest;
            judgement.Ratio.Missing = judgement.NoTest;
            return judgement;
        }
        const std::optional<double> cv = Cv(values);
        if (cv && (!judgement.LargestCv || *cv > *judgement.LargestCv)) {
            judgement.LargestCv = cv;
            judgement.Noisiest = loop;
        }
    }
    judgement.Noisy = judgement.LargestCv && *judgement.LargestCv > NoisyCv;
    // With 3 + 3 repetitions there are C(6, 3) = 20 orderings, so the exact test cannot go below 2
    // / 20 = 0.1; 4 + 4 can reach 2 / 70, about 0.029, and go on. A routine with no repetitions
    // counts as 1 and stops here as well. Result keeps its initial value and PValue stays empty,
    // which tells JudgeRun to pass the comparison over.
    if (RankSum::SmallestPValue(timings.First.size(), timings.Second.size()) >= Alpha) {
        judgement.NoTest = Format("too few repetitions: %d + %d cannot reach p below %g",
                                  static_cast<int>(timings.First.size()),
                                  static_cast<int>(timings.Second.size()), Alpha);
        judgement.Difference.Missing = judgement.NoTest;
        judgement.Ratio.Missing = judgement.NoTest;
        return judgement;
    }
    judgement.Result = Outcome::CannotTell;
    // Only the test is kept: the level passed in shapes the interval, not the p-value. The
    // interval has to wait for the level that follows from all the p-values of the run.
    const RankSum::UTest test = RankSum::ShiftOf(timings.First, timings.Second, Alpha).Test;
    judgement.PValue = test.PValue;
    judgement.Exact = test.Exact;
    return judgement;
}

// The difference at the comparison's level, and the verdict and ratio that
// follow from it.
void Conclude(Judgement& judgement, const LoopTimings& timings)
{
    const double level = *judgement.Level;
    // The empty loop plays no part in the difference: subtracted from both sides, it would cancel
    // out.
    const RankSum::Shift shift = RankSum::ShiftOf(timings.First, timings.Second, level);
    judgement.Difference.Value = shift.Estimate;
    judgement.Difference.Low = shift.Low;
    judgement.Difference.High = shift.High;
    // ShiftOf sets both ends or neither, so asking for Low is enough.
    if (!shift.Low)
        judgement.Difference.Missing = "too few repetitions for an interval at this level";
    // The interval and the adjusted test agree by construction; the verdict
    // asks both, so that it never claims what its interval does not show.
    const bool found = *judgement.AdjustedPValue < Alpha;
    // The shift is first minus second in time, so an interval wholly below 0 means that the first
    // takes less.
    if (found && shift.High && *shift.High < 0)
        judgement.Result = Outcome::FirstFaster;
    else if (found && shift.Low && *shift.Low > 0)
        judgement.Result = Outcome::SecondFaster;
    else
        judgement.Result = Outcome::CannotTell;

    // The ratio is slower over faster when there is a verdict, and first over second when there is
    // none. Here the empty loop does matter: with loops of 10 and 6 and an empty loop of 2, the
    // net ratio is (10 - 2) / (6 - 2) = 2, not 10 / 6.
    const bool firstFaster = judgement.Result == Outcome::FirstFaster;
    const Timings& over = firstFaster ? timings.Second : timings.First;
    const Timings& under = firstFaster ? timings.First : timings.Second;
    const std::string routine = judgement.Result == Outcome::CannotTell ? "the second" : "the faster";
    // Asked before MeasurablyAbove, because too few repetitions would fail that as well, and the
    // reason given would be a routine that costs nothing instead of a lack of data.
    if (RankSum::SmallestPValue(under.size(), timings.Empty.size()) >= Alpha) {
        judgement.Ratio.Missing = "too few repetitions of the empty loop to tell " + routine + " routine's time from it";
        return;
    }
    // Over a net time that may be 0 a ratio could come out at almost anything, so none is given.
    // NoNetTime lets NoRatio put the routine's own label into the sentence.
    if (!MeasurablyAbove(under, timings.Empty)) {
        judgement.Ratio.Missing = routine + " routine takes no measurable time net of the empty loop";
        judgement.NoNetTime = true;
        return;
    }
    const RankSum::Interval ratio = RankSum::NetRatio(over, under, timings.Empty, level);
    // Still possible here: the rank test looks at all pairwise differences, while NetRatio gives
    // no number when the median of under is not above the empty loop's.
    if (std::isnan(ratio.Estimate)) {
        judgement.Ratio.Missing = "no net time below the ratio";
        return;
    }
    judgement.Ratio.Value = ratio.Estimate;
    if (ratio.Valid) {
        judgement.Ratio.Low = ratio.Low;
        judgement.Ratio.High = ratio.High;
    } else {
        // Value and Missing are both set in this case, so a reader of the ratio has to look at
        // Value first; Missing then explains the absent range only.
        judgement.Ratio.Missing = "the resampled net times below the ratio reach 0: no interval";
    }
}

// Why there is no ratio over the routine labelled below.
std::string NoRatio(const Judgement& judgement, std::string_view below)
{
    if (judgement.NoNetTime)
        return std::string(below) + " takes no measurable time net of the empty loop: no ratio";
    return "no ratio: " + judgement.Ratio.Missing;
}

} // namespace

// Gives one judgement per comparison, in the order received, so that callers can match the two by
// position. Comparisons that could not be tested do not count towards the adjustment of the
// others.
std::vector<Judgement> JudgeRun(std::span<const LoopTimings> comparisons)
{
    std::vector<Judgement> judgements;
    std::vector<double> pValues;
    for (const LoopTimings& timings : comparisons) {
        judgements.push_back(Prepare(timings));
        if (judgements.back().PValue)
            pValues.push_back(*judgements.back().PValue);
    }
    const std::vector<double> adjusted = RankSum::Holm(pValues);
    std::size_t tested = 0;
    for (std::size_t i = 0; i < judgements.size(); ++i) {
        Judgement& judgement = judgements[i];
        judgement.Comparisons = pValues.size();
        if (!judgement.PValue)
            continue;
        const double p = *judgement.PValue;
        // The adjusted values cover the tested comparisons alone and need an index of their own:
        // if the second of three was not tested, the third takes adjusted[1].
        const double q = adjusted[tested++];
        // For example, p-values of 0.01, 0.03 and 0.04 adjust to 0.03, 0.06 and 0.06, which gives
        // levels of about 0.017, 0.025 and 0.033. Only the first p lies below its level, just as
        // only its adjusted value lies below 0.05. A p of 0 also adjusts to 0, and the second
        // branch below keeps it from being a divisor.
        judgement.AdjustedPValue = q;
        // The level at which p stands to Alpha as the adjusted p does: the
        // interval at it leaves out 0 exactly when the adjusted p is below
        // Alpha.
        judgement.Level = q > 0 ? Alpha * p / q : Alpha / static_cast<double>(pValues.size());
        Conclude(judgement, comparisons[i]);
    }
    return judgements;
}

Judgement Judge(const LoopTimings& timings)
{
    // In a run of one the adjustment leaves p as it is, so the level comes out as Alpha.
    return JudgeRun(std::span<const LoopTimings>(&timings, 1)).front();
}

std::string Preamble(std::span<const Judgement> judgements)
{
    // Counts the comparisons that share the error rate; when there are none, neither sentence
    // about it is added.
    std::size_t tested = 0;
    for (const Judgement& judgement : judgements)
        tested += judgement.PValue ? 1u : 0u;
    std::string out = "Verdicts: the two routines' repetitions compared by a rank test (Mann-Whitney U);\n"
                      "differences in ns a call, net of the empty loop, intervals with their signs.\n";
    if (tested == 1)
        out += Format("The chance that a comparison is called faster when it is not is below %s;\n"
                      "its intervals are %s intervals.\n",
                      Percent(Alpha).c_str(), Percent(1 - Alpha).c_str());
    else if (tested > 1)
        out += Format("The %d comparisons of this run are judged together (Holm's step-down): the\n"
                      "chance that any of them is called faster when it is not is below %s, and\n"
                      "each one's intervals are at the level it was judged at.\n",
                      static_cast<int>(tested), Percent(Alpha).c_str());
    return out;
}

std::string Describe(const Judgement& judgement, std::string_view name, std::string_view firstLabel,
                     std::string_view secondLabel, bool sameCode)
{
    const auto text = [](std::string_view view) { return std::string(view); };
    std::string out = text(name) + ": ";
    // In the order of Loop's values, which Invalid and Noisiest index it by.
    const std::string labels[] = {"the empty loop", text(firstLabel), text(secondLabel)};
    if (judgement.Result == Outcome::InvalidTimings) {
        out += "no verdict: a repetition of " + labels[static_cast<int>(judgement.Invalid)]
            + " is not a time\n";
        return out + Line("(" + judgement.NoTest + "; nothing measured it: run again)");
    }
    if (judgement.Result == Outcome::TooFewRepetitions) {
        out += Format("no verdict from %d + %d repetitions, too few for the test to find any "
                      "difference\n",
                      static_cast<int>(judgement.FirstRepetitions), static_cast<int>(judgement.SecondRepetitions));
        return out + Line(Format("(run with --benchmark_repetitions=%d or more)", Defaults::Repetitions));
    }

    // Past the two returns above the comparison was tested, so the difference, both p-values and
    // the level are set and can be dereferenced below.
    const bool firstFaster = judgement.Result == Outcome::FirstFaster;
    const Figure& d = judgement.Difference;
    const Figure& r = judgement.Ratio;
    const bool interval = d.Low && d.High;
    const std::string ratioRange = r.Low && r.High ? Format(" (%.2f to %.2f)", *r.Low, *r.High) : std::string();

    if (judgement.Result == Outcome::CannotTell) {
        out += text(firstLabel) + " and " + text(secondLabel) + " cannot be told apart on this machine\n";
        out += Line(text(firstLabel) + " - " + text(secondLabel) + ": " + Ns(*d.Value) + " ns a call"
                    + (interval ? " (" + Ns(*d.Low) + " to " + Ns(*d.High) + ")" : " (no interval: " + d.Missing + ")")
                    + ", within the noise");
        if (r.Value)
            out += Line(Format("%s / %s net of the empty loop: %.2f%s", text(firstLabel).c_str(),
                               text(secondLabel).c_str(), *r.Value, ratioRange.c_str()));
        else
            out += Line(NoRatio(judgement, secondLabel));
    } else {
        const std::string faster = text(firstFaster ? firstLabel : secondLabel);
        const std::string slower = text(firstFaster ? secondLabel : firstLabel);
        out += faster + " is faster\n";
        // Slower minus faster, the way the sentence reads: both ends above 0.
        const double sign = firstFaster ? -1 : 1;
        // A first routine that is faster has a negative shift, and turning the sign also swaps the
        // ends: -5 with -7 to -3 becomes "by 5.000 ns a call (3.000 to 7.000)". When the second is
        // faster, the figures are printed as they stand. A verdict of faster implies an interval,
        // so both ends exist.
        out += Line("by " + Ns(sign * *d.Value) + " ns a call (" + Ns(sign * (firstFaster ? *d.High : *d.Low))
                    + " to " + Ns(sign * (firstFaster ? *d.Low : *d.High)) + ")");
        if (r.Value)
            out += Line(Format("%s takes %.2f times as long net of the empty loop%s", slower.c_str(), *r.Value,
                               ratioRange.c_str()));
        else
            out += Line(NoRatio(judgement, faster));
    }
    std::string sure = "how sure: " + PValue(*judgement.PValue);
    if (judgement.Comparisons > 1)
        sure += Format(" (adjusted %s over the %d comparisons of this run)",
                       PValue(*judgement.AdjustedPValue).c_str(), static_cast<int>(judgement.Comparisons));
    const std::string test = Format("Mann-Whitney U over %d + %d repetitions",
                                    static_cast<int>(judgement.FirstRepetitions),
                                    static_cast<int>(judgement.SecondRepetitions));
    // The confidence is what the level leaves: a level of 0.0167 reads as "98.3 % intervals", one
    // of 0.05 as "95 % intervals".
    std::string spread = Percent(1 - *judgement.Level) + " intervals";
    if (judgement.Comparisons > 1) {
        out += Line(sure);
        spread = test + "; " + spread;
    } else {
        out += Line(sure + ", " + test);
    }
    if (judgement.LargestCv)
        spread += Format("; spread (cv) up to %.1f %% (%s)", 100 * *judgement.LargestCv,
                         labels[static_cast<int>(judgement.Noisiest)].c_str());
    out += Line(spread);
    if (judgement.Noisy)
        out += Line("the spread is large: the machine was busy; run again before trusting this");
    // Identical machine code changes the wording, not the outcome: a difference that was found is
    // still reported above, and this line tells the reader not to put it down to the code.
    if (sameCode) {
        out += Line(judgement.Result == Outcome::CannotTell
                        ? "the two routines are the same machine code: the same time is expected"
                        : "but the two routines are the same machine code: the difference is the "
                          "machine's noise, not the code's");
    }
    return out;
}

std::string_view Word(Outcome outcome)
{
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out an Outcome added later without a word of its own.
    switch (outcome) {
    case Outcome::FirstFaster:
        return "first";
    case Outcome::SecondFaster:
        return "second";
    case Outcome::CannotTell:
        return "indistinguishable";
    case Outcome::InvalidTimings:
        return "invalid timings";
    case Outcome::TooFewRepetitions:
        break;
    }
    return "too few repetitions";
}

} // namespace Verdict
