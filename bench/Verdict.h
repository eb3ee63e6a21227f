#pragma once

#include "RankSum.h"

#include <cstddef>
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

enum class Outcome {
    FirstFaster,
    SecondFaster,
    CannotTell,        // no difference the test can find on these timings
    TooFewRepetitions, // so few that the test could not find one at all
};

// Above this spread (stddev / median) of a measured loop the machine was busy
// while it ran, and the verdict is to be read with care.
inline constexpr double NoisyCv = 0.10;

struct Judgement {
    Outcome Result = Outcome::TooFewRepetitions;
    std::size_t FirstRepetitions = 0;
    std::size_t SecondRepetitions = 0;
    RankSum::UTest Test;
    // First - second, nanoseconds per call. The empty loop's turn is in both
    // and cancels out.
    RankSum::Interval Difference;
    // The slower routine's net time over the faster's (first over second when
    // they cannot be told apart), both net of the empty loop.
    RankSum::Interval Ratio;
    double LargestCv = 0; // of the two measured loops
    bool Noisy = false;
};

Judgement Judge(const LoopTimings& timings);

// The verdict in words, for the end of the output: a headline and indented
// lines, each ending in a newline. The labels are the window's, e.g.
// "Using 2^Bit". sameCode: the two routines were found to be the same machine
// code, which settles a difference the test finds as the machine's noise.
std::string Describe(const Judgement& judgement, std::string_view name, std::string_view firstLabel,
                     std::string_view secondLabel, bool sameCode);

// The outcome as one word for machine-readable output: "first", "second",
// "indistinguishable" or "too few repetitions".
std::string_view Word(Outcome outcome);

} // namespace Verdict
