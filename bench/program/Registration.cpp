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

// Registers each loop, and hands each what the library made of it, for a
// round to set its repetitions on.
template <typename Each>
void Register(const std::vector<ComparisonLoops>& comparisons, Progress* progress, const Each& each)
{
    for (const ComparisonLoops& comparison : comparisons) {
        const Comparison* compared = comparison.Compared;
        const Progress::Loop empty = progress != nullptr ? progress->Add(comparison, comparison.Empty) : 0;
        each(comparison.Empty.Name,
             benchmark::RegisterBenchmark(comparison.Empty.Name.c_str(), [compared, progress,
                                                                          empty](benchmark::State& state) {
                 Reported(progress, empty, [&] {
                     for (auto _ : state)
                         compared->EmptyLoop();
                 });
             })->UseRealTime());
        for (const TimedLoop* loop : {&compared->First, &compared->Second}) {
            const LoopNames& measured = loop == &compared->First ? comparison.First : comparison.Second;
            const Progress::Loop reported = progress != nullptr ? progress->Add(comparison, measured) : 0;
            each(measured.Name,
                 benchmark::RegisterBenchmark(measured.Name.c_str(), [compared, loop, progress,
                                                                      reported](benchmark::State& state) {
                     Reported(progress, reported, [&] {
                         // As in the window, the loop reads the operands through a
                         // reference on every call.
                         const ByteOperands operands = compared->Operands;
                         for (auto _ : state)
                             loop->Loop(operands);
                     });
                 })->UseRealTime());
        }
    }
}

} // namespace

void RegisterAll(const std::vector<ComparisonLoops>& comparisons, Progress* progress)
{
    Register(comparisons, progress, [](const std::string&, benchmark::internal::Benchmark*) {});
}

void RegisterRound(const std::vector<ComparisonLoops>& comparisons, Progress* progress, const Round& round)
{
    benchmark::ClearRegisteredBenchmarks();
    Register(comparisons, progress, [&round](const std::string& name, benchmark::internal::Benchmark* registered) {
        registered->Repetitions(round.Repetitions);
        if (round.Iterations)
            if (const std::optional<std::int64_t> iterations = round.Iterations(name))
                registered->Iterations(*iterations);
    });
}
