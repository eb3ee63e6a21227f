/*
 * Names the loops of each comparison, has their repetitions judged and puts the judgements into
 * words. JudgeComparisons fills Judgement and VerdictText in the run itself, and Stands too in a
 * run until sure; Headline and Judged read those fields, so they belong after it. Judged hands out
 * pointers into the run, which therefore has to outlive them and keep its vector of comparisons as
 * it is.
 */
#include "Model.h"

#include "SequentialText.h"
#include "VerdictText.h"

#include <string_view>

namespace {

LoopNames NamesOf(const std::string& prefix, const TimedLoop& loop)
{
    std::string_view label = loop.Label;
    // Only an ending ": " is cut, so "Lookup: " becomes "Lookup" and a label without it stays
    // whole. The cut shortens the view, not the comparison's own label.
    if (label.ends_with(": "))
        label.remove_suffix(2);
    return {std::string(label), std::string(loop.Routine), prefix + "/" + std::string(loop.Routine)};
}

} // namespace

std::vector<ComparisonLoops> NameComparisonLoops()
{
    std::vector<ComparisonLoops> comparisons;
    for (const Comparison* comparison : Comparisons::All) {
        const std::string prefix(comparison->Id);
        comparisons.push_back({comparison,
                               {"Empty loop", "(loop turn, no call)", prefix + "/EmptyLoop"},
                               NamesOf(prefix, comparison->First),
                               NamesOf(prefix, comparison->Second)});
    }
    return comparisons;
}

JudgedComparisons Judged(const RunModel& run)
{
    // Both vectors grow in the same step, so one index means the same comparison in each.
    JudgedComparisons judged;
    for (const ComparisonResult& comparison : run.Comparisons) {
        if (comparison.Judgement) {
            judged.Comparisons.push_back(&comparison);
            judged.Judgements.push_back(*comparison.Judgement);
        }
    }
    return judged;
}

std::string Headline(const ComparisonResult& comparison)
{
    const ComparisonLoops& loops = comparison.Loops;
    if (!comparison.Judgement)
        return std::string(loops.Compared->Name) + ": not all of its three loops were run";
    // JudgeComparisons sets Stands only in a run until sure, where these words take the place of
    // the plain verdict's headline.
    if (!comparison.Stands.empty())
        return std::string(loops.Compared->Name) + ": " + comparison.Stands;
    return Verdict::Headline(*comparison.Judgement, loops.Compared->Name, loops.First.Label, loops.Second.Label);
}

void JudgeComparisons(RunModel& run)
{
    if (run.UntilSure) {
        // Judged look by look as the run went; the words of where each stands.
        for (ComparisonResult& comparison : run.Comparisons) {
            // The check guards the dereferences below. A comparison passed over here gets no
            // judgement, so Judged leaves it out and Headline says that its loops were not all
            // run.
            if (!comparison.Standing)
                continue;
            const ComparisonLoops& loops = comparison.Loops;
            comparison.Judgement = comparison.Standing->Judgement;
            comparison.VerdictText = Verdict::Describe(*comparison.Judgement, loops.Compared->Name, loops.First.Label,
                                                       loops.Second.Label, comparison.Code.Same)
                                     + Sequential::Describe(*comparison.Standing, run.UntilSure->Plan,
                                                            loops.First.Label, loops.Second.Label, run.Context.MinTime);
            comparison.Stands = Sequential::Headline(*comparison.Standing, run.UntilSure->Plan, loops.First.Label,
                                                     loops.Second.Label, run.UntilSure->Seconds);
        }
        return;
    }
    // Filled in step: a comparison passed over goes into neither vector, so judgements[i] belongs
    // to judged[i] and not to run.Comparisons[i]. The pointers hold because run.Comparisons is not
    // resized meanwhile.
    std::vector<ComparisonResult*> judged;
    std::vector<Verdict::LoopTimings> timings;
    for (ComparisonResult& comparison : run.Comparisons) {
        if (!comparison.AllLoopsRan())
            continue;
        judged.push_back(&comparison);
        timings.push_back({comparison.Empty->Each, comparison.First->Each, comparison.Second->Each});
    }
    // The comparisons of the run are judged together, so that its error
    // rate is the run's, not each comparison's.
    const std::vector<Verdict::Judgement> judgements = Verdict::JudgeRun(timings);
    for (std::size_t i = 0; i < judged.size(); ++i) {
        ComparisonResult& comparison = *judged[i];
        const ComparisonLoops& loops = comparison.Loops;
        comparison.Judgement = judgements[i];
        comparison.VerdictText = Verdict::Describe(judgements[i], loops.Compared->Name, loops.First.Label,
                                                   loops.Second.Label, comparison.Code.Same);
    }
}
