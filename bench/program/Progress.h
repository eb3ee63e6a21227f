#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

class Filter;
struct ComparisonLoops;
struct LoopNames;

// How far a run is, on one line of a terminal that is rewritten as the loops
// end: which comparison ran last, how many of the repetitions are done, and
// about how long the rest takes. A whole run takes seconds to minutes and
// says nothing else until its end. The line is kept within the terminal's
// width, shorter forms first, then cut: a line that wrapped could not be
// written over, and its rows would stay behind.
class Progress {
public:
    using Loop = std::size_t;

    // repetitions: of every loop. minTime: the library's --benchmark_min_time;
    // a loop that runs that long is one repetition, shorter ones are the
    // library finding how many turns make a repetition. filter: the library's
    // --benchmark_filter, which decides which loops run at all.
    Progress(std::FILE* out, int repetitions, double minTime, const Filter& filter);

    // A loop about to be registered; the number to report its ends with.
    Loop Add(const ComparisonLoops& comparison, const LoopNames& loop);

    // The loop ran once, for seconds.
    void Ended(Loop loop, double seconds);

    // A round of a run until sure begins, before its loops are added: at its
    // end comes look, with so many repetitions of each loop in the round;
    // decided of the run's comparisons are decided, and the run may take
    // budget seconds. From the second round on, every repetition runs the
    // iterations its first one found, and counts.
    void Round(std::size_t look, int repetitions, std::size_t decided, std::size_t comparisons, double budget);

    // Takes the line away again, before the answer is written.
    void Finish();

    // Whether stderr is a terminal a person reads the line on.
    static bool StderrIsTerminal();

private:
    struct LoopProgress {
        std::string Said; // e.g. "Powers of Two, BitSetByLookup"
        bool Runs = false;
        int Repetitions = 0;
    };

    void Show(const LoopProgress& last);

    std::FILE* Out;
    int Repetitions;
    double MinTime;
    const Filter& Selection;
    std::vector<LoopProgress> Loops;
    int Done = 0;
    std::chrono::steady_clock::time_point Started;
    std::chrono::steady_clock::time_point Shown;
    bool AnyShown = false;
    // In a run until sure: the look the round leads to (0 in a run of one
    // round), how many comparisons are decided, and the budget.
    std::size_t LookNumber = 0;
    std::size_t Decided = 0;
    std::size_t Judged = 0;
    double Budget = 0;
    std::size_t Width = 0; // of the line on the terminal now, in characters
};
