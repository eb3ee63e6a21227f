#pragma once

#include "RankSum.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Which routine of a comparison is faster, by how much and how sure, from the
// repeated timings of its three loops. Only arithmetic on recorded figures: no
// benchmark library, no timer, so that recorded runs can be judged again.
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
    TooFewRepetitions, // so few that the test could not find one at all
    InvalidTimings,    // a repetition that is not a time: nothing to judge
};

// Above this spread (stddev / median) of a loop, the empty one included, the
// machine was busy while it ran, and the verdict is to be read with care.
inline constexpr double NoisyCv = 0.10;

// A figure with its interval. Where there is none, or no interval, Missing
// says why.
struct Figure {
    std::optional<double> Value;
    std::optional<double> Low;
    std::optional<double> High;
    std::string Missing;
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
    // How many comparisons were judged together, and the level at which
    // this one was: its intervals are 1 - Level intervals, and its
    // difference leaves out 0 exactly when its adjusted p is below Alpha.
    std::size_t Comparisons = 1;
    std::optional<double> Level;
    // First - second, nanoseconds per call. The empty loop's turn is in both
    // and cancels out.
    Figure Difference;
    // The slower routine's net time over the faster's (first over second when
    // they cannot be told apart), both net of the empty loop. None when the
    // routine below cannot be told from the empty loop.
    Figure Ratio;
    bool NoNetTime = false; // that routine cannot be told from the empty loop
    // The largest spread of the three loops, and whose it is.
    std::optional<double> LargestCv;
    Loop Noisiest = Loop::Empty;
    bool Noisy = false;
    // With InvalidTimings: the loop with a repetition that is not a time.
    Loop Invalid = Loop::Empty;
};

// The comparisons of one run, judged together: the chance that any of them
// is called faster when it is not stays below RankSum::Alpha.
std::vector<Judgement> JudgeRun(std::span<const LoopTimings> comparisons);

// One comparison judged alone.
Judgement Judge(const LoopTimings& timings);

// What the verdicts of a run rest on, for above them: a few lines, each
// ending in a newline, the first starting "Verdicts: ".
std::string Preamble(std::span<const Judgement> judgements);

// The verdict in words, for the end of the output: a headline and indented
// lines, each ending in a newline. The labels are the window's, e.g.
// "Using 2^Bit". sameCode: the two routines were found to be the same machine
// code, which settles a difference the test finds as the machine's noise.
std::string Describe(const Judgement& judgement, std::string_view name, std::string_view firstLabel,
                     std::string_view secondLabel, bool sameCode);

// The outcome as one word for machine-readable output: "first", "second",
// "indistinguishable", "too few repetitions" or "invalid timings".
std::string_view Word(Outcome outcome);

} // namespace Verdict
