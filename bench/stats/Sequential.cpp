#include "Sequential.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Sequential {

namespace {

bool Judgeable(const Verdict::LoopTimings& timings)
{
    return !Verdict::InvalidLoop(timings) && !timings.First.empty() && !timings.Second.empty();
}

// The larger of the two routines' standard deviation over their median.
double LargerCv(const Verdict::LoopTimings& timings)
{
    double cv = 0;
    for (const Verdict::Timings* values : {&timings.First, &timings.Second}) {
        const std::optional<double> deviation = RankSum::StdDev(*values);
        if (!deviation)
            continue;
        const double median = RankSum::Median(*values);
        if (median > 0)
            cv = std::max(cv, *deviation / median);
    }
    return cv;
}

// The net ratio first / second with its interval at level, or why there is
// none: the verdict's own reasons where it has no ratio.
Verdict::Figure SameInterval(const Verdict::LoopTimings& timings, const Verdict::Judgement& judgement, double level)
{
    if (!judgement.Ratio.Value) {
        Verdict::Figure figure;
        figure.Missing = judgement.Ratio.Missing;
        return figure;
    }
    Verdict::Figure figure = Verdict::FigureOf(
        RankSum::RatioOf(timings.First, timings.Second, RankSum::Median(timings.Empty), level));
    if (!figure.Low || !figure.High)
        figure.Missing = Verdict::TooFewForAnInterval;
    return figure;
}

// The step of a coarse clock, in nanoseconds per call: where the two
// routines' repetitions fall on few values (fewer distinct than half of
// them), the smallest gap between two of those values; 0 where they do not.
double ClockStep(const Verdict::LoopTimings& timings)
{
    Verdict::Timings pooled = timings.First;
    pooled.insert(pooled.end(), timings.Second.begin(), timings.Second.end());
    std::sort(pooled.begin(), pooled.end());
    std::size_t distinct = pooled.empty() ? 0 : 1;
    for (std::size_t i = 1; i < pooled.size(); ++i)
        distinct += pooled[i] > pooled[i - 1] ? 1u : 0u;
    const double step = RankSum::SmallestStep(pooled);
    return 2 * distinct < pooled.size() && std::isfinite(step) ? step : 0;
}

bool Within(const Verdict::Figure& ratio, double margin)
{
    return ratio.Low && ratio.High && *ratio.Low >= 1 / (1 + margin) && *ratio.High <= 1 + margin;
}

} // namespace

std::size_t RepetitionsAt(std::size_t firstLook, std::size_t look)
{
    std::size_t repetitions = std::max<std::size_t>(firstLook, 1);
    for (std::size_t k = 1; k < look; ++k) {
        const auto grown = static_cast<std::size_t>(
            std::llround(static_cast<double>(firstLook) * std::pow(std::sqrt(2.0), k)));
        repetitions = std::max(repetitions + 1, grown);
    }
    return repetitions;
}

double Spent(double alpha, std::size_t look)
{
    const auto k = static_cast<double>(std::max<std::size_t>(look, 1));
    return alpha / (k * (k + 1));
}

