#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// The rank-sum machinery behind a verdict, on repeated timings of two
// routines: the Mann-Whitney U test (Wilcoxon rank-sum test) of whether one is
// faster, and intervals for by how much, each interval the set of shifts (or
// ratios) that very test does not reject. Ranks, not times, are compared, so
// the test's error rate holds whatever the shape of the timings' spread, as
// long as, with no difference, the two routines' repetitions are exchangeable
// (independent and spread alike); the interval reads as a shift of one
// routine's timings against the other's.
//
// Every function refuses a value that is not a number (std::invalid_argument):
// a NaN has no rank.
namespace RankSum {

// The error rate of one run's verdicts: the chance that any of its
// comparisons is called faster when it is not stays below it.
inline constexpr double Alpha = 0.05;

struct UTest {
    double U = 0;       // pairs in which the first sample's value is larger, ties counted half
    double PValue = 1;  // two-sided
    bool Exact = false; // from the exact permutation distribution of U, not its normal approximation
};

// The two-sided test of first against second. Exact wherever working it out
// is cheap, with or without equal values, at any size: the distribution of U
// over every way of dealing the pooled values (equal ones on their shared
// midrank) to the two samples, given the runs of equal values. That covers
// every sample of a coarse clock (a few distinct readings) and every sample
// of up to about 80 values. Beyond it, many distinct values: the normal
// approximation with the tie correction, and a continuity correction of
// half the smallest step by which U moves between neighbouring runs of
// equal values (a half where the values are all distinct).
UTest MannWhitney(std::span<const double> first, std::span<const double> second);

// The smallest two-sided p-value the test can give for samples of these sizes:
// at or above a level, no difference can ever be found at it.
double SmallestPValue(std::size_t firstCount, std::size_t secondCount);

// An estimate with the interval of every value the test does not reject at
// the level asked for, and the test of the value that stands for "no
// difference" (a shift of 0, a ratio of 1). The interval holds that value
// exactly when the test's p is at or above the level.
// Whether an interval holds a value: both ends there, an open end left out.
bool Holds(std::optional<double> low, std::optional<double> high, bool lowOpen, bool highOpen, double value);

struct Estimate {
    // The Hodges-Lehmann estimate: the median of all pairwise differences
    // (of ratios, for a ratio).
    double Value = 0;
    UTest Test;
    // None when the test cannot reject even the most extreme values at this
    // level (too few values for an interval), or when it rejects every value
    // (NoneAccepted).
    std::optional<double> Low;
    std::optional<double> High;
    // An open end: the value at it is rejected, every value just inside is
    // not. Only where equal values sit on the end.
    bool LowOpen = false;
    bool HighOpen = false;
    // The test rejects every value: no shift (ratio) of the one sample makes
    // it look like the other at this level, as where one sample's equal
    // values pile on one reading and the other's spread over two.
    bool NoneAccepted = false;

    bool Holds(double value) const { return RankSum::Holds(Low, High, LowOpen, HighOpen, value); }
};

// The shift first - second.
Estimate ShiftOf(std::span<const double> first, std::span<const double> second, double level);

// The ratio (first - base) / (second - base), each routine's time net of a
// constant base: the shift of the logarithms of the net times, so that its
// test at a ratio of 1 is the very test of ShiftOf at a shift of 0. Every
// value of both samples must be above base (std::invalid_argument
// otherwise).
Estimate RatioOf(std::span<const double> first, std::span<const double> second, double base, double level);

double Median(std::span<const double> values);

// The sample standard deviation (over n - 1); none for fewer than two values.
std::optional<double> StdDev(std::span<const double> values);

// The smallest positive gap between two neighbours of values sorted in
// increasing order: a clock's step where they are its readings; infinity
// where no two differ.
double SmallestStep(std::span<const double> sorted);

// Holm's step-down adjustment of the p-values of one run's comparisons: each
// multiplied by the number of comparisons not yet judged when it is, in
// increasing order, and never smaller than the one before it; at most 1. A
// comparison finds a difference when its adjusted p is below Alpha, and the
// chance that any finds one that is not there stays below Alpha.
std::vector<double> Holm(std::span<const double> pValues);

// The level each comparison is judged at in Holm's step-down at alpha: the
// one of its step, alpha / (comparisons not yet judged), up to the first
// step that finds nothing; that step's level for it and every one after it.
// A comparison's p is below its level exactly when its adjusted p is below
// alpha.
std::vector<double> HolmLevels(std::span<const double> pValues, double alpha);

} // namespace RankSum
