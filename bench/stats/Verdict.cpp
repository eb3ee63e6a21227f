#include "Verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Verdict {

namespace {

using RankSum::Alpha;

// The warnings' thresholds, tuned on the recorded runs and on the
// simulation of null, shifted, discretised, two-speed and outlier timings
// (bench/stats/VerdictSimulation.cpp): on the project's quiet recordings none is
// raised.
//
// An interval wider than this share of the faster routine's time, and wider
// than the difference itself, leaves the answer open.
constexpr double WideShare = 0.10;
// Two clusters: each of at least this share of the repetitions (and two),
// the gap between them wider than either cluster and than this share of the
// median, so that a timer's last digit is no second speed.
constexpr double ClusterShare = 0.2;
constexpr double ClusterGapShare = 0.01;
// An outlier lies further from the median than this many median absolute
// deviations, scaled to a normal spread's standard deviation.
constexpr double OutlierDeviations = 5;
// Outliers are few: fewer than this share of a loop's repetitions.
constexpr double OutlierShare = 0.2;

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

const Timings& Of(const LoopTimings& timings, Loop loop)
{
    switch (loop) {
    case Loop::First:
        return timings.First;
    case Loop::Second:
        return timings.Second;
    case Loop::Empty:
        break;
    }
    return timings.Empty;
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
    if (RankSum::SmallestPValue(loop.size(), empty.size()) >= Alpha)
        return false;
    return RankSum::MannWhitney(loop, empty).PValue < Alpha && RankSum::Median(loop) > RankSum::Median(empty);
}

Figure FigureOf(const RankSum::Estimate& estimate)
{
    Figure figure;
    figure.Value = estimate.Value;
    figure.Low = estimate.Low;
    figure.High = estimate.High;
    figure.LowOpen = estimate.LowOpen;
    figure.HighOpen = estimate.HighOpen;
    return figure;
}

// Everything but the test's level: the invalid timings, too few repetitions,
// the p of no difference.
Judgement Prepare(const LoopTimings& timings, std::size_t family)
{
    Judgement judgement;
    judgement.FirstRepetitions = timings.First.size();
    judgement.SecondRepetitions = timings.Second.size();
    for (const Loop loop : {Loop::Empty, Loop::First, Loop::Second}) {
        if (const std::optional<double> bad = FirstInvalid(Of(timings, loop))) {
            judgement.Result = Outcome::InvalidTimings;
            judgement.Invalid = loop;
            char value[32];
            std::snprintf(value, sizeof value, "%g", *bad);
            judgement.NoTest = "a repetition of " + std::string(LoopName(loop)) + " is not a time (" + value + ")";
            judgement.Difference.Missing = judgement.NoTest;
            judgement.Ratio.Missing = judgement.NoTest;
            return judgement;
        }
    }
    // Holm's first step is the strictest: a comparison whose smallest
    // possible p cannot pass it could never be told apart in this run.
    const double first = Alpha / static_cast<double>(std::max<std::size_t>(family, 1));
    if (RankSum::SmallestPValue(timings.First.size(), timings.Second.size()) >= first) {
        char threshold[32];
        std::snprintf(threshold, sizeof threshold, "%.3g", first);
        judgement.NoTest = "too few repetitions: " + std::to_string(timings.First.size()) + " + "
                           + std::to_string(timings.Second.size()) + " cannot reach p below " + threshold
                           + ", the first threshold of " + std::to_string(std::max<std::size_t>(family, 1))
                           + (family > 1 ? " comparisons judged together" : " comparison");
        judgement.Difference.Missing = judgement.NoTest;
        judgement.Ratio.Missing = judgement.NoTest;
        return judgement;
    }
    judgement.Result = Outcome::CannotTell;
    const RankSum::UTest test = RankSum::MannWhitney(timings.First, timings.Second);
    judgement.PValue = test.PValue;
    judgement.Exact = test.Exact;
    return judgement;
}

// The outcome of the test at level on these two samples, as the verdict
// draws it.
Outcome Decide(const RankSum::Estimate& shift, double level, std::size_t pairs)
{
    if (!(shift.Test.PValue < level))
        return Outcome::CannotTell;
    // U above half the pairs: the first's times are the larger.
    return shift.Test.U > static_cast<double>(pairs) / 2 ? Outcome::SecondFaster : Outcome::FirstFaster;
}

// The net ratio, slower over faster, from the same test at the same level.
void Ratio(Judgement& judgement, const LoopTimings& timings)
{
    const bool firstFaster = judgement.Result == Outcome::FirstFaster;
    const Loop over = firstFaster ? Loop::Second : Loop::First;
    const Loop under = firstFaster ? Loop::First : Loop::Second;
    for (const Loop loop : {under, over}) {
        if (RankSum::SmallestPValue(Of(timings, loop).size(), timings.Empty.size()) >= Alpha) {
            judgement.Ratio.Missing = "too few repetitions of the empty loop to tell the routines' time from it";
            return;
        }
        if (!MeasurablyAbove(Of(timings, loop), timings.Empty)) {
            judgement.Ratio.Missing = std::string(LoopName(loop)) + " takes no measurable time net of the empty loop";
            judgement.NoNetTime = true;
            judgement.WithoutNetTime = loop;
            return;
        }
    }
    const double base = RankSum::Median(timings.Empty);
    for (const Loop loop : {under, over}) {
        for (const double value : Of(timings, loop)) {
            if (!(value > base)) {
                judgement.Ratio.Missing = "a repetition of " + std::string(LoopName(loop))
                                          + " is no slower than the empty loop's median: no net time to divide by";
                judgement.BelowEmptyMedian = true;
                judgement.WithoutNetTime = loop;
                return;
            }
        }
    }
    judgement.Ratio = FigureOf(RankSum::RatioOf(Of(timings, over), Of(timings, under), base, *judgement.StepAlpha));
    if (!judgement.Ratio.Low)
        judgement.Ratio.Missing = "too few repetitions for an interval at this level";
}

// Two clusters: the widest gap in the sorted repetitions, wider than what
// lies on either side of it.
std::optional<double> ClusterGap(Timings values)
{
    const std::size_t n = values.size();
    const auto least = std::max<std::size_t>(
        2, static_cast<std::size_t>(std::ceil(ClusterShare * static_cast<double>(n))));
    if (n < 2 * least)
        return std::nullopt;
    std::sort(values.begin(), values.end());
    std::size_t at = least;
    for (std::size_t i = least; i + least <= n; ++i)
        if (values[i] - values[i - 1] > values[at] - values[at - 1])
            at = i;
    const double gap = values[at] - values[at - 1];
    const double below = values[at - 1] - values.front();
    const double above = values.back() - values[at];
    // A coarse clock's step between two of its readings is no second speed:
    // the gap must span more than two of the smallest steps seen.
    double step = gap;
    for (std::size_t i = 1; i < n; ++i)
        if (values[i] > values[i - 1])
            step = std::min(step, values[i] - values[i - 1]);
    if (gap > below && gap > above && gap > 2 * step && gap > ClusterGapShare * RankSum::Median(values))
        return gap;
    return std::nullopt;
}

// The repetitions far from the median, and those left without them.
std::size_t WithoutOutliers(const Timings& values, Timings& kept)
{
    kept.clear();
    const double median = RankSum::Median(values);
    Timings deviations;
    for (const double value : values)
        deviations.push_back(std::abs(value - median));
    const double spread = 1.4826 * RankSum::Median(deviations);
    for (const double value : values)
        if (spread == 0 || std::abs(value - median) <= OutlierDeviations * spread)
            kept.push_back(value);
    // A fifth or more far from the rest is a second speed, not outliers.
    if (static_cast<double>(values.size() - kept.size()) >= OutlierShare * static_cast<double>(values.size())) {
        kept = values;
        return 0;
    }
    return values.size() - kept.size();
}

void Warn(Judgement& judgement, const LoopTimings& timings, const RankSum::Estimate& shift)
{
    const double level = *judgement.StepAlpha;
    const double estimate = std::abs(shift.Value);
    const double faster = std::min(RankSum::Median(timings.First), RankSum::Median(timings.Second));
    if (shift.Low && shift.High) {
        const double width = *shift.High - *shift.Low;
        if (width > WideShare * faster && width > estimate)
            judgement.Warnings.push_back({Warning::WideInterval});
        const double medians = *judgement.MedianDifference;
        if (medians < *shift.Low || medians > *shift.High)
            judgement.Warnings.push_back({Warning::MediansApart});
    }
    // A difference found where a routine's repetitions jump between two
    // speeds by as much as the difference's nearer end: the jump alone could
    // make it. Where none is found, the jumps widen the interval instead.
    if (judgement.Result != Outcome::CannotTell && shift.Low && shift.High) {
        const double nearer = std::min(std::abs(*shift.Low), std::abs(*shift.High));
        for (const Loop loop : {Loop::First, Loop::Second}) {
            const std::optional<double> gap = ClusterGap(Of(timings, loop));
            if (gap && *gap >= nearer)
                judgement.Warnings.push_back({Warning::TwoSpeeds, loop});
        }
    }
    for (const Loop loop : {Loop::First, Loop::Second}) {
        LoopTimings kept = timings;
        Timings& values = loop == Loop::First ? kept.First : kept.Second;
        const std::size_t outliers = WithoutOutliers(Of(timings, loop), values);
        if (outliers == 0 || RankSum::SmallestPValue(kept.First.size(), kept.Second.size()) >= level)
            continue;
        const RankSum::Estimate without = RankSum::ShiftOf(kept.First, kept.Second, level);
        const Outcome otherwise = Decide(without, level, kept.First.size() * kept.Second.size());
        if (otherwise != judgement.Result)
            judgement.Warnings.push_back({Warning::Outliers, loop, outliers, otherwise});
    }
}

// The difference at the comparison's level, and the verdict, ratio and
// warnings that follow from it.
void Conclude(Judgement& judgement, const LoopTimings& timings)
{
    const double level = *judgement.StepAlpha;
    const RankSum::Estimate shift = RankSum::ShiftOf(timings.First, timings.Second, level);
    judgement.Difference = FigureOf(shift);
    if (!shift.Low)
        judgement.Difference.Missing = "too few repetitions for an interval at this level";
    judgement.MedianDifference = RankSum::Median(timings.First) - RankSum::Median(timings.Second);
    // The interval leaves out 0 exactly when p is below the level: one test.
    judgement.Result = Decide(shift, level, timings.First.size() * timings.Second.size());
    Ratio(judgement, timings);
    Warn(judgement, timings, shift);
}

} // namespace

