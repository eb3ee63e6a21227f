#include "UntilSure.h"

#include "Flags.h"
#include "Progress.h"
#include "Registration.h"

#include <chrono>
#include <optional>

namespace {

// Hands on the rounds' runs as those of one run: the library's context once,
// its end only when Finish says so.
class Rounds : public benchmark::BenchmarkReporter {
public:
    explicit Rounds(benchmark::BenchmarkReporter* to) : To(to) { }

    bool ReportContext(const Context& context) override
    {
        if (!Started) {
            Started = true;
            Going = To->ReportContext(context);
        }
        return Going;
    }

    void ReportRuns(const std::vector<Run>& runs) override { To->ReportRuns(runs); }

    void Finalize() override { }

    void Finish() { To->Finalize(); }

private:
    benchmark::BenchmarkReporter* To;
    bool Started = false;
    bool Going = true;
};

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

UntilSureRun RunUntilSure(const std::vector<ComparisonLoops>& comparisons, const Filter& filter,
                          const Sequential::Plan& plan, CollectingReporter& collected,
                          benchmark::BenchmarkReporter* reporter, Progress* progress)
{
    const auto start = std::chrono::steady_clock::now();
    UntilSureRun run;
    run.Plan = plan;
    run.Standings.resize(comparisons.size());
    // Only a comparison whose three loops all run can be judged, and go on.
    std::vector<std::size_t> whole;
    for (std::size_t i = 0; i < comparisons.size(); ++i) {
        const ComparisonLoops& loops = comparisons[i];
        if (filter.Selects(loops.Empty.Name) && filter.Selects(loops.First.Name) && filter.Selects(loops.Second.Name))
            whole.push_back(i);
    }
    Rounds rounds(reporter);
    std::size_t look = 1;
    std::size_t repetitions = Sequential::RepetitionsAt(plan.FirstLook, look);
    if (progress != nullptr)
        progress->Round(look, static_cast<int>(repetitions), 0, whole.size(), plan.Budget);
    // The first round: every loop the filter picks, as a run of one round
    // runs them.
    RegisterRound(comparisons, progress, {static_cast<int>(repetitions), {}});
    benchmark::RunSpecifiedBenchmarks(&rounds);

    std::vector<std::size_t> judged;
    for (const std::size_t i : whole)
        if (collected.Timings(comparisons[i]))
            judged.push_back(i);
    std::vector<Sequential::Standing> standings(judged.size());
    std::vector<Verdict::LoopTimings> timings(judged.size());
    for (;;) {
        const auto judging = std::chrono::steady_clock::now();
        for (std::size_t j = 0; j < judged.size(); ++j)
            if (standings[j].Result == Sequential::Outcome::Open)
                timings[j] = *collected.Timings(comparisons[judged[j]]);
        Sequential::Look(timings, standings, look, plan);
        run.Looks = look;
        if (!Sequential::AnyOpen(standings))
            break;
        // The next round, for the comparisons still open, if it can end
        // within the budget.
        const std::size_t next = Sequential::RepetitionsAt(plan.FirstLook, look + 1);
        std::vector<ComparisonLoops> open;
        std::size_t decided = 0;
        for (std::size_t j = 0; j < judged.size(); ++j) {
            if (standings[j].Result == Sequential::Outcome::Open)
                open.push_back(comparisons[judged[j]]);
            else
                ++decided;
        }
        // The repetitions still to come, at their loops' mean length so far
        // with a quarter to spare (a busy machine's pace changes from one
        // round to the next), and a look as long as this one.
        double estimate = Since(judging);
        for (const ComparisonLoops& loops : open)
            for (const LoopNames* loop : {&loops.Empty, &loops.First, &loops.Second})
                estimate += 1.25 * collected.RepetitionSeconds(loop->Name).value_or(plan.Budget)
                            * static_cast<double>(next - repetitions);
        if (Since(start) + estimate > plan.Budget) {
            Sequential::OutOfTime(timings, standings, plan);
            break;
        }
        ++look;
        const std::size_t roundRepetitions = next - repetitions;
        repetitions = next;
        if (progress != nullptr)
            progress->Round(look, static_cast<int>(roundRepetitions), decided, judged.size(), plan.Budget);
        RegisterRound(
            open, progress,
            {static_cast<int>(roundRepetitions), [&collected](const std::string& name) -> std::optional<std::int64_t> {
                 return collected.Iterations(name);
             }});
        collected.NextRound();
        // Every loop registered now is one to run: the filter chose them.
        benchmark::RunSpecifiedBenchmarks(&rounds, "all");
    }
    rounds.Finish();
    for (std::size_t j = 0; j < judged.size(); ++j)
        run.Standings[judged[j]] = standings[j];
    run.Seconds = Since(start);
    return run;
}
