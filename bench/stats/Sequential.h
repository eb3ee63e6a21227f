#pragma once

#include "Defaults.h"
#include "Verdict.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A run that goes on until it is sure: the repetitions are taken in rounds,
// and after each round (a look) every comparison still open is judged again,
// until one routine is faster, or the two are the same within a margin, or
// the time runs out. Looking again and again would find a difference that is
// not there far more often than one look at a time, so each look spends a
// share of the error rate set before the run and the shares of all looks
// together add up to no more than it:
// - look k comes after RepetitionsAt(first, k) repetitions of every loop, a
//   number fixed before the run, never one the timings chose;
// - it spends alpha / (k (k + 1)), which over any number of looks adds up to
//   alpha at most, whatever the dependence between the looks (the chance of
//   a false answer over the run is at most the sum of each look's);
// - at each look, "faster" is the fixed-sample rank test at that look's
//   share, Holm's step-down over the comparisons judged together (those
//   already found faster leave the family, those found the same stay in it
//   and are never rejected again);
// - "the same within the margin" is two one-sided tests at the look's share
//   divided by the number of comparisons: the ratio's interval at twice that
//   level inside 1 / (1 + margin) to 1 + margin.
// Only arithmetic on recorded figures, as the verdict is.
namespace Sequential {

// The run's plan, fixed before it starts.
struct Plan {
    // Repetitions of every loop at the first look.
    std::size_t FirstLook = static_cast<std::size_t>(Defaults::Repetitions);
    double Margin = Defaults::Margin; // "the same": the two routines' net times within this share of each other
    double Budget = Defaults::Budget; // seconds the whole run may take
    double Alpha = RankSum::Alpha;
};

// The repetitions of every loop at look k (1, 2, ...): the first look's,
// growing by a factor of the square root of 2 a look, each look at least one
// more than the last.
std::size_t RepetitionsAt(std::size_t firstLook, std::size_t look);

// The share of alpha that look k spends: alpha / (k (k + 1)).
double Spent(double alpha, std::size_t look);

enum class Outcome {
    Open,         // still to be judged at the next look
    FirstFaster,  // the first routine is faster
    SecondFaster, // the second routine is faster
    Same,         // the same within the margin
    OutOfTime,    // the budget ran out before either
    NoVerdict,    // no test can judge these timings (a repetition that is not a time, ...)
};

// Where a comparison stands after a look, or at the end of the run.
struct Standing {
    Outcome Result = Outcome::Open;
    std::size_t Look = 0;        // the last look it was judged at
    std::size_t Repetitions = 0; // of each of its loops then
    double LookAlpha = 0;        // the share of alpha that look spent
    // The fixed-sample verdict at the look's level: its intervals, ratio and
    // warnings are the ones the outcome rests on.
    Verdict::Judgement Judgement;
    // The net ratio first / second with its interval at the level of the
    // test of "the same" (two one-sided tests at LookAlpha / comparisons);
    // Missing says why there is none.
    Verdict::Figure Same;
    double SameLevel = 0; // that interval's two-sided level: 1 - SameLevel intervals
    // OutOfTime: the larger of the routines' spread (standard deviation over
    // the median), the ratio under which a difference stays hidden (the
    // farther end of Same, as a ratio above 1), and about how many
    // repetitions of each loop would bring Same within the margin.
    std::optional<double> Cv;
    std::optional<double> HiddenUnder;
    std::optional<std::size_t> RepetitionsNeeded;
};

// Judges every Open comparison at look k on its timings so far (those of
// comparisons no longer open are not read) and settles those it can.
// standings holds one entry for each comparison, in the run's order; on the
// first look, all Open.
void Look(std::span<const Verdict::LoopTimings> timings, std::vector<Standing>& standings, std::size_t look,
          const Plan& plan);

// Whether any comparison is still open.
bool AnyOpen(std::span<const Standing> standings);

// The budget ran out: every comparison still open is OutOfTime, with what
// would decide it.
void OutOfTime(std::span<const Verdict::LoopTimings> timings, std::vector<Standing>& standings, const Plan& plan);

// The outcome as one word for machine-readable output: "first", "second",
// "same", "undecided", "open" or "no verdict".
std::string_view Word(Outcome outcome);

} // namespace Sequential
