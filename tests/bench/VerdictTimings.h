#pragma once

// What the verdict's tests judge: repetitions recorded from the companion,
// and the helpers the tables share.

#include "Verdict.h"
#include "VerdictText.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace VerdictTimings {

using Values = std::vector<double>;

// Each case of a table is named by its Name, spaces left out.
template <typename Case>
inline std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.Name;
    std::erase(name, ' ');
    return name;
}

// Repetitions recorded from wordbench-bench (GCC 12, Release, random
// interleaving) on a 15-core virtual machine, in nanoseconds per call: once
// while it was quiet, and once on one CPU shared with a process that kept
// switching between spinning and sleeping.
inline const Verdict::LoopTimings PowersOfTwoQuiet = {
    {0.2261, 0.1386, 0.1298, 0.1982, 0.1298, 0.2198, 0.1319, 0.2023, 0.1300, 0.1255},
    {8.1889, 7.8723, 7.5422, 7.5335, 7.8760, 7.5158, 7.8556, 7.5413, 7.5348, 7.5077},
    {2.0346, 2.0726, 2.0265, 2.0280, 2.0561, 2.1318, 2.1319, 2.0189, 2.0267, 2.0239}};
inline const Verdict::LoopTimings SignTest2Quiet = {
    {0.2242, 0.2244, 0.2243, 0.2235, 0.2257, 0.2323, 0.2231, 0.2232, 0.2225, 0.2226},
    {0.9026, 0.8959, 0.9372, 0.9365, 0.9384, 0.9020, 0.9074, 0.9044, 0.8974, 0.9006},
    {0.9507, 0.9302, 0.8998, 0.9046, 0.9026, 0.9362, 0.9374, 0.9019, 0.9051, 0.8967}};
inline const Verdict::LoopTimings PowersOfTwoBusy = {
    {0.1395, 0.3113, 0.3128, 0.3132, 0.2871, 0.2821, 0.3238, 0.3468, 0.3136, 0.2334},
    {14.7180, 9.6397, 14.7224, 11.2309, 11.9910, 14.5948, 11.2686, 10.6691, 10.8787, 12.2845},
    {2.8845, 2.4580, 2.6327, 3.0273, 2.5724, 2.7729, 2.9063, 2.1160, 2.1176, 2.1188}};
inline const Verdict::LoopTimings SignTest2Busy = {
    {0.3633, 0.3456, 0.2925, 0.3909, 0.2463, 0.2744, 0.2683, 0.3561, 0.2739, 0.3348},
    {1.5977, 1.3595, 1.1480, 1.2890, 1.3681, 1.4492, 1.3892, 1.6025, 1.1180, 1.2476},
    {1.0909, 1.1340, 1.5171, 1.5010, 1.6298, 1.1071, 1.6198, 1.0956, 1.3066, 0.9479}};

// A same-speed pair would be told apart at p about 0.03 on its own.
inline const Verdict::LoopTimings NearlyApart = {
    SignTest2Quiet.Empty,
    {1.501, 1.512, 1.498, 1.523, 1.507, 1.519, 1.495, 1.530, 1.503, 1.514},
    {1.5248, 1.5133, 1.5356, 1.5101, 1.5317, 1.5195, 1.5424, 1.5079, 1.5262, 1.5156}};

inline Values Repeat(double value, int count)
{
    return Values(static_cast<std::size_t>(count), value);
}

// The warnings raised, each as its word and, where it has one, its loop:
// "two speeds in first".
inline std::vector<std::string> Warnings(const Verdict::Judgement& judgement)
{
    std::vector<std::string> words;
    for (const Verdict::Seen& seen : judgement.Warnings) {
        std::string word(Verdict::Word(seen.What));
        if (seen.What == Verdict::Warning::TwoSpeeds || seen.What == Verdict::Warning::Outliers)
            word += seen.Where == Verdict::Loop::First ? " in first" : " in second";
        words.push_back(word);
    }
    return words;
}

} // namespace VerdictTimings
