#pragma once

#include <cstddef>

// The verdict's false "faster" rates, worked out exactly, on the clock that
// ties the most: one with two readings, each equally likely, the two
// routines the same. Every way the repetitions can fall (so many of the
// first's on the upper reading, so many of the second's) is judged by the
// rank test itself and weighed by its binomial chance; nothing is sampled.
namespace TwoReadings {

struct Rates {
    double One = 0;        // one comparison alone, at RankSum::Alpha
    double RunOfThree = 0; // any of three such comparisons, judged together by Holm
};

Rates FalseFaster(std::size_t repetitions);

} // namespace TwoReadings
