#include "Verdict.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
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
// An interval narrower than this many of the clock's steps shows its
// readings, not the routines.
constexpr double CoarseSteps = 3;
// Outliers are few: at most this share of a loop's repetitions (two of ten).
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

// Whether a routine's loop takes measurably longer than the empty loop; the
// caller has seen that their repetitions are enough for a p below Alpha.
bool MeasurablyAbove(const Timings& loop, const Timings& empty)
{
    return RankSum::MannWhitney(loop, empty).PValue < Alpha && RankSum::Median(loop) > RankSum::Median(empty);
}

// Why an estimate has no interval.
std::string NoInterval(const RankSum::Estimate& estimate, std::string_view what)
{
    if (estimate.NoneAccepted)
        return "the test rejects every " + std::string(what)
               + " at this level: the repetitions of one routine are not those of the other moved by a constant";
    return std::string(TooFewForAnInterval);
}

// Which comparisons Holm's step-down could ever find a difference in,
// from their numbers of repetitions alone (so the choice costs no error
// rate): the family judged together. Of s comparisons whose smallest
// possible p-values, in increasing order, pass the first R steps at best
// (the j-th below alpha / (s - j + 1)), Holm finds at most R, and only ones
// whose p is below alpha / (s - R + 1); the others are left out and the
// rest judged again, until none is. For each comparison left out: the
// threshold it could not reach, and among how many.
struct Family {
    std::vector<bool> In;
    std::vector<double> Threshold;
    std::vector<std::size_t> Among;
};

Family FamilyOf(std::span<const LoopTimings> comparisons)
{
    Family family;
    std::vector<double> smallest;
    for (const LoopTimings& timings : comparisons) {
        family.In.push_back(!InvalidLoop(timings));
        smallest.push_back(RankSum::SmallestPValue(timings.First.size(), timings.Second.size()));
    }
    family.Threshold.assign(comparisons.size(), Alpha);
    family.Among.assign(comparisons.size(), 1);
    for (;;) {
        std::vector<double> sorted;
        for (std::size_t i = 0; i < smallest.size(); ++i)
            if (family.In[i])
                sorted.push_back(smallest[i]);
        if (sorted.empty())
            return family;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t size = sorted.size();
        std::size_t reach = 0;
        while (reach < size && sorted[reach] < Alpha / static_cast<double>(size - reach))
            ++reach;
        // None can pass the first step: none can be found at all.
        const double bound = reach == 0 ? Alpha / static_cast<double>(size)
                                        : Alpha / static_cast<double>(size - reach + 1);
        bool left = false;
        for (std::size_t i = 0; i < smallest.size(); ++i) {
            if (family.In[i] && (reach == 0 || !(smallest[i] < bound))) {
                family.In[i] = false;
                family.Threshold[i] = bound;
                family.Among[i] = size;
                left = true;
            }
        }
        if (!left)
            return family;
    }
}

