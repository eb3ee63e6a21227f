/*
 * Turns the state of a run that is judged at several looks into English, and computes no
 * statistics of its own. One text introduces the whole run; for each comparison the standing's
 * outcome then picks a one-line answer and, separately, the indented lines of detail. Both draw on
 * the same small helpers for ratios, intervals and durations, so a figure reads alike in either.
 * Nothing is kept between calls, so they may come in any order.
 */
#include "SequentialText.h"

#include "VerdictText.h"
#include "Wording.h"

#include <fmt/format.h>

#include <cmath>

namespace Sequential {

namespace {

using Wording::Line;
using Wording::Percent;

// A ratio as every output prints one, with its "×". An end of an interval is
// rounded away from the estimate (down for the low one, up for the high
// one), so that the interval shown holds the one found: "1.02" never stands
// for 1.024.
std::string Ratio(double ratio, int away = 0)
{
    const double shown = away < 0 ? std::floor(ratio * 100) / 100 : away > 0 ? std::ceil(ratio * 100) / 100 : ratio;
    return Wording::Ratio(shown) + std::string(Wording::Times);
}

// The unit changes late enough to keep at least two of the larger one: 119 s stays in seconds, 120
// s becomes "2 min", 7200 s "2 h". Rounding first takes halves up, so 150 s reads "3 min", where
// the format alone would round 2.5 to the even 2. Anything under a second shows as "1 s", never "0
// s".
std::string Seconds(double seconds)
{
    if (seconds < 120)
        return fmt::format("{:.0f} s", std::max(1.0, std::round(seconds)));
    if (seconds < 2 * 3600)
        return fmt::format("{:.0f} min", std::round(seconds / 60));
    return fmt::format("{:.0f} h", std::round(seconds / 3600));
}

// An interval of a ratio, " (low× to high×)": the verdict's as its lines
// print it, or that of "the same" rounded away from its estimate, which the
// margin is read against.
std::string Range(const Verdict::Figure& ratio, bool away)
{
    // An interval with either end absent gives no text at all, so callers can append the result
    // unconditionally.
    if (!ratio.Low || !ratio.High)
        return {};
    const auto end = [away](double value, bool open, int side) {
        // An open end at exactly 1 means that 1 itself is rejected. Printed as a plain figure it
        // would look like part of the interval, so it gets its own wording, for the low or the
        // high end.
        if (open && value == 1)
            return Wording::JustInsideOne(side < 0);
        // With away set, 0.987 to 1.013 prints as 0.98 to 1.02; without it both ends are left to
        // the ordinary rounding.
        return Ratio(value, away ? side : 0);
    };
    return " (" + end(*ratio.Low, ratio.LowOpen, -1) + " to " + end(*ratio.High, ratio.HighOpen, 1) + ")";
}

// The ratio of "the same" with its interval, first over second.
std::string SameRange(const Verdict::Figure& same)
{
    return (same.Value ? Ratio(*same.Value) : std::string()) + Range(same, true);
}

std::string Reached(const Standing& standing)
{
    return fmt::format("look {}, after {} repetitions of each loop", static_cast<int>(standing.Look),
                       static_cast<int>(standing.Repetitions));
}

} // namespace

std::string Preamble(const Plan& plan, std::size_t looks, double seconds)
{
    // Each number keeps its trailing comma because the text below runs straight on into "...".
    std::string looksAt;
    for (std::size_t k = 1; k <= 4; ++k)
        looksAt += std::to_string(RepetitionsAt(plan.FirstLook, k)) + ", ";
    // The shares 1 / (k (k + 1)) add up to 1 - 1 / (k + 1): after three looks 1/2 + 1/6 + 1/12 =
    // 3/4. However many looks follow, the sum stays below the whole error rate.
    return fmt::format("Run until sure: {} look{} in {} of a {} budget. The looks come after\n"
                       "{}... repetitions of each loop, every comparison still open judged\n"
                       "again at each. Look k spends {} / (k (k + 1)) of the error rate, so that all\n"
                       "looks together keep the chance of a false \"faster\", and that of a false \"the\n"
                       "same within {}\", below {}.\n",
                       static_cast<int>(looks), looks == 1 ? "" : "s", Seconds(seconds), Seconds(plan.Budget), looksAt,
                       Percent(plan.Alpha), Percent(plan.Margin), Percent(plan.Alpha));
}

std::string Headline(const Standing& standing, const Plan& plan, std::string_view firstLabel,
                     std::string_view secondLabel, double seconds)
{
    // The standing's outcome picks the wording; the judgement only supplies the ratio and the
    // reason for no verdict.
    const Verdict::Judgement& judgement = standing.Judgement;
    switch (standing.Result) {
    case Outcome::FirstFaster:
    case Outcome::SecondFaster: {
        std::string line(standing.Result == Outcome::FirstFaster ? firstLabel : secondLabel);
        line += " is faster";
        // This ratio is slower over faster, so it needs no turning round when the second routine
        // wins. Without a value the line ends at "is faster".
        if (judgement.Ratio.Value)
            line += ", " + Ratio(*judgement.Ratio.Value) + Range(judgement.Ratio, false);
        return line;
    }
    case Outcome::Same:
        return "the same within " + Percent(plan.Margin) + Range(standing.Same, true);
    case Outcome::OutOfTime: {
        std::string line = "undecided after " + Seconds(seconds);
        // Rounded up, since the figure is a bound: 3.031 shows as 3.04, so the hidden range is not
        // understated.
        if (standing.HiddenUnder)
            return line
                   + fmt::format(": the machine's noise (cv {:.0f} %) hides differences under {}",
                                 100 * standing.Cv.value_or(0), Ratio(*standing.HiddenUnder, 1));
        return line + ": " + standing.Same.Missing;
    }
    case Outcome::NoVerdict:
        return std::string(Verdict::NoVerdictHeadline(judgement.Result));
    case Outcome::Open:
        break;
    }
    return "not judged yet";
}

std::string Describe(const Standing& standing, const Plan& plan, std::string_view firstLabel,
                     std::string_view secondLabel, double minTime)
{
    const std::string ratioOf = std::string(firstLabel) + " / " + std::string(secondLabel);
    const std::string level = fmt::format("look {} spent {:.2g} of the {}", static_cast<int>(standing.Look),
                                          standing.LookAlpha, Percent(plan.Alpha));
    switch (standing.Result) {
    case Outcome::FirstFaster:
    case Outcome::SecondFaster:
        return Line("run until sure: faster at " + Reached(standing) + "; " + level);
    case Outcome::Same:
        // The lower limit is 1 / (1 + margin), not 1 - margin, so that swapping the routines gives
        // the same answer: a margin of 0.05 prints 0.952 to 1.050.
        return Line("run until sure: the same within " + Percent(plan.Margin) + " at " + Reached(standing) + "; "
                    + level)
               + Line(ratioOf + " net of the empty loop: " + SameRange(standing.Same) + ", a "
                      + Percent(1 - standing.SameLevel) + " interval inside "
                      + fmt::format("{:.3f}", 1 / (1 + plan.Margin)) + " to " + fmt::format("{:.3f}", 1 + plan.Margin));
    case Outcome::OutOfTime: {
        std::string out = Line("run until sure: undecided when the " + Seconds(plan.Budget) + " budget ran out, at "
                               + Reached(standing));
        if (standing.Same.Low && standing.Same.High) {
            out += Line(ratioOf + " net of the empty loop: " + SameRange(standing.Same) + ", a "
                        + Percent(1 - standing.SameLevel) + " interval, holds both 1 and ratios beyond "
                        + Percent(plan.Margin));
        } else {
            out += Line("no interval for \"the same\": " + standing.Same.Missing);
            if (standing.HiddenUnder)
                out += Line("the difference's interval at that level spans up to " + Ratio(*standing.HiddenUnder, 1)
                            + " of the faster routine's net time");
        }
        if (standing.RepetitionsNeeded) {
            // Each further repetition runs three loops (empty, first, second) for minTime each: 60
            // more at 0.5 s take 90 s. The min makes the count 0 when enough repetitions are
            // already done, instead of letting the subtraction go below zero.
            const double more = 3 * minTime
                                * static_cast<double>(*standing.RepetitionsNeeded
                                                      - std::min(*standing.RepetitionsNeeded, standing.Repetitions));
            // The suggested budget is the whole one, not the extra, rounded up to full seconds: 60
            // s plus 90.2 s gives 151.
            out += Line(fmt::format("about {} repetitions of each loop, some {} more, would bring it inside {}: "
                                    "--wordbench_budget={:.0f}, or a quieter machine",
                                    static_cast<int>(*standing.RepetitionsNeeded), Seconds(more), Percent(plan.Margin),
                                    std::ceil(plan.Budget + more)));
        }
        return out;
    }
    // Neither outcome has a deciding look to report, so nothing is added to the verdict.
    case Outcome::NoVerdict:
    case Outcome::Open:
        break;
    }
    return {};
}

} // namespace Sequential
