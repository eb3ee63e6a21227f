#include "Verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numeric>

namespace Verdict {

namespace {

double Cv(const Timings& values)
{
    if (values.size() < 2)
        return 0;
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    double squares = 0;
    for (const double value : values)
        squares += (value - mean) * (value - mean);
    const double stddev = std::sqrt(squares / static_cast<double>(values.size() - 1));
    const double median = RankSum::Median(values);
    return median > 0 ? stddev / median : 0;
}

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string Format(const char* format, ...)
{
    char buffer[256];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Nanoseconds to three places, without the "-0.000" of a tiny negative value.
double Shown(double ns)
{
    return std::abs(ns) < 0.0005 ? 0.0 : ns;
}

std::string PValue(const RankSum::UTest& test)
{
    return test.PValue < 0.001 ? std::string("p < 0.001") : Format("p = %.3f", test.PValue);
}

std::string Line(std::string_view text)
{
    return "  " + std::string(text) + "\n";
}

} // namespace

Judgement Judge(const LoopTimings& timings)
{
    Judgement judgement;
    judgement.FirstRepetitions = timings.First.size();
    judgement.SecondRepetitions = timings.Second.size();
    judgement.LargestCv = std::max(Cv(timings.First), Cv(timings.Second));
    judgement.Noisy = judgement.LargestCv > NoisyCv;
    if (RankSum::SmallestPValue(timings.First.size(), timings.Second.size()) >= RankSum::Alpha)
        return judgement;

    judgement.Test = RankSum::MannWhitney(timings.First, timings.Second);
    judgement.Difference = RankSum::Shift(timings.First, timings.Second);
    if (judgement.Test.PValue >= RankSum::Alpha || judgement.Difference.Estimate == 0)
        judgement.Result = Outcome::CannotTell;
    else
        judgement.Result = judgement.Difference.Estimate < 0 ? Outcome::FirstFaster : Outcome::SecondFaster;
    judgement.Ratio = judgement.Result == Outcome::FirstFaster
        ? RankSum::NetRatio(timings.Second, timings.First, timings.Empty)
        : RankSum::NetRatio(timings.First, timings.Second, timings.Empty);
    return judgement;
}

std::string Describe(const Judgement& judgement, std::string_view name, std::string_view firstLabel,
                     std::string_view secondLabel, bool sameCode)
{
    const auto text = [](std::string_view view) { return std::string(view); };
    std::string out = text(name) + ": ";
    if (judgement.Result == Outcome::TooFewRepetitions) {
        out += Format("no verdict from %d + %d repetitions, too few for the test to find any "
                      "difference\n",
                      static_cast<int>(judgement.FirstRepetitions), static_cast<int>(judgement.SecondRepetitions));
        return out + Line("(run with --benchmark_repetitions=10 or more)");
    }

    const bool firstFaster = judgement.Result == Outcome::FirstFaster;
    const std::string faster = text(firstFaster ? firstLabel : secondLabel);
    const std::string slower = text(firstFaster ? secondLabel : firstLabel);
    const RankSum::Interval& d = judgement.Difference;
    const std::string range = d.Valid ? Format(" (%.3f to %.3f)", Shown(d.Low), Shown(d.High)) : std::string();
    const RankSum::Interval& r = judgement.Ratio;
    const std::string ratioRange = r.Valid ? Format(" (%.2f to %.2f)", r.Low, r.High) : std::string();

    if (judgement.Result == Outcome::CannotTell) {
        out += text(firstLabel) + " and " + text(secondLabel) + " cannot be told apart on this machine\n";
        out += Line(Format("%s - %s: %.3f ns a call%s, within the noise", text(firstLabel).c_str(),
                           text(secondLabel).c_str(), Shown(d.Estimate), range.c_str()));
        if (!std::isnan(r.Estimate))
            out += Line(Format("%s / %s net of the empty loop: %.2f%s", text(firstLabel).c_str(),
                               text(secondLabel).c_str(), r.Estimate, ratioRange.c_str()));
    } else {
        out += faster + " is faster\n";
        const double by = std::abs(d.Estimate);
        const std::string byRange = d.Valid ? Format(" (%.3f to %.3f)", std::min(std::abs(d.Low), std::abs(d.High)),
                                                     std::max(std::abs(d.Low), std::abs(d.High)))
                                            : std::string();
        out += Line(Format("by %.3f ns a call%s", by, byRange.c_str()));
        if (std::isnan(r.Estimate))
            out += Line("net of the empty loop the faster routine takes no measurable time: no ratio");
        else
            out += Line(Format("%s takes %.2f times as long net of the empty loop%s", slower.c_str(),
                               r.Estimate, ratioRange.c_str()));
    }
    out += Line(Format("how sure: %s, Mann-Whitney U over %d + %d repetitions; spread (cv) up to %.1f %%",
                       PValue(judgement.Test).c_str(), static_cast<int>(judgement.FirstRepetitions),
                       static_cast<int>(judgement.SecondRepetitions), 100 * judgement.LargestCv));
    if (judgement.Noisy)
        out += Line("the spread is large: the machine was busy; run again before trusting this");
    if (sameCode) {
        out += Line(judgement.Result == Outcome::CannotTell
                        ? "the two routines are the same machine code: the same time is expected"
                        : "but the two routines are the same machine code: the difference is the "
                          "machine's noise, not the code's");
    }
    return out;
}

std::string_view Word(Outcome outcome)
{
    switch (outcome) {
    case Outcome::FirstFaster:
        return "first";
    case Outcome::SecondFaster:
        return "second";
    case Outcome::CannotTell:
        return "indistinguishable";
    case Outcome::TooFewRepetitions:
        break;
    }
    return "too few repetitions";
}

} // namespace Verdict
