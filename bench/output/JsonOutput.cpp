/*
 * Turns a run into one JSON member, "wordbench", and writes it to a stream inside the library's
 * own JSON document. Small functions each build one part from the model, and ResultJson joins them
 * for a comparison: its names, its loops' figures, the verdict and the code's size. VerdictJson
 * and ComparisonJson give the same shapes to callers that have only a judgement or only the loops'
 * names. Members appear in the order they are first set, as the JSON type is the ordered one.
 * Figures that are absent or not finite become null, so a reader finds the key either way.
 */
#include "JsonOutput.h"

#include "JsonDocument.h"
#include "SequentialText.h"
#include "VerdictText.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <optional>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

// JSON has no NaN or infinity, so these are made null here, in the value itself.
Json Number(double value)
{
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// Null has two sources here: no value at all, or a value that is not finite.
Json Number(const std::optional<double>& value)
{
    return value ? Number(*value) : Json(nullptr);
}

// Where a figure has no number, "missing" says why, so that a reader never
// takes a null for a result.
Json IntervalJson(const Verdict::Figure& figure)
{
    Json json = {{"estimate", Number(figure.Value)},
                 {"low", Number(figure.Low)},
                 {"high", Number(figure.High)},
                 {"low_open", figure.LowOpen},
                 {"high_open", figure.HighOpen}};
    // The key is left out, not written empty, when there is nothing to explain.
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
    // Reached only by a value outside the three named loops.
    return "empty";
}

// What was seen that could change the answer, each in words with the
// routines' labels.
Json WarningsJson(const Verdict::Judgement& judgement, std::string_view firstLabel, std::string_view secondLabel)
{
    // Made an array from the start, so that no warnings gives [] and not null.
    Json warnings = Json::array();
    for (const Verdict::Seen& seen : judgement.Warnings) {
        Json warning = {{"kind", Verdict::Word(seen.What)}};
        // "loop" and "step" are there just for the kinds that carry them, so a reader has to go by
        // "kind" first; "text" is in every warning.
        if (seen.What == Verdict::Warning::TwoSpeeds || seen.What == Verdict::Warning::Outliers)
            warning["loop"] = LoopWord(seen.Where);
        if (seen.What == Verdict::Warning::CoarseClock)
            warning["step"] = Number(seen.Step);
        warning["text"] = Verdict::Describe(seen, judgement, firstLabel, secondLabel);
        warnings.push_back(warning);
    }
    return warnings;
}

// Names alone, for a loop with or without figures; the overload below adds the figures after them.
Json LoopJson(const LoopNames& names)
{
    return {{"label", names.Label}, {"routine", names.Routine}, {"benchmark", names.Name}};
}

Json LoopJson(const LoopNames& names, const LoopRepetitions& repetitions)
{
    Json each = Json::array();
    // Each repetition is kept in the model's order, and one that is not finite holds its place as
    // null.
    for (const double ns : repetitions.Each)
        each.push_back(Number(ns));
    Json json = LoopJson(names);
    json["median"] = Number(repetitions.Median);
    json["stddev"] = Number(repetitions.StdDev);
    json["repetitions"] = each;
    return json;
}

// A routine that was not found is null as a whole, so that it is not taken for one of zero
// instructions.
Json CodeJson(const Disassembly::Listing& listing)
{
    if (!listing.Found)
        return nullptr;
    return {{"instructions", listing.Instructions.size()}, {"bytes", listing.Size}, {"calls", listing.Calls}};
}

Json FasterRoutine(const Verdict::Judgement& judgement, const ComparisonLoops& loops)
{
    switch (judgement.Result) {
    case Verdict::Outcome::FirstFaster:
        return loops.First.Routine;
    case Verdict::Outcome::SecondFaster:
        return loops.Second.Routine;
    // With neither routine faster there is none to name; "faster" still carries the outcome's
    // word.
    default:
        return nullptr;
    }
}

// The verdict's members; of a comparison of the run, also the faster routine
// and the verdict in words.
Json VerdictMembers(const Verdict::Judgement& judgement, std::string_view firstLabel, std::string_view secondLabel,
                    const ComparisonResult* comparison)
{
    Json json = {{"faster", Verdict::Word(judgement.Result)}};
    // The null check guards both members that need more than the judgement: this one and "text"
    // below.
    if (comparison != nullptr)
        json["faster_routine"] = FasterRoutine(judgement, comparison->Loops);
    json["p_value"] = Number(judgement.PValue);
    json["adjusted_p_value"] = Number(judgement.AdjustedPValue);
    json["comparisons"] = judgement.Comparisons;
    json["alpha"] = judgement.Alpha;
    json["step_alpha"] = Number(judgement.StepAlpha);
    // The level that goes with the step's alpha: 0.025 gives 0.975. Without a step alpha there is
    // no level, hence null and not 1.
    json["confidence_level"] = judgement.StepAlpha ? Json(1 - *judgement.StepAlpha) : Json(nullptr);
    json["exact"] = judgement.Exact;
    json["difference"] = IntervalJson(judgement.Difference);
    json["median_difference"] = Number(judgement.MedianDifference);
    json["ratio"] = IntervalJson(judgement.Ratio);
    json["no_net_time"] = judgement.NoNetTime;
    json["warnings"] = WarningsJson(judgement, firstLabel, secondLabel);
    if (comparison != nullptr)
        json["text"] = comparison->VerdictText;
    // No test, no p: why not.
    if (!judgement.NoTest.empty())
        json["missing"] = judgement.NoTest;
    return json;
}

// Where a comparison of a run until sure stands, and on what.
Json StandingJson(const Sequential::Standing& standing, const std::string& text)
{
    // SameLevel is an alpha, turned into a confidence level as in the verdict: 0.1 gives 0.9. At
    // zero it is written as null, since 1 - 0 would read as full confidence.
    Json json = {{"outcome", Sequential::Word(standing.Result)},
                 {"look", standing.Look},
                 {"repetitions", standing.Repetitions},
                 {"look_alpha", standing.LookAlpha},
                 {"same", IntervalJson(standing.Same)},
                 {"same_confidence_level", standing.SameLevel > 0 ? Json(1 - standing.SameLevel) : Json(nullptr)},
                 {"cv", Number(standing.Cv)},
                 {"hidden_under", Number(standing.HiddenUnder)},
                 {"repetitions_needed", standing.RepetitionsNeeded ? Json(*standing.RepetitionsNeeded) : Json(nullptr)},
                 {"text", text}};
    return json;
}

Json UntilSureJson(const UntilSureRun& run)
{
    return {{"first_look", run.Plan.FirstLook}, {"margin", run.Plan.Margin}, {"budget", run.Plan.Budget},
            {"alpha", run.Plan.Alpha},          {"looks", run.Looks},        {"seconds", run.Seconds}};
}

Json ContextJson(const RunContext& context)
{
    return {{"version", context.Version},  {"compiler", context.Compiler},
            {"flags", context.Flags},      {"barriers", context.Barriers},
            {"cpu", context.Cpu},          {"load", context.Load},
            {"date", context.Date},        {"repetitions", context.Repetitions},
            {"min_time", context.MinTime}, {"command_line", context.CommandLine}};
}

// Dereferences the judgement and all three loops' figures without checking, so it must be given
// only a comparison that has them; Render passes those that Judged returns.
Json ResultJson(const ComparisonResult& comparison)
{
    const ComparisonLoops& loops = comparison.Loops;
    Json json = ComparisonJson(loops);
    // ComparisonJson has already set "loops" with names alone. Assigning replaces that value but
    // keeps its place among the members.
    json["loops"] = {LoopJson(loops.Empty, *comparison.Empty), LoopJson(loops.First, *comparison.First),
                     LoopJson(loops.Second, *comparison.Second)};
    json["verdict"] = VerdictMembers(*comparison.Judgement, loops.First.Label, loops.Second.Label, &comparison);
    // Goes inside "verdict", so that member has to be set first: assigning it afterwards would
    // drop this one.
    if (comparison.Standing)
        json["verdict"]["until_sure"] = StandingJson(*comparison.Standing, comparison.Stands);
    Json code = {{"same", comparison.Code.Same}};
    // The keys are the routines' own names, beside the fixed key "same".
    code[comparison.Code.First.Name] = CodeJson(comparison.Code.First);
    code[comparison.Code.Second.Name] = CodeJson(comparison.Code.Second);
    json["code"] = code;
    return json;
}

} // namespace

