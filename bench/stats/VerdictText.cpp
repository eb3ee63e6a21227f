/*
 * Turns finished judgements into English text; the statistics arrive already decided, and only
 * counting, signs and wording are worked out here. Preamble speaks for a whole run, Headline gives
 * one judgement in a line, and Describe gives it as a block of lines, handing each warning to its
 * own overload. The functions keep no state between calls. Two directions run through the code:
 * Difference is first minus second whatever the verdict, while Ratio is read as slower over faster
 * once a verdict is reached and as first over second otherwise. Signs, interval ends and labels
 * have to be turned round to match.
 */
#include "VerdictText.h"

#include "Defaults.h"
#include "Wording.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <vector>

namespace Verdict {

namespace {

using Wording::Line;
using Wording::Ns;
using Wording::Percent;
using Wording::PValue;

// An end of an interval, the lower or the upper as it is read; an open one
// is not the value itself, but every one just inside it: said so at 0, and
// where the estimate sits on it (marked: the estimate reads as the end
// does).
std::string End(double ns, bool open, bool lower, bool marked = false)
{
    // An open end away from 0 prints as a plain number unless marked, so the words "just over"
    // appear only where the reader could otherwise take the end for an attained value.
    if (!open || (ns != 0 && !marked))
        return Ns(ns);
    // Tested before the general wording so that 0 never goes through Ns. It also catches the -0.0
    // that Describe gets when it multiplies an end at 0 by -1, since -0.0 == 0 holds: no minus
    // sign is printed.
    if (ns == 0)
        return lower ? "just over 0" : "just under 0";
    return (lower ? "just over " : "just under ") + Ns(ns);
}

std::string Label(Loop loop, std::string_view firstLabel, std::string_view secondLabel)
{
    // There is no default, so a compiler that checks switches over enums can point here when a
    // Loop is added; until then such a value would read as the empty loop.
    switch (loop) {
    case Loop::First:
        return std::string(firstLabel);
    case Loop::Second:
        return std::string(secondLabel);
    case Loop::Empty:
        break;
    }
    return "the empty loop";
}

// The ratio's interval, " (low to high)", or why there is none.
std::string RatioRange(const Figure& ratio)
{
    // An open end is not the value itself.
    const auto end = [](double value, bool open, bool lower) {
        // The comparison is exact: an open end that merely rounds to 1 prints as its number, as do
        // open ends at other values.
        if (open && value == 1)
            return Wording::JustInsideOne(lower);
        return Wording::Ratio(value);
    };
    // Both ends are needed for a range. With no reason in Missing either, the result is empty and
    // the ratio stands alone in its sentence.
    if (!ratio.Low || !ratio.High)
        return ratio.Missing.empty() ? std::string() : " (no interval: " + ratio.Missing + ")";
    return " (" + end(*ratio.Low, ratio.LowOpen, true) + " to " + end(*ratio.High, ratio.HighOpen, false) + ")";
}

// Why there is no ratio.
std::string NoRatio(const Judgement& judgement, std::string_view firstLabel, std::string_view secondLabel)
{
    // Both flags name their loop through WithoutNetTime. If both are set this one wins, and
    // Ratio.Missing is used only when neither is.
    if (judgement.NoNetTime)
        return Label(judgement.WithoutNetTime, firstLabel, secondLabel)
               + " takes no measurable time net of the empty loop: no ratio";
    if (judgement.BelowEmptyMedian)
        return "a repetition of " + Label(judgement.WithoutNetTime, firstLabel, secondLabel)
               + " is no slower than the empty loop's median: no ratio of net times";
    return "no ratio: " + judgement.Ratio.Missing;
}

} // namespace

std::string Preamble(std::span<const Judgement> judgements)
{
    // Only judgements with a p-value count as tested: of three judgements, one without a p-value,
    // the text speaks of 2 comparisons.
    std::size_t tested = 0;
    for (const Judgement& judgement : judgements)
        tested += judgement.PValue ? 1u : 0u;
    std::string out = "Verdicts: the two routines' repetitions compared by a rank test (Mann-Whitney U);\n"
                      "differences in ns a call, net of the empty loop, intervals with their signs. The\n"
                      "difference is the shift estimate (the median of the differences between every\n"
                      "repetition of one routine and every repetition of the other), not the medians'.\n";
    // A single comparison has one interval level, 1 - Alpha, so it can be stated here. With
    // several the level differs by step, and Describe prints it for each. With none tested, only
    // the general paragraph is returned.
    if (tested == 1)
        out += fmt::format("The chance that a comparison is called faster when it is not is below {};\n"
                           "its intervals are {} intervals.\n",
                           Percent(RankSum::Alpha), Percent(1 - RankSum::Alpha));
    else if (tested > 1)
        out += fmt::format("The {} comparisons of this run are judged together (Holm's step-down): the\n"
                           "chance that any of them is called faster when it is not is below {}. Each\n"
                           "one's intervals are at the level of its step, so together they cover the\n"
                           "true values less often than each one alone.\n",
                           tested, Percent(RankSum::Alpha));
    return out;
}

std::string RatioText(const Figure& ratio)
{
    // Empty when there is no ratio, without the reason; a caller that wants the reason has to test
    // Ratio.Value itself, as Describe does.
    return ratio.Value ? Wording::Ratio(*ratio.Value) + RatioRange(ratio) : std::string();
}

Labels RatioLabels(const Judgement& judgement, std::string_view firstLabel, std::string_view secondLabel)
{
    // The labels follow the direction of Ratio.Value, numerator first. When the first routine is
    // faster the ratio is second over first, so the labels swap; every other outcome keeps the
    // order given.
    if (judgement.Result == Outcome::FirstFaster)
        return {secondLabel, firstLabel};
    return {firstLabel, secondLabel};
}

std::string_view NoVerdictHeadline(Outcome outcome)
{
    // Meant for the two outcomes without a verdict: anything but InvalidTimings reads as too few
    // repetitions, even a decided outcome.
    return outcome == Outcome::InvalidTimings ? "no verdict, a repetition is not a time"
                                              : "no verdict, too few repetitions";
}

std::string Headline(const Judgement& judgement, std::string_view name, std::string_view firstLabel,
                     std::string_view secondLabel)
{
    std::string line = std::string(name) + ": ";
    // Only the two decided outcomes leave this switch; the others return before a ratio or p-value
    // is looked at.
    switch (judgement.Result) {
    case Outcome::InvalidTimings:
    case Outcome::TooFewRepetitions:
        return line + std::string(NoVerdictHeadline(judgement.Result));
    case Outcome::CannotTell:
        return line + "cannot be told apart";
    case Outcome::FirstFaster:
    case Outcome::SecondFaster:
        break;
    }
    line += std::string(judgement.Result == Outcome::FirstFaster ? firstLabel : secondLabel) + " is faster";
    // The verdict's own ratio, printed as its lines print it.
    if (judgement.Ratio.Value)
        line += ", " + Wording::Ratio(*judgement.Ratio.Value) + std::string(Wording::Times);
    // The p the decision was taken on: over the comparisons judged together.
    if (judgement.AdjustedPValue)
        line += " (" + PValue(*judgement.AdjustedPValue) + ")";
    return line;
}

std::string Describe(const Judgement& judgement, std::string_view name, std::string_view firstLabel,
                     std::string_view secondLabel, bool sameCode)
{
    const auto text = [](std::string_view view) { return std::string(view); };
    std::string out = text(name) + ": ";
    // The two outcomes without a verdict must return first. Everything after them reads
    // Difference.Value, PValue and StepAlpha without a check, so a judgement with any other
    // outcome has to carry all three.
    if (judgement.Result == Outcome::InvalidTimings) {
        out += "no verdict: a repetition of " + Label(judgement.Invalid, firstLabel, secondLabel) + " is not a time\n";
        return out + Line("(" + judgement.NoTest + "; nothing measured it: run again)");
    }
    if (judgement.Result == Outcome::TooFewRepetitions) {
        out += fmt::format("no verdict: too few repetitions ({} + {})\n", judgement.FirstRepetitions,
                           judgement.SecondRepetitions);
        return out
               + Line(fmt::format("({}; run with --benchmark_repetitions={} or more)", judgement.NoTest,
                                  Defaults::Repetitions));
    }

    const bool firstFaster = judgement.Result == Outcome::FirstFaster;
    const Figure& d = judgement.Difference;
    const Figure& r = judgement.Ratio;
    const bool interval = d.Low && d.High;
    // On a coarse clock the interval's ends are its readings: the figure is
    // known to within its step, no closer.
    std::optional<double> step;
    // Should more than one coarse-clock warning be present, the last one's step is used.
    for (const Seen& seen : judgement.Warnings)
        if (seen.What == Warning::CoarseClock)
            step = seen.Step;
    // With a step known, the range passed in is dropped and the step printed in its place.
    const auto within = [&](const std::string& range) {
        return step ? ", to within the clock's step of " + Ns(*step) + " ns" : " (" + range + ")";
    };
    // The estimate on an open end of its interval is not held by it: it
    // reads as that end does, both "just over" it.
    const bool onLow = interval && d.LowOpen && *d.Value == *d.Low;
    const bool onHigh = interval && d.HighOpen && *d.Value == *d.High;
    const auto estimate = [&](double sign) {
        const double value = sign * *d.Value;
        // Negating a value turns its side round. An estimate of -3 on an open high end means just
        // under -3; with sign -1 it becomes 3, and sign < 0 makes it read "just over".
        if (onLow)
            return End(value, true, sign > 0, true);
        if (onHigh)
            return End(value, true, sign < 0, true);
        return Ns(value);
    };

    if (judgement.Result == Outcome::CannotTell) {
        out += text(firstLabel) + " and " + text(secondLabel) + " cannot be told apart on this machine\n";
        out += Line(
            text(firstLabel) + " - " + text(secondLabel) + ": " + estimate(1) + " ns a call"
            + (interval ? within(End(*d.Low, d.LowOpen, true, onLow) + " to " + End(*d.High, d.HighOpen, false, onHigh))
                        : " (no interval: " + d.Missing + ")")
            + ", within the noise");
        if (r.Value)
            out += Line(text(firstLabel) + " / " + text(secondLabel) + " net of the empty loop: " + RatioText(r));
        else
            out += Line(NoRatio(judgement, firstLabel, secondLabel));
    } else {
        const std::string faster = text(firstFaster ? firstLabel : secondLabel);
        const std::string slower = text(firstFaster ? secondLabel : firstLabel);
        out += faster + " is faster\n";
        // Slower minus faster, the way the sentence reads: both ends above 0.
        const double sign = firstFaster ? -1 : 1;
        std::string by = "by " + estimate(sign) + " ns a call";
        // The ends trade places when the first routine is faster: a difference of -3 between -4
        // and -2 reads as 3, from 2 to 4. Each end must keep its own open flag and mark through
        // the swap, or "just over" lands on the wrong number.
        if (interval)
            by += within(End(sign * (firstFaster ? *d.High : *d.Low), firstFaster ? d.HighOpen : d.LowOpen, true,
                             firstFaster ? onHigh : onLow)
                         + " to "
                         + End(sign * (firstFaster ? *d.Low : *d.High), firstFaster ? d.LowOpen : d.HighOpen, false,
                               firstFaster ? onLow : onHigh));
        else
            by += " (no interval: " + d.Missing + ")";
        out += Line(by);
        if (r.Value)
            out += Line(slower + " takes " + Wording::Ratio(*r.Value) + " times as long net of the empty loop"
                        + RatioRange(r));
        else
            out += Line(NoRatio(judgement, firstLabel, secondLabel));
    }
    // Stays first minus second even when the first routine won, so its sign can be opposite to
    // that of the "by" line; the labels in brackets tell the reader which way it goes.
    if (judgement.MedianDifference)
        out += Line("the medians differ by " + Ns(*judgement.MedianDifference) + " ns (" + text(firstLabel) + " - "
                    + text(secondLabel) + ")");
    std::string chance = PValue(*judgement.PValue)
                         + ", the chance of a difference at least this clear if the two took the same time";
    // The unadjusted p comes first and the adjusted one is added only when several comparisons
    // were judged, in which case AdjustedPValue must be set. Headline prints the adjusted p alone,
    // so the two texts can lead with different numbers.
    if (judgement.Comparisons > 1)
        chance += fmt::format(" (adjusted {} over the {} comparisons of this run)", PValue(*judgement.AdjustedPValue),
                              judgement.Comparisons);
    out += Line(chance);
    // The level belongs to this comparison's step: a StepAlpha of 0.01 gives 99 % intervals.
    out += Line(fmt::format("Mann-Whitney U over {} + {} repetitions, {}; {} intervals", judgement.FirstRepetitions,
                            judgement.SecondRepetitions, judgement.Exact ? "exact" : "normal approximation",
                            Percent(1 - *judgement.StepAlpha)));
    for (const Seen& seen : judgement.Warnings)
        out += Line("warning: " + Describe(seen, judgement, firstLabel, secondLabel));
    // Identical machine code changes only this closing remark; the verdict above it stands as
    // judged.
    if (sameCode) {
        out += Line(judgement.Result == Outcome::CannotTell
                        ? "the two routines are the same machine code: the same time is expected"
                        : "but the two routines are the same machine code: the difference is the "
                          "machine's noise, not the code's");
    }
    return out;
}

std::string Describe(const Seen& seen, const Judgement& judgement, std::string_view firstLabel,
                     std::string_view secondLabel)
{
    const std::string where = Label(seen.Where, firstLabel, secondLabel);
    switch (seen.What) {
    case Warning::WideInterval:
        return "a wide interval: a difference anywhere in it fits these repetitions; run again, or with more "
               "repetitions";
    case Warning::MediansApart:
        // MedianDifference is read without a check, so a judgement that carries this warning must
        // have it set.
        return "two speeds: the medians differ by " + Ns(*judgement.MedianDifference)
               + " ns, outside the interval of the shift estimate; the repetitions ran at two speeds";
    case Warning::TwoSpeeds:
        return "two speeds in " + where
               + ": its repetitions jump between two speeds by as much as the difference found";
    case Warning::CoarseClock:
        return "a coarse clock: its readings lie " + Ns(seen.Step)
               + " ns apart, about as far as the interval is wide, so the difference shows only to within that step; "
                 "a finer clock, or longer repetitions (--benchmark_min_time), can show it closer";
    case Warning::Outliers: {
        std::string otherwise;
        // Outcomes without a verdict fall under default too, and read as "cannot be told apart".
        switch (seen.Otherwise) {
        case Outcome::FirstFaster:
            otherwise = std::string(firstLabel) + " faster";
            break;
        case Outcome::SecondFaster:
            otherwise = std::string(secondLabel) + " faster";
            break;
        default:
            otherwise = "cannot be told apart";
            break;
        }
        return fmt::format("outliers in {}: without its {} farthest repetition{} the verdict would be \"{}\"", where,
                           seen.Count, seen.Count == 1 ? "" : "s", otherwise);
    }
    }
    // Reached only by a value outside the cases above, which gives an empty warning text.
    return {};
}

std::string_view Word(Outcome outcome)
{
    // The last outcome breaks out to the final return, so every path yields a word. The views
    // point at string literals and stay valid after the call.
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

std::string_view Word(Warning warning)
{
    switch (warning) {
    case Warning::WideInterval:
        return "wide interval";
    case Warning::MediansApart:
        return "medians apart";
    case Warning::TwoSpeeds:
        return "two speeds";
    case Warning::CoarseClock:
        return "coarse clock";
    case Warning::Outliers:
        break;
    }
    return "outliers";
}

} // namespace Verdict