std::vector<Judgement> JudgeRun(std::span<const LoopTimings> comparisons)
{
    // The family: every comparison with timings to judge.
    std::size_t family = 0;
    for (const LoopTimings& timings : comparisons)
        family += FirstInvalid(timings.Empty) || FirstInvalid(timings.First) || FirstInvalid(timings.Second) ? 0u : 1u;
    std::vector<Judgement> judgements;
    std::vector<double> pValues;
    for (const LoopTimings& timings : comparisons) {
        judgements.push_back(Prepare(timings, family));
        if (judgements.back().PValue)
            pValues.push_back(*judgements.back().PValue);
    }
    const std::vector<double> adjusted = RankSum::Holm(pValues);
    const std::vector<double> levels = RankSum::HolmLevels(pValues, Alpha);
    std::size_t tested = 0;
    for (std::size_t i = 0; i < judgements.size(); ++i) {
        Judgement& judgement = judgements[i];
        judgement.Comparisons = pValues.size();
        if (!judgement.PValue)
            continue;
        judgement.AdjustedPValue = adjusted[tested];
        judgement.StepAlpha = levels[tested];
        ++tested;
        Conclude(judgement, comparisons[i]);
    }
    return judgements;
}

Judgement Judge(const LoopTimings& timings)
{
    return JudgeRun(std::span<const LoopTimings>(&timings, 1)).front();
}

