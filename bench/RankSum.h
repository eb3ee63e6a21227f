#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// The rank-sum machinery behind a verdict, on repeated timings of two
// routines: the Mann-Whitney U test (Wilcoxon rank-sum test) of whether one is
// faster, and distribution-free intervals for by how much. Timings on a busy
// machine are skewed and have outliers, so nothing here assumes they are
// normally distributed.
namespace RankSum {

// The error rate of one run's verdicts: the chance that any of its
// comparisons is called faster when it is not stays below it.
inline constexpr double Alpha = 0.05;

struct Interval {
    double Estimate = 0;
    double Low = 0;
    double High = 0;
    bool Valid = false; // false: too few values for an interval at this level
};

struct UTest {
    double U = 0;      // pairs in which the first sample's value is larger, ties counted half
    double PValue = 1; // two-sided
    bool Exact = false; // from the exact distribution of U, not its normal approximation
};

// The two-sided test of first against second: exact for small samples without
// ties, otherwise the normal approximation with the tie and continuity
// corrections.
UTest MannWhitney(std::span<const double> first, std::span<const double> second);

// The smallest two-sided p-value the test can give for samples of these sizes:
// at or above a level, no difference can ever be found at it.
double SmallestPValue(std::size_t firstCount, std::size_t secondCount);

// The shift first - second, and whether it is 0.
struct Shift {
    // The Hodges-Lehmann estimate: the median of all pairwise differences.
    double Estimate = 0;
    // The test of a shift of 0. Where values of the two samples are exactly
    // equal, a shift of 0 sits between the shifts just below and just above
    // it, where those ties break one way or the other: p is the largest of
    // theirs, so that no difference is found that a tie alone makes.
    UTest Test;
    // The interval at the level asked for: every shift the same test, on
    // first minus that shift, does not find at that level, so that the
    // interval leaves out 0 exactly when the test finds a difference. Its
    // ends are pairwise differences. None when even the largest and the
    // smallest shifts cannot be told apart from the data at that level (too
    // few values).
    std::optional<double> Low;
    std::optional<double> High;
};

Shift ShiftOf(std::span<const double> first, std::span<const double> second, double level);

// (median(numerator) - median(base)) / (median(denominator) - median(base))
// with a bootstrap percentile interval at level. The resampling is seeded, so
// the same timings give the same interval. Not valid when the denominator's
// net median is not above 0 in too many resamples.
Interval NetRatio(std::span<const double> numerator, std::span<const double> denominator,
                  std::span<const double> base, double level);

double Median(std::span<const double> values);

// Holm's step-down adjustment of the p-values of one run's comparisons: each
// multiplied by the number of comparisons not yet judged when it is, in
// increasing order, and never smaller than the one before it; at most 1. A
// comparison finds a difference when its adjusted p is below Alpha, and the
// chance that any finds one that is not there stays below Alpha.
std::vector<double> Holm(std::span<const double> pValues);

} // namespace RankSum
