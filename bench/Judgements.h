#pragma once

#include "CollectingReporter.h"
#include "MachineCode.h"
#include "Registration.h"
#include "Verdict.h"

#include <string>
#include <vector>

// Everything said about one comparison that was run: its loops, its code and
// its verdict, from the repetitions the library handed in.
struct Judged {
    const Benchmarked* Comparison;
    const Figures* Loops[3]; // empty, first, second
    Code MachineCode;
    Verdict::Judgement Judgement;
    std::string Text;
};

// The comparisons all three of whose loops were run, judged.
std::vector<Judged> Judge(const std::vector<Benchmarked>& comparisons, const CollectingReporter& reporter);