// As in a run's output, but without "faster_routine" and "text", which need a whole comparison.
Json VerdictJson(const Verdict::Judgement& judgement, std::string_view firstLabel, std::string_view secondLabel)
{
    return VerdictMembers(judgement, firstLabel, secondLabel, nullptr);
}

Json ComparisonJson(const ComparisonLoops& loops)
{
    // Braces around name and value pairs make an object; the inner ones hold three objects and so
    // make an array, in the order empty, first, second.
    return {{"name", loops.Compared->Name},
            {"id", loops.Compared->Id},
            {"calls_per_loop", loops.Compared->CallsPerLoop},
            {"loops", {LoopJson(loops.Empty), LoopJson(loops.First), LoopJson(loops.Second)}}};
}

// A stream cannot be copied, so it is held by reference and has to outlive this object.
JsonOutput::JsonOutput(std::ostream& out) : Out(out) { }

bool JsonOutput::Render(const RunModel& run)
{
    // Nothing when nothing ran, as with --benchmark_list_tests.
    if (run.LibraryJson.empty())
        return true;
    Json comparisons = Json::array();
    // The range is a member of the temporary that Judged returns, which keeps the whole temporary
    // alive for the loop.
    for (const ComparisonResult* comparison : Judged(run).Comparisons)
        comparisons.push_back(ResultJson(*comparison));
    Json member = {{"unit", "ns per call"}, {"comparisons", comparisons}, {"context", ContextJson(run.Context)}};
    if (run.UntilSure)
        member["until_sure"] = UntilSureJson(*run.UntilSure);
    // The reason in words, present only when there is one.
    if (!run.NothingRan.empty())
        member["nothing_ran"] = run.NothingRan;
    try {
        // The document is complete as a string before anything is written, so when JsonDocument
        // throws, the stream has received nothing. The member is moved from and must not be used
        // after this.
        Out << JsonDocument(run.LibraryJson, "wordbench", std::move(member));
    } catch (const std::exception& e) {
        fmt::print(stderr, "wordbench-bench: Google Benchmark's JSON output cannot be read: {}\n", e.what());
        return false;
    }
    return true;
}
