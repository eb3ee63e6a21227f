#pragma once

// The run's defaults for the library's flags, read by the command line, its
// help and the verdicts' advice alike: they make a whole run take about ten
// seconds. The level of the verdicts is RankSum::Alpha.
namespace Defaults {

// Of every loop.
inline constexpr int Repetitions = 10;
// Seconds each repetition runs at least.
inline constexpr double MinTime = 0.08;

} // namespace Defaults
