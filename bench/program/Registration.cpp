#include "Registration.h"

#include "Progress.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Runs body, and tells progress how long it took. The clock is read before
// the library's timing starts and after it ends, so the figures are the same
// with and without it.
template <typename Body>
void Reported(Progress* progress, Progress::Loop loop, Body&& body)
{
    if (progress == nullptr) {
        body();
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    body();
    progress->Ended(loop, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

} // namespace

void RegisterAll(const std::vector<ComparisonLoops>& comparisons, Progress* progress)
{
    for (const ComparisonLoops& comparison : comparisons) {
        const Comparison* compared = comparison.Compared;
        const Progress::Loop empty = progress != nullptr ? progress->Add(comparison, comparison.Empty) : 0;
        benchmark::RegisterBenchmark(comparison.Empty.Name.c_str(), [compared, progress, empty](benchmark::State& state) {
            Reported(progress, empty, [&] {
                for (auto _ : state)
                    compared->EmptyLoop();
            });
        })->UseRealTime();
        for (const TimedLoop* loop : {&compared->First, &compared->Second}) {
            const LoopNames& measured = loop == &compared->First ? comparison.First : comparison.Second;
            const Progress::Loop reported = progress != nullptr ? progress->Add(comparison, measured) : 0;
            benchmark::RegisterBenchmark(measured.Name.c_str(), [compared, loop, progress, reported](benchmark::State& state) {
                Reported(progress, reported, [&] {
                    // As in the window, the loop reads the operands through a
                    // reference on every call.
                    const ByteOperands operands = compared->Operands;
                    for (auto _ : state)
                        loop->Loop(operands);
                });
            })->UseRealTime();
        }
    }
}