void Look(std::span<const Verdict::LoopTimings> timings, std::vector<Standing>& standings, std::size_t look,
          const Plan& plan)
{
    const double spent = Spent(plan.Alpha, look);
    // The comparisons that can be judged at all: their count divides the
    // level of "the same", so that the chance of any false "the same" in
    // the run stays below alpha too.
    std::size_t family = 0;
    for (std::size_t i = 0; i < standings.size(); ++i) {
        if (standings[i].Result == Outcome::Open && !Judgeable(timings[i])) {
            standings[i].Result = Outcome::NoVerdict;
            standings[i].Look = look;
            standings[i].Repetitions = timings[i].First.size();
            standings[i].Judgement = Verdict::Judge(timings[i]);
        }
        family += standings[i].Result == Outcome::NoVerdict ? 0u : 1u;
    }
    // Holm over the comparisons not yet found faster: the open ones by their
    // test now, those found the same by a p of 1, never below a level.
    std::vector<std::size_t> held;
    std::vector<double> pValues;
    for (std::size_t i = 0; i < standings.size(); ++i) {
        if (standings[i].Result == Outcome::Open) {
            held.push_back(i);
            pValues.push_back(RankSum::MannWhitney(timings[i].First, timings[i].Second).PValue);
        } else if (standings[i].Result == Outcome::Same) {
            held.push_back(i);
            pValues.push_back(1);
        }
    }
    const std::vector<double> levels = RankSum::HolmLevels(pValues, spent);
    const std::vector<double> adjusted = RankSum::Holm(pValues);
    const double sameLevel = 2 * spent / static_cast<double>(std::max<std::size_t>(family, 1));
    for (std::size_t h = 0; h < held.size(); ++h) {
        Standing& standing = standings[held[h]];
        if (standing.Result != Outcome::Open)
            continue;
        const Verdict::LoopTimings& judged = timings[held[h]];
        standing.Look = look;
        standing.Repetitions = judged.First.size();
        standing.LookAlpha = spent;
        // The adjusted p is below alpha exactly when Holm at this look's
        // share finds it.
        standing.Judgement = Verdict::JudgeAt(judged, pValues.size(), plan.Alpha, levels[h],
                                              std::min(1.0, adjusted[h] * plan.Alpha / spent));
        switch (standing.Judgement.Result) {
        case Verdict::Outcome::FirstFaster:
            standing.Result = Outcome::FirstFaster;
            continue;
        case Verdict::Outcome::SecondFaster:
            standing.Result = Outcome::SecondFaster;
            continue;
        case Verdict::Outcome::CannotTell:
            break;
        case Verdict::Outcome::TooFewRepetitions:
        case Verdict::Outcome::InvalidTimings:
            standing.Result = Outcome::NoVerdict;
            continue;
        }
        standing.SameLevel = sameLevel;
        standing.Same = SameInterval(judged, standing.Judgement, sameLevel);
        // A clock whose step is a good part of the margin cannot show that
        // two routines are within it: their repetitions fall on the same few
        // readings whether they are or not.
        const double step = ClockStep(judged);
        const double net = std::min(RankSum::Median(judged.First), RankSum::Median(judged.Second))
                           - RankSum::Median(judged.Empty);
        if (step > 0 && !(step < plan.Margin * net / 2)) {
            standing.Same.Missing = fmt::format(
                "the clock's step, {:.3g} ns a call, is coarser than half the margin of the routines' net time", step);
            standing.Same.Low.reset();
            standing.Same.High.reset();
            continue;
        }
        if (Within(standing.Same, plan.Margin))
            standing.Result = Outcome::Same;
    }
}

bool AnyOpen(std::span<const Standing> standings)
{
    return std::any_of(standings.begin(), standings.end(),
                       [](const Standing& standing) { return standing.Result == Outcome::Open; });
}

void OutOfTime(std::span<const Verdict::LoopTimings> timings, std::vector<Standing>& standings, const Plan& plan)
{
    for (std::size_t i = 0; i < standings.size(); ++i) {
        Standing& standing = standings[i];
        if (standing.Result != Outcome::Open)
            continue;
        standing.Result = Outcome::OutOfTime;
        standing.Cv = LargerCv(timings[i]);
        const Verdict::Figure& same = standing.Same;
        double wider = 0;
        if (same.Low && same.High && *same.Low > 0) {
            // The interval's farther end from 1, as a ratio above 1: a
            // difference smaller than that fits these repetitions.
            wider = std::max(*same.High, 1 / *same.Low);
        } else if (standing.SameLevel > 0) {
            // No ratio (a repetition within the empty loop's noise): the
            // difference's interval at the same level, over the faster
            // routine's net time.
            const Verdict::LoopTimings& loops = timings[i];
            const double net = std::min(RankSum::Median(loops.First), RankSum::Median(loops.Second))
                               - RankSum::Median(loops.Empty);
            const RankSum::Estimate shift = RankSum::ShiftOf(loops.First, loops.Second, standing.SameLevel);
            if (net > 0 && shift.Low && shift.High)
                wider = 1 + std::max(std::abs(*shift.Low), std::abs(*shift.High)) / net;
        }
        if (!(wider > 1))
            continue;
        standing.HiddenUnder = wider;
        // An interval's width shrinks as one over the square root of the
        // repetitions: so many would bring it inside the margin, at about
        // the same level.
        const double needed = static_cast<double>(standing.Repetitions)
                              * std::pow(std::log(wider) / std::log(1 + plan.Margin), 2);
        if (std::isfinite(needed))
            standing.RepetitionsNeeded = static_cast<std::size_t>(std::ceil(needed));
    }
}

std::string_view Word(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Open:
        return "open";
    case Outcome::FirstFaster:
        return "first";
    case Outcome::SecondFaster:
        return "second";
    case Outcome::Same:
        return "same";
    case Outcome::OutOfTime:
        return "undecided";
    case Outcome::NoVerdict:
        break;
    }
    return "no verdict";
}

} // namespace Sequential