// Everything but the test's level: the invalid timings, too few
// repetitions, the p of no difference.
Judgement Prepare(const LoopTimings& timings, bool inFamily, double threshold, bool among)
{
    Judgement judgement;
    judgement.Comparisons = 0;
    judgement.FirstRepetitions = timings.First.size();
    judgement.SecondRepetitions = timings.Second.size();
    if (const std::optional<Loop> loop = InvalidLoop(timings)) {
        judgement.Result = Outcome::InvalidTimings;
        judgement.Invalid = *loop;
        judgement.NoTest = fmt::format("a repetition of {} is not a time ({:g})", LoopName(*loop),
                                       *FirstInvalid(Of(timings, *loop)));
        judgement.Difference.Missing = judgement.NoTest;
        judgement.Ratio.Missing = judgement.NoTest;
        return judgement;
    }
    if (!inFamily) {
        judgement.NoTest = fmt::format("too few repetitions: {} + {} cannot reach p below {:.3g}{}",
                                       timings.First.size(), timings.Second.size(), threshold,
                                       among ? ", the most that Holm's step-down over this run could ever allow it"
                                             : ", the level of a comparison judged alone");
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
            judgement.Ratio.Missing = "too few repetitions, " + std::to_string(Of(timings, loop).size()) + " of "
                                      + std::string(LoopName(loop)) + " and " + std::to_string(timings.Empty.size())
                                      + " of the empty loop, to tell the routine's time from the empty loop's";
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
    const RankSum::Estimate ratio = RankSum::RatioOf(Of(timings, over), Of(timings, under), base, *judgement.StepAlpha);
    // A net time so close to the base that the quotient overflows is no
    // figure, and an interval that reaches it none either.
    const bool overflows = !std::isfinite(ratio.Value) || (ratio.High && !std::isfinite(*ratio.High));
    if (overflows) {
        judgement.Ratio.Missing = "a net time of " + std::string(LoopName(under))
                                  + " is too close to the empty loop's median to divide by";
        judgement.BelowEmptyMedian = false;
        return;
    }
    judgement.Ratio = FigureOf(ratio);
    if (!judgement.Ratio.Low)
        judgement.Ratio.Missing = NoInterval(ratio, "ratio");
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
    const double step = std::min(gap, RankSum::SmallestStep(values));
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
    // More than a fifth far from the rest is a second speed, not outliers.
    if (static_cast<double>(values.size() - kept.size()) > OutlierShare * static_cast<double>(values.size())) {
        kept = values;
        return 0;
    }
    return values.size() - kept.size();
}

// The smallest step between two of the routines' readings: on a coarse
// clock, its step; on a fine one, far below any interval's width.
double ClockStep(const LoopTimings& timings)
{
    Timings all = timings.First;
    all.insert(all.end(), timings.Second.begin(), timings.Second.end());
    std::sort(all.begin(), all.end());
    return RankSum::SmallestStep(all);
}

void Warn(Judgement& judgement, const LoopTimings& timings, const RankSum::Estimate& shift)
{
    const double level = *judgement.StepAlpha;
    const double estimate = std::abs(shift.Value);
    const double faster = std::min(RankSum::Median(timings.First), RankSum::Median(timings.Second));
    const double step = ClockStep(timings);
    if (shift.Low && shift.High) {
        const double width = *shift.High - *shift.Low;
        if (width > WideShare * faster && width > estimate)
            judgement.Warnings.push_back({Warning::WideInterval});
        // Within three of the clock's steps, the interval shows the clock,
        // not the routines: a true difference of a fraction of a step
        // falls outside it far more often than its level says. Simulated,
        // 30 repetitions with 2 % noise on a step of 1 % and a true
        // difference of 1 %: 12 % of the runs gave a 95 % interval two steps
        // wide or more that missed it, 0.2 % one three steps wide or more.
        const bool coarse = std::isfinite(step) && width < CoarseSteps * step;
        if (coarse)
            judgement.Warnings.push_back({.What = Warning::CoarseClock, .Step = step});
        // On a coarse clock each median is a reading: a step apart from the
        // interval is the clock's.
        const double medians = *judgement.MedianDifference;
        const double slack = coarse ? step : 0;
        if (medians < *shift.Low - slack || medians > *shift.High + slack)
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
        judgement.Difference.Missing = NoInterval(shift, "shift");
    judgement.MedianDifference = RankSum::Median(timings.First) - RankSum::Median(timings.Second);
    // The interval leaves out 0 exactly when p is below the level: one test.
    judgement.Result = Decide(shift, level, timings.First.size() * timings.Second.size());
    Ratio(judgement, timings);
    Warn(judgement, timings, shift);
}

} // namespace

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

std::optional<Loop> InvalidLoop(const LoopTimings& timings)
{
    for (const Loop loop : {Loop::Empty, Loop::First, Loop::Second})
        if (FirstInvalid(Of(timings, loop)))
            return loop;
    return std::nullopt;
}

std::vector<Judgement> JudgeRun(std::span<const LoopTimings> comparisons)
{
    const Family family = FamilyOf(comparisons);
    std::vector<Judgement> judgements;
    std::vector<double> pValues;
    for (std::size_t i = 0; i < comparisons.size(); ++i) {
        judgements.push_back(Prepare(comparisons[i], family.In[i], family.Threshold[i], family.Among[i] > 1));
        if (judgements.back().PValue)
            pValues.push_back(*judgements.back().PValue);
    }
    const std::vector<double> adjusted = RankSum::Holm(pValues);
    const std::vector<double> levels = RankSum::HolmLevels(pValues, Alpha);
    std::size_t tested = 0;
    for (std::size_t i = 0; i < judgements.size(); ++i) {
        Judgement& judgement = judgements[i];
        if (!judgement.PValue)
            continue;
        judgement.Comparisons = pValues.size();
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

Judgement JudgeAt(const LoopTimings& timings, std::size_t comparisons, double alpha, double stepAlpha,
                  double adjustedPValue)
{
    // Timings that are not times are said as a comparison judged alone says
    // them; the others are all in the family the caller judges together.
    Judgement judgement = Prepare(timings, true, alpha, false);
    if (judgement.Result == Outcome::InvalidTimings)
        return judgement;
    judgement.Comparisons = comparisons;
    judgement.Alpha = alpha;
    judgement.AdjustedPValue = adjustedPValue;
    judgement.StepAlpha = stepAlpha;
    // So few that no p can be below this level: nothing found yet, and no
    // interval at it.
    if (!(RankSum::SmallestPValue(timings.First.size(), timings.Second.size()) < stepAlpha)) {
        judgement.Difference.Missing = TooFewForAnInterval;
        judgement.Ratio.Missing = judgement.Difference.Missing;
        return judgement;
    }
    Conclude(judgement, timings);
    return judgement;
}

} // namespace Verdict
