#pragma once

#include <cstddef>
#include <span>

// The statistics behind a verdict, on repeated timings of two routines: a
// rank test of whether one is faster, and distribution-free intervals for by
// how much. Timings on a busy machine are skewed and have outliers, so nothing
// here assumes they are normally distributed.
namespace RankSum {

// The intervals are 95 % intervals and a difference counts at p below 0.05,
// as in Google Benchmark's comparison tool.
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

// The two-sided Mann-Whitney U test (Wilcoxon rank-sum test) of first against
// second: exact for small samples without ties, otherwise the normal
// approximation with the tie and continuity corrections.
UTest MannWhitney(std::span<const double> first, std::span<const double> second);

// The smallest two-sided p-value the test can give for samples of these sizes:
// at or above Alpha, no difference can ever be found.
double SmallestPValue(std::size_t firstCount, std::size_t secondCount);

// The shift first - second: the Hodges-Lehmann estimate (the median of all
// pairwise differences) and its 95 % interval, whose bounds are the pairwise
// differences the U test's critical values pick, so that the interval leaves
// out 0 when the test finds a difference.
Interval Shift(std::span<const double> first, std::span<const double> second);

// (median(numerator) - median(base)) / (median(denominator) - median(base))
// with a 95 % bootstrap percentile interval. The resampling is seeded, so the
// same timings give the same interval. Not valid when the denominator's net
// median is not above 0 in too many resamples.
Interval NetRatio(std::span<const double> numerator, std::span<const double> denominator,
                  std::span<const double> base);

double Median(std::span<const double> values);

} // namespace RankSum
