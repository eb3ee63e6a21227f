// verdict-simulation [RUNS]: the verdict judged on simulated runs, to see
// how often it is wrong and how often it warns. Not a test: a table for
// docs/companion.md, printed as Markdown.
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

#include "Verdict.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Kind { Continuous, Discretised, TwoSpeeds, Outliers };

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

class Simulation {
public:
    explicit Simulation(unsigned seed) : Random(seed) { }

    Verdict::Timings Loop(Kind kind, double ns, std::size_t repetitions)
    {
        std::normal_distribution<double> noise(0.0, 0.02);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        Verdict::Timings values;
        for (std::size_t i = 0; i < repetitions; ++i) {
            double value = ns * (1 + noise(Random));
            if (kind == Kind::TwoSpeeds && uniform(Random) < 0.5)
                value *= 1.08;
            if (kind == Kind::Outliers && uniform(Random) < 0.05)
                value *= 1.5;
            if (kind == Kind::Discretised) {
                const double step = 0.05 * RoutineNs;
                value = std::round(value / step) * step;
            }
            values.push_back(value);
        }
        return values;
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

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (runs <= 0) {
        std::fprintf(stderr, "usage: verdict-simulation [RUNS]\n");
        return 2;
    }
    const struct {
        Kind What;
        const char* Name;
    } kinds[] = {{Kind::Continuous, "continuous"},
                 {Kind::Discretised, "discretised"},
                 {Kind::TwoSpeeds, "two speeds"},
                 {Kind::Outliers, "outliers"}};
    std::printf("%d runs of three comparisons each, for each row and column.\n\n", runs);
    std::printf("| timings | repetitions | false \"faster\" over a run | 5 %% difference found | ratio's interval "
                "agrees | warned, no difference | warned, 5 %% difference |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    unsigned seed = 1;
    for (const auto& kind : kinds) {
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