Judgement JudgeAt(const LoopTimings& timings, std::size_t comparisons, double alpha, double stepAlpha)
{
    // Timings that are not times are said as a comparison judged alone says
    // them.
    if (FirstInvalid(timings.Empty) || FirstInvalid(timings.First) || FirstInvalid(timings.Second))
        return Judge(timings);
    Judgement judgement;
    judgement.Result = Outcome::CannotTell;
    judgement.FirstRepetitions = timings.First.size();
    judgement.SecondRepetitions = timings.Second.size();
    const RankSum::UTest test = RankSum::MannWhitney(timings.First, timings.Second);
    judgement.PValue = test.PValue;
    judgement.Exact = test.Exact;
    judgement.Comparisons = comparisons;
    judgement.Alpha = alpha;
    judgement.AdjustedPValue = std::min(1.0, *judgement.PValue * alpha / stepAlpha);
    judgement.StepAlpha = stepAlpha;
    // So few that no p can be below this level: nothing found yet, and no
    // interval at it.
    if (!(RankSum::SmallestPValue(timings.First.size(), timings.Second.size()) < stepAlpha)) {
        judgement.Difference.Missing = "too few repetitions for an interval at this level";
        judgement.Ratio.Missing = judgement.Difference.Missing;
        return judgement;
    }
    Conclude(judgement, timings);
    return judgement;
}

} // namespace Verdict
