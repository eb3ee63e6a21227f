// verdict-simulation [RUNS] [--sequential]: the verdict judged on simulated
// runs, to see how often it is wrong and how often it warns. Not a test: a
// table for docs/companion.md, printed as Markdown. With --sequential, the
// run until sure instead (below).
//
// A run is three comparisons judged together, as the companion's. Each kind
// of timing is simulated with no difference (every routine the same speed)
// and with the second routine 5 % faster, at 5, 10 and 30 repetitions:
// - continuous: 2 % normal noise around each loop's time;
// - discretised: the same, on a clock whose step is 5 % of the routine's time;
// - two speeds: each repetition at the machine's normal speed or 8 % slower,
//   at random;
// - outliers: continuous, and one repetition in twenty 50 % slower.
// Columns: the share of runs without any difference in which a comparison was
// called faster (the run's error rate, at most 5 %); the share of 5 %
// differences found, the right way; whether the ratio's interval holds 1
// exactly when the verdict is "cannot be told apart" (always); the share of
// comparisons that warned, without and with a difference.

#include "Sequential.h"
#include "Verdict.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

enum class Kind { Continuous, Discretised, TwoSpeeds, Outliers };

// The kinds by name, in the order of the rows of both tables.
constexpr struct {
    Kind What;
    const char* Name;
} Kinds[] = {{Kind::Continuous, "continuous"},
             {Kind::Discretised, "discretised"},
             {Kind::TwoSpeeds, "two speeds"},
             {Kind::Outliers, "outliers"}};

constexpr double EmptyNs = 0.2;
constexpr double RoutineNs = 1.0;
constexpr double Effect = 0.05;

struct Counts {
    int NullRuns = 0;
    int FalseRuns = 0;
    int Shifted = 0;
    int Found = 0;
    int Ratios = 0;
    int RatiosAgree = 0;
    int Judged = 0;
    int NullWarned = 0;
    int NullComparisons = 0;
    int ShiftWarned = 0;
};

// count repetitions of a loop of ns a call: 2 % noise, and what kind adds to
// it; on a coarse clock, read to a step of 5 % of the routine's time.
Verdict::Timings Draw(std::mt19937_64& random, Kind kind, double ns, std::size_t count, bool coarse)
{
    std::normal_distribution<double> noise(0.0, 0.02);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    Verdict::Timings values;
    for (std::size_t i = 0; i < count; ++i) {
        double value = ns * (1 + noise(random));
        if (kind == Kind::TwoSpeeds && uniform(random) < 0.5)
            value *= 1.08;
        if (kind == Kind::Outliers && uniform(random) < 0.05)
            value *= 1.5;
        if (coarse) {
            const double step = 0.05 * RoutineNs;
            value = std::round(value / step) * step;
        }
        values.push_back(value);
    }
    return values;
}

class Simulation {
public:
    explicit Simulation(unsigned seed) : Random(seed) { }

    Verdict::Timings Loop(Kind kind, double ns, std::size_t repetitions)
    {
        return Draw(Random, kind, ns, repetitions, kind == Kind::Discretised);
    }

    Verdict::LoopTimings Comparison(Kind kind, std::size_t repetitions, double effect)
    {
        // The empty loop on the same clock, its own speed.
        return {Loop(kind == Kind::Discretised ? Kind::Continuous : kind, EmptyNs, repetitions),
                Loop(kind, RoutineNs, repetitions), Loop(kind, RoutineNs * (1 - effect), repetitions)};
    }

private:
    std::mt19937_64 Random;
};

