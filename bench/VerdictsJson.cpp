/*
 * Builds the JSON object for a run from judged comparisons, one entry for each in the order given.
 * VerdictsJson collects what ComparisonJson assembles from the helpers for loops, intervals,
 * warnings and code. The ordered JSON type keeps members in the order they are added, so the order
 * of the statements is the order of the output. Loop figures are divided by the calls per loop
 * here, while the judgement's figures are written as they come.
 */
#include "VerdictsJson.h"

#include "VerdictText.h"

#include <cmath>
#include <optional>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

Json Number(double value)
{
    // JSON has no way to write NaN or infinity, so both become null.
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json Number(const std::optional<double>& value)
{
    // An empty optional and a number that is not finite both end as null.
    return value ? Number(*value) : Json(nullptr);
}

// Where a figure has no number, "missing" says why, so that a reader never
// takes a null for a result.
Json IntervalJson(const Verdict::Figure& figure)
{
    Json json = {{"estimate", Number(figure.Value)}, {"low", Number(figure.Low)}, {"high", Number(figure.High)},
                 {"low_open", figure.LowOpen}, {"high_open", figure.HighOpen}};
    if (!figure.Missing.empty())
        json["missing"] = figure.Missing;
    return json;
}

std::string_view LoopWord(Verdict::Loop loop)
{
    switch (loop) {
    case Verdict::Loop::Empty:
        return "empty";
    case Verdict::Loop::First:
        return "first";
    case Verdict::Loop::Second:
        return "second";
    }
    return "empty";
}


Json WarningsJson(const Judged& outcome)
{
    const Benchmarked& comparison = *outcome.Comparison;
    // Made an array explicitly: a default value is null, and a comparison without warnings should
    // give [] instead.
    Json warnings = Json::array();
    for (const Verdict::Seen& seen : outcome.Judgement.Warnings) {
        Json warning = {{"kind", Verdict::Word(seen.What)}};
        // Only these two kinds have a text that names a loop, so the others get no "loop" member.
        if (seen.What == Verdict::Warning::TwoSpeeds || seen.What == Verdict::Warning::Outliers)
            warning["loop"] = LoopWord(seen.Where);
        warning["text"] = Verdict::Describe(seen, outcome.Judgement, comparison.First.Label, comparison.Second.Label);
        warnings.push_back(warning);
    }
    return warnings;
}

Json LoopJson(const Measured& measured, const Figures& figures, double calls)
{
    Json each = Json::array();
    for (const double ns : figures.Each)
        each.push_back(Number(ns / calls));
    // A negative deviation marks a loop without a spread and becomes null; 0 is a real result and
    // is kept.
    return {{"label", measured.Label},
            {"routine", measured.Routine},
            {"benchmark", measured.Name},
            {"median", Number(figures.Median / calls)},
            {"stddev", figures.StdDev >= 0 ? Number(figures.StdDev / calls) : Json(nullptr)},
            {"repetitions", each}};
}

Json CodeJson(const RoutineCode::Listing& listing)
{
    // Null keeps a routine that was not found apart from one with zero instructions.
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
        // No winner, for whatever reason, gives null; the "faster" word beside it tells the cases
        // apart.
        return nullptr;
    }
}

Json ComparisonJson(const Judged& outcome)
{
    const Benchmarked& comparison = *outcome.Comparison;
    const double calls = comparison.Compared->CallsPerLoop;
    const Verdict::Judgement& judgement = outcome.Judgement;
    Json code = {{"same", outcome.MachineCode.Same}};
    // The routine names serve as keys next to "same", so the two must differ, or the second
    // listing would replace the first.
    code[outcome.MachineCode.First.Name] = CodeJson(outcome.MachineCode.First);
    code[outcome.MachineCode.Second.Name] = CodeJson(outcome.MachineCode.Second);
    // Loops holds empty, first and second at 0, 1 and 2, and each must be paired with the matching
    // description. The confidence level is one minus the step's level, so 0.05 gives 0.95, and it
    // is null without a step.
    Json json = {{"name", comparison.Compared->Name},
            {"id", comparison.Compared->Id},
            {"calls_per_loop", comparison.Compared->CallsPerLoop},
            {"loops",
             {LoopJson(comparison.Empty, *outcome.Loops[0], calls), LoopJson(comparison.First, *outcome.Loops[1], calls),
              LoopJson(comparison.Second, *outcome.Loops[2], calls)}},
            {"verdict",
             {{"faster", Verdict::Word(judgement.Result)},
              {"faster_routine", FasterRoutine(outcome)},
              {"p_value", Number(judgement.PValue)},
              {"adjusted_p_value", Number(judgement.AdjustedPValue)},
              {"comparisons", judgement.Comparisons},
              {"alpha", judgement.Alpha},
              {"step_alpha", Number(judgement.StepAlpha)},
              {"confidence_level", judgement.StepAlpha ? Json(1 - *judgement.StepAlpha) : Json(nullptr)},
              {"exact", judgement.Exact},
              {"difference", IntervalJson(judgement.Difference)},
              {"median_difference", Number(judgement.MedianDifference)},
              {"ratio", IntervalJson(judgement.Ratio)},
              {"no_net_time", judgement.NoNetTime},
              {"warnings", WarningsJson(outcome)},
              {"text", outcome.Text}}},
            {"code", code}};
    // No test, no p: why not.
    if (!judgement.NoTest.empty())
        json["verdict"]["missing"] = judgement.NoTest;
    return json;
}

} // namespace

nlohmann::ordered_json VerdictsJson(const std::vector<Judged>& outcomes)
{
    // An explicit array again, so that a run without outcomes still gives a list.
    Json comparisons = Json::array();
    for (const Judged& outcome : outcomes)
        comparisons.push_back(ComparisonJson(outcome));
    return {{"unit", "ns per call"}, {"comparisons", comparisons}};
}
