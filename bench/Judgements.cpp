/*
 * Turns the reporter's figures into a verdict, in numbers and words, for each comparison whose
 * three loops were measured. Judge first gathers the figures, machine code and per-call timings,
 * then has all timings judged in one call, and last fills the judgements and texts into the
 * entries made before.
 */
#include "Judgements.h"

#include "VerdictText.h"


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

// The result holds pointers into comparisons and to the reporter's figures, so both must outlive
// it.
std::vector<Judged> Judge(const std::vector<Benchmarked>& comparisons, const CollectingReporter& reporter)
{
    std::vector<Judged> outcomes;
    std::vector<Verdict::LoopTimings> timings;
    for (const Benchmarked& comparison : comparisons) {
        const Figures* empty = reporter.Find(comparison.Empty.Name);
        const Figures* first = reporter.Find(comparison.First.Name);
        const Figures* second = reporter.Find(comparison.Second.Name);
        // Skipping before either push keeps outcomes and timings the same length, so index i means
        // the same comparison in both and in judgements.
        if (empty == nullptr || first == nullptr || second == nullptr)
            continue;
        const double calls = comparison.Compared->CallsPerLoop;
        outcomes.push_back({&comparison, {empty, first, second}, ListCode(comparison), {}, {}});
        timings.push_back({PerCall(*empty, calls), PerCall(*first, calls), PerCall(*second, calls)});
    }
    // The comparisons of the run are judged together, so that its error
    // rate is the run's, not each comparison's.
    const std::vector<Verdict::Judgement> judgements = Verdict::JudgeRun(timings);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        Judged& outcome = outcomes[i];
        const Benchmarked& comparison = *outcome.Comparison;
        outcome.Judgement = judgements[i];
        outcome.Text = Verdict::Describe(outcome.Judgement, comparison.Compared->Name, comparison.First.Label,
                                         comparison.Second.Label, outcome.MachineCode.Same);
    }
    return outcomes;
}