void Count(Counts& counts, const std::vector<Verdict::Judgement>& judged, bool shifted)
{
    bool anyFaster = false;
    for (const Verdict::Judgement& judgement : judged) {
        ++counts.Judged;
        const bool faster = judgement.Result == Verdict::Outcome::FirstFaster
                            || judgement.Result == Verdict::Outcome::SecondFaster;
        anyFaster = anyFaster || faster;
        if (shifted) {
            ++counts.Shifted;
            counts.Found += judgement.Result == Verdict::Outcome::SecondFaster ? 1 : 0;
            counts.ShiftWarned += judgement.Warnings.empty() ? 0 : 1;
        } else {
            ++counts.NullComparisons;
            counts.NullWarned += judgement.Warnings.empty() ? 0 : 1;
        }
        const Verdict::Figure& ratio = judgement.Ratio;
        if (ratio.Low && ratio.High) {
            ++counts.Ratios;
            counts.RatiosAgree += ratio.Holds(1) == (judgement.Result == Verdict::Outcome::CannotTell) ? 1 : 0;
        }
    }
    if (!shifted) {
        ++counts.NullRuns;
        counts.FalseRuns += anyFaster ? 1 : 0;
    }
}

std::string Percent(int part, int whole)
{
    if (whole == 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", 100.0 * part / whole);
    return text;
}

// The run until sure, in two tables.
//
// Exactly, without simulation: the chance that one look's test calls a
// comparison faster when it is not, on timings without equal values, from
// the distribution of U over every ordering of the two routines' repetitions
// (the test's p depends on U alone there). At the first step of Holm over
// three comparisons, a look is held at its share over three; the chances of
// all looks added up bound the run's (whatever the dependence between the
// looks), and must stay below alpha.
//
// Simulated: runs of three comparisons, looked at after each planned number
// of repetitions up to MaxLooks looks (the budget, in repetitions), every
// comparison alike in each row: no difference (null), the second routine 5 %
// faster (shifted), the two exactly the margin apart on their net times (at
// the margin: a "the same" is false), or 1 % apart (inside: "the same" is
// right, so is "faster"); each kind of timing as for the fixed table.
// Columns: false "faster" over a run, false "the same" over a run, the
// share of comparisons decided each way, and the mean repetitions of each
// loop a comparison took.

constexpr std::size_t MaxLooks = 7;

// The share of the orderings of n + n untied repetitions whose U gives a p
// below level.
double ExactBelow(std::size_t n, double level)
{
    // The distribution of U, built up one repetition at a time:
    // P(n, m, u) = n / (n + m) P(n - 1, m, u - m) + m / (n + m) P(n, m - 1, u).
    std::vector<std::vector<double>> previous(n + 1), current(n + 1);
    for (std::size_t m = 0; m <= n; ++m)
        previous[m] = {1.0}; // no first repetitions: U = 0
    for (std::size_t a = 1; a <= n; ++a) {
        current[0] = {1.0}; // no second repetitions: U = 0
        for (std::size_t m = 1; m <= n; ++m) {
            std::vector<double> u(a * m + 1, 0.0);
            const double takeFirst = static_cast<double>(a) / static_cast<double>(a + m);
            for (std::size_t k = 0; k < previous[m].size(); ++k)
                u[k + m] += takeFirst * previous[m][k];
            for (std::size_t k = 0; k < current[m - 1].size(); ++k)
                u[k] += (1 - takeFirst) * current[m - 1][k];
            current[m] = std::move(u);
        }
        std::swap(previous, current);
    }
    const std::vector<double>& distribution = previous[n];
    double below = 0;
    for (std::size_t u = 0; u < distribution.size(); ++u) {
        // Repetitions that give this U, no two equal: the second's at
        // 0 .. n - 1, each of the first's above as many of them as makes u in
        // all, apart from each other inside their gap.
        Verdict::Timings first, second;
        std::size_t left = u;
        for (std::size_t i = 0; i < n; ++i) {
            second.push_back(static_cast<double>(i));
            const std::size_t above = std::min(left, n);
            left -= above;
            first.push_back(static_cast<double>(above) - 0.5 + 0.4 * static_cast<double>(i) / static_cast<double>(n));
        }
        if (RankSum::MannWhitney(first, second).PValue < level)
            below += distribution[u];
    }
    return below;
}

void PrintBound()
{
    std::printf("| look | repetitions of each loop | share of alpha spent | three comparisons, none different: chance "
                "of a false \"faster\" at Holm's first step | added up over the looks | one comparison: chance at "
                "the whole share | added up |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    double holm = 0;
    double alone = 0;
    const Sequential::Plan plan;
    for (std::size_t look = 1; look <= 10; ++look) {
        const std::size_t n = Sequential::RepetitionsAt(plan.FirstLook, look);
        const double spent = Sequential::Spent(RankSum::Alpha, look);
        // Three comparisons with no difference: any one below its share over
        // three.
        const double three = 3 * ExactBelow(n, spent / 3);
        const double one = ExactBelow(n, spent);
        holm += three;
        alone += one;
        std::printf("| %d | %d | %.5f | %.5f | %.5f | %.5f | %.5f |\n", static_cast<int>(look), static_cast<int>(n),
                    spent, three, holm, one, alone);
        std::fflush(stdout);
    }
}

enum class Truth { Null, Shifted, AtTheMargin, Inside };

struct SequentialCounts {
    std::atomic<int> Runs{0};
    std::atomic<int> FalseFaster{0}; // runs
    std::atomic<int> FalseSame{0};   // runs
    std::atomic<int> Comparisons{0};
    std::atomic<int> Faster{0}; // comparisons, the right way where there is one
    std::atomic<int> WrongWay{0};
    std::atomic<int> Same{0};
    std::atomic<int> Undecided{0};
    std::atomic<long> Repetitions{0};
};

// One comparison's loops, all the repetitions the plan could take; the net
// times of the second routine are the first's over ratio.
Verdict::LoopTimings Loops(std::mt19937_64& random, Kind kind, double ratio, std::size_t count)
{
    const auto loop = [&](double ns, bool coarse) { return Draw(random, kind, ns, count, coarse); };
    const double net = RoutineNs - EmptyNs;
    return {loop(EmptyNs, false), loop(RoutineNs, kind == Kind::Discretised),
            loop(EmptyNs + net / ratio, kind == Kind::Discretised)};
}

Verdict::LoopTimings First(const Verdict::LoopTimings& all, std::size_t n)
{
    const auto head = [n](const Verdict::Timings& values) {
        return Verdict::Timings(values.begin(), values.begin() + static_cast<long>(n));
    };
    return {head(all.Empty), head(all.First), head(all.Second)};
}

void SimulateRun(std::mt19937_64& random, Kind kind, Truth truth, SequentialCounts& counts)
{
    const Sequential::Plan plan;
    const double ratio = truth == Truth::Null      ? 1.0
                         : truth == Truth::Shifted ? 1 / (1 - Effect)
                         : truth == Truth::Inside  ? 1.01
                                                   : 1 + plan.Margin;
    const std::size_t most = Sequential::RepetitionsAt(plan.FirstLook, MaxLooks);
    std::vector<Verdict::LoopTimings> all;
    for (int i = 0; i < 3; ++i)
        all.push_back(Loops(random, kind, ratio, most));
    std::vector<Sequential::Standing> standings(3);
    std::vector<Verdict::LoopTimings> timings(3);
    for (std::size_t look = 1; look <= MaxLooks; ++look) {
        const std::size_t n = Sequential::RepetitionsAt(plan.FirstLook, look);
        for (std::size_t i = 0; i < 3; ++i)
            if (standings[i].Result == Sequential::Outcome::Open)
                timings[i] = First(all[i], n);
        Sequential::Look(timings, standings, look, plan);
        if (!Sequential::AnyOpen(standings))
            break;
    }
    Sequential::OutOfTime(timings, standings, plan);
    bool falseFaster = false;
    bool falseSame = false;
    for (const Sequential::Standing& standing : standings) {
        ++counts.Comparisons;
        counts.Repetitions += static_cast<long>(standing.Repetitions);
        switch (standing.Result) {
        case Sequential::Outcome::FirstFaster:
            // The first routine is never the faster one here.
            falseFaster = true;
            ++counts.WrongWay;
            break;
        case Sequential::Outcome::SecondFaster:
            falseFaster = falseFaster || truth == Truth::Null;
            ++counts.Faster;
            break;
        case Sequential::Outcome::Same:
            falseSame = falseSame || truth == Truth::AtTheMargin || truth == Truth::Shifted;
            ++counts.Same;
            break;
        default:
            ++counts.Undecided;
            break;
        }
    }
    ++counts.Runs;
    counts.FalseFaster += falseFaster ? 1 : 0;
    counts.FalseSame += falseSame ? 1 : 0;
}

void PrintSequential(int runs, unsigned threads)
{
    const struct {
        Truth What;
        const char* Name;
    } truths[] = {{Truth::Null, "no difference"},
                  {Truth::Shifted, "5 % faster"},
                  {Truth::AtTheMargin, "2 % apart, the margin"},
                  {Truth::Inside, "1 % apart"}};
    const Sequential::Plan plan;
    std::printf("%d runs of three comparisons for each row, at most %d looks (%d repetitions of each loop).\n\n", runs,
                static_cast<int>(MaxLooks), static_cast<int>(Sequential::RepetitionsAt(plan.FirstLook, MaxLooks)));
    std::printf("| timings | truth | false \"faster\" over a run | false \"the same\" over a run | faster | the same | "
                "undecided | repetitions, mean |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    unsigned seed = 1000;
    for (const auto& kind : Kinds) {
        for (const auto& truth : truths) {
            SequentialCounts counts;
            std::atomic<int> next{0};
            std::vector<std::thread> workers;
            const unsigned base = seed++;
            for (unsigned t = 0; t < threads; ++t) {
                workers.emplace_back([&, t] {
                    std::mt19937_64 random(base * 1000 + t);
                    while (next++ < runs)
                        SimulateRun(random, kind.What, truth.What, counts);
                });
            }
            for (std::thread& worker : workers)
                worker.join();
            std::printf("| %s | %s | %s | %s | %s | %s | %s | %.0f |\n", kind.Name, truth.Name,
                        Percent(counts.FalseFaster, counts.Runs).c_str(),
                        truth.What == Truth::AtTheMargin || truth.What == Truth::Shifted
                            ? Percent(counts.FalseSame, counts.Runs).c_str()
                            : "-",
                        Percent(counts.Faster + counts.WrongWay, counts.Comparisons).c_str(),
                        Percent(counts.Same, counts.Comparisons).c_str(),
                        Percent(counts.Undecided, counts.Comparisons).c_str(),
                        static_cast<double>(counts.Repetitions) / counts.Comparisons);
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
    const bool sequential = argc > 2 && std::string_view(argv[2]) == "--sequential";
    if (runs <= 0 || (argc > 2 && !sequential) || argc > 3) {
        std::fprintf(stderr, "usage: verdict-simulation [RUNS] [--sequential]\n");
        return 2;
    }
    if (sequential) {
        PrintBound();
        std::printf("\n");
        // A few threads: the machine is shared.
        PrintSequential(runs, std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
        return 0;
    }
    std::printf("%d runs of three comparisons each, for each row and column.\n\n", runs);
    std::printf("| timings | repetitions | false \"faster\" over a run | 5 %% difference found | ratio's interval "
                "agrees | warned, no difference | warned, 5 %% difference |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    unsigned seed = 1;
    for (const auto& kind : Kinds) {
        for (const std::size_t repetitions : {5u, 10u, 30u}) {
            Simulation simulation(seed++);
            Counts counts;
            for (int run = 0; run < runs; ++run) {
                for (const double effect : {0.0, Effect}) {
                    std::vector<Verdict::LoopTimings> comparisons;
                    for (int i = 0; i < 3; ++i)
                        comparisons.push_back(simulation.Comparison(kind.What, repetitions, effect));
                    Count(counts, Verdict::JudgeRun(comparisons), effect != 0);
                }
            }
            std::printf("| %s | %d | %s | %s | %s | %s | %s |\n", kind.Name, static_cast<int>(repetitions),
                        Percent(counts.FalseRuns, counts.NullRuns).c_str(),
                        Percent(counts.Found, counts.Shifted).c_str(),
                        Percent(counts.RatiosAgree, counts.Ratios).c_str(),
                        Percent(counts.NullWarned, counts.NullComparisons).c_str(),
                        Percent(counts.ShiftWarned, counts.Shifted).c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
