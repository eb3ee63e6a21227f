#pragma once

#include "RankSum.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Which routine of a comparison is faster, by how much and how clearly, from the
// repeated timings of its three loops. Only arithmetic on recorded figures: no
// benchmark library, no timer, so that recorded runs can be judged again. The
// words for it are VerdictText's.
namespace Verdict {

// A loop's repetitions, each in nanoseconds per call.
using Timings = std::vector<double>;

struct LoopTimings {
    Timings Empty;
    Timings First;
    Timings Second;
};

enum class Loop { Empty, First, Second };

enum class Outcome {
    FirstFaster,
    SecondFaster,
    CannotTell,        // no difference the test can find on these timings
    TooFewRepetitions, // so few that the test could not find one at the run's level
    InvalidTimings,    // a repetition that is not a time: nothing to judge
};

// A figure with its interval. Where there is none, or no interval, Missing
// says why. An open end is left out: its value is rejected, all just inside
// it are not.
struct Figure {
    std::optional<double> Value;
    std::optional<double> Low;
    std::optional<double> High;
    bool LowOpen = false;
    bool HighOpen = false;
    std::string Missing;

    bool Holds(double value) const { return RankSum::Holds(Low, High, LowOpen, HighOpen, value); }
};

// The figure of an estimate with its interval, Missing left empty.
Figure FigureOf(const RankSum::Estimate& estimate);

// Why a figure has no interval where the repetitions are too few for one at
// the level asked.
inline constexpr std::string_view TooFewForAnInterval = "too few repetitions for an interval at this level";

// Something in the repetitions that could change the answer.
enum class Warning {
    WideInterval, // the difference's interval is wide against the difference and the routines' time
    MediansApart, // the medians' difference lies outside the shift's interval
    TwoSpeeds,    // a routine's repetitions jump between two speeds by as much as the difference found
    Outliers,     // without a routine's outliers the outcome would be another
    CoarseClock,  // the readings' step is as wide as the difference's interval: no finer difference can show
};

struct Seen {
    Warning What = Warning::WideInterval;
    Loop Where = Loop::First;                // TwoSpeeds, Outliers: whose repetitions
    std::size_t Count = 0;                   // Outliers: how many
    Outcome Otherwise = Outcome::CannotTell; // Outliers: the outcome without them
    double Step = 0;                         // CoarseClock: the smallest step between two readings, ns
};

struct Judgement {
    Outcome Result = Outcome::TooFewRepetitions;
    std::size_t FirstRepetitions = 0;
    std::size_t SecondRepetitions = 0;
    // The rank test of no difference between the two routines, and its p
    // adjusted by Holm's step-down over the comparisons judged together.
    // None when there was no test; NoTest says why.
    std::optional<double> PValue;
    std::optional<double> AdjustedPValue;
    bool Exact = false;
    std::string NoTest;
    // How many comparisons were judged together (those with a test; 0 for
    // one without), the run's error rate, and the share of it this
    // comparison was judged at:
    // the level of its step in Holm's step-down. Its intervals are
    // 1 - StepAlpha intervals, and leave out "no difference" exactly when p
    // is below StepAlpha, which is when the verdict finds one.
    std::size_t Comparisons = 1;
    double Alpha = RankSum::Alpha;
    std::optional<double> StepAlpha;
    // First - second, nanoseconds per call, the shift estimate (the median
    // of all pairwise differences) with its interval. The empty loop's turn
    // is in both and cancels out.
    Figure Difference;
    // Median of first - median of second: not the shift estimate, and apart
    // from it where the repetitions ran at two speeds.
    std::optional<double> MedianDifference;
    // The slower routine's net time over the faster's (first over second when
    // they cannot be told apart), each net of the empty loop's median: the
    // same test and estimate on the logarithms of the net times, so that its
    // interval holds 1 exactly when the verdict is CannotTell. None, and
    // why, when either routine cannot be told from the empty loop.
    Figure Ratio;
    bool NoNetTime = false;             // a routine cannot be told from the empty loop
    bool BelowEmptyMedian = false;      // a repetition of a routine is no slower than the empty loop's median
    Loop WithoutNetTime = Loop::Second; // the routine of either
    std::vector<Seen> Warnings;
    // With InvalidTimings: the loop with a repetition that is not a time.
    Loop Invalid = Loop::Empty;
};

// The first loop, in the order empty, first, second, with a repetition that
// is not a time: not a number, infinite or negative. None when every one is.
std::optional<Loop> InvalidLoop(const LoopTimings& timings);

// The comparisons of one run, judged together: the chance that any of them
// is called faster when it is not stays below RankSum::Alpha.
std::vector<Judgement> JudgeRun(std::span<const LoopTimings> comparisons);

// One comparison judged alone.
Judgement Judge(const LoopTimings& timings);

// One comparison judged at a level set elsewhere, as each look of a run that
// goes on until it is sure sets it: its test, intervals, ratio and warnings
// at stepAlpha, one of comparisons judged together at alpha, its p adjusted
// over them as the caller's procedure adjusts it.
Judgement JudgeAt(const LoopTimings& timings, std::size_t comparisons, double alpha, double stepAlpha,
                  double adjustedPValue);

} // namespace Verdict
