#include "VerdictsJson.h"

#include <cmath>
#include <optional>

namespace {

using Json = nlohmann::ordered_json;

Json Number(double value)
{
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json Number(const std::optional<double>& value)
{
    return value ? Number(*value) : Json(nullptr);
}

Json IntervalJson(const Verdict::Figure& figure)
{
    return {{"estimate", Number(figure.Value)}, {"low", Number(figure.Low)}, {"high", Number(figure.High)}};
}

Json LoopJson(const Measured& measured, const Figures& figures, double calls)
{
    Json each = Json::array();
    for (const double ns : figures.Each)
        each.push_back(Number(ns / calls));
    return {{"label", measured.Label},
            {"routine", measured.Routine},
            {"benchmark", measured.Name},
            {"median", Number(figures.Median / calls)},
            {"stddev", figures.StdDev >= 0 ? Number(figures.StdDev / calls) : Json(nullptr)},
            {"repetitions", each}};
}

Json CodeJson(const RoutineCode::Listing& listing)
{
    if (!listing.Found)
        return nullptr;
    return {{"instructions", listing.Instructions.size()}, {"bytes", listing.Size}, {"calls", listing.Calls}};
}

Json FasterRoutine(const Judged& outcome)
{
    switch (outcome.Judgement.Result) {
    case Verdict::Outcome::FirstFaster:
        return outcome.Comparison->First.Routine;
    case Verdict::Outcome::SecondFaster:
        return outcome.Comparison->Second.Routine;
    default:
        return nullptr;
    }
}

Json ComparisonJson(const Judged& outcome)
{
    const Benchmarked& comparison = *outcome.Comparison;
    const double calls = comparison.Compared->CallsPerLoop;
    const Verdict::Judgement& judgement = outcome.Judgement;
    Json code = {{"same", outcome.MachineCode.Same}};
    code[outcome.MachineCode.First.Name] = CodeJson(outcome.MachineCode.First);
    code[outcome.MachineCode.Second.Name] = CodeJson(outcome.MachineCode.Second);
    return {{"name", comparison.Compared->Name},
            {"id", comparison.Compared->Id},
            {"calls_per_loop", comparison.Compared->CallsPerLoop},
            {"loops",
             {LoopJson(comparison.Empty, *outcome.Loops[0], calls), LoopJson(comparison.First, *outcome.Loops[1], calls),
              LoopJson(comparison.Second, *outcome.Loops[2], calls)}},
            {"verdict",
             {{"faster", Verdict::Word(judgement.Result)},
              {"faster_routine", FasterRoutine(outcome)},
              {"p_value", Number(judgement.PValue)},
              {"exact", judgement.Exact},
              {"difference", IntervalJson(judgement.Difference)},
              {"ratio", IntervalJson(judgement.Ratio)},
              {"largest_cv", Number(judgement.LargestCv)},
              {"noisy", judgement.Noisy},
              {"text", outcome.Text}}},
            {"code", code}};
}

} // namespace

nlohmann::ordered_json VerdictsJson(const std::vector<Judged>& outcomes)
{
    Json comparisons = Json::array();
    for (const Judged& outcome : outcomes)
        comparisons.push_back(ComparisonJson(outcome));
    return {{"unit", "ns per call"}, {"comparisons", comparisons}};
}
