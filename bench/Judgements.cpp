#include "Judgements.h"

#include <utility>

namespace {

// Per call, for the verdict: the repetitions of one loop.
Verdict::Timings PerCall(const Figures& figures, double calls)
{
    Verdict::Timings timings;
    for (const double ns : figures.Each)
        timings.push_back(ns / calls);
    return timings;
}

} // namespace

std::vector<Judged> Judge(const std::vector<Benchmarked>& comparisons, const CollectingReporter& reporter)
{
    std::vector<Judged> outcomes;
    for (const Benchmarked& comparison : comparisons) {
        const Figures* empty = reporter.Find(comparison.Empty.Name);
        const Figures* first = reporter.Find(comparison.First.Name);
        const Figures* second = reporter.Find(comparison.Second.Name);
        if (empty == nullptr || first == nullptr || second == nullptr)
            continue;
        const double calls = comparison.Compared->CallsPerLoop;
        Judged outcome{&comparison, {empty, first, second}, ListCode(comparison), {}, {}};
        outcome.Judgement = Verdict::Judge({PerCall(*empty, calls), PerCall(*first, calls), PerCall(*second, calls)});
        outcome.Text = Verdict::Describe(outcome.Judgement, comparison.Compared->Name, comparison.First.Label,
                                         comparison.Second.Label, outcome.MachineCode.Same);
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}
