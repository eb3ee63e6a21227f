/*
 * Offers the run's judging to other programs through JSON: one function judges repetitions read
 * from a file, the other prints how the comparisons are named. The file is read and taken apart
 * completely before anything is judged or printed, so a bad entry anywhere in it gives a line on
 * stderr and no partial output.
 */
#include "RecordedRepetitions.h"

#include "CheckedOutput.h"
#include "Defaults.h"
#include "JsonOutput.h"
#include "Wording.h"

#include <fmt/format.h>

#include <exception>
#include <stdexcept>
#include <utility>

namespace {

using Json = nlohmann::ordered_json;

// The most a file of repetitions is read to: a million repetitions of every
// loop written out take some 60 MB.
constexpr std::size_t LargestRecord = 256U * 1024U * 1024U;

// A missing member makes at throw, and an entry that is not a number, such as null, makes get
// throw; JudgeRecorded catches both and turns them into its exit status.
Verdict::Timings TimingsOf(const Json& comparison, const char* loop)
{
    const Json& values = comparison.at(loop);
    if (!values.is_array())
        throw std::runtime_error(fmt::format("\"{}\" is not a list of timings", loop));
    Verdict::Timings timings;
    for (const Json& value : values)
        timings.push_back(value.get<double>());
    return timings;
}

} // namespace

int JudgeRecorded(std::FILE* out, const std::string& path)
{
    std::vector<Verdict::LoopTimings> timings;
    std::vector<std::pair<std::string, std::string>> labels;
    try {
        // Bounded: a device that never ends (/dev/zero) is refused, not read
        // until memory runs out.
        std::string text;
        std::string problem;
        if (!ReadWhole(path, LargestRecord, text, problem))
            throw std::runtime_error(problem);
        const Json document = Json::parse(text);
        for (const Json& comparison : document.at("comparisons")) {
            timings.push_back(
                {TimingsOf(comparison, "empty"), TimingsOf(comparison, "first"), TimingsOf(comparison, "second")});
            // When labels are given, at(1) throws on a list shorter than two; entries after the
            // second are ignored.
            const Json named = comparison.value("labels", Json::array({"the first", "the second"}));
            labels.emplace_back(named.at(0).get<std::string>(), named.at(1).get<std::string>());
        }
    } catch (const std::exception& e) {
        fmt::print(stderr, "wordbench-bench: {} is not a file of repetitions to judge: {}\n", Wording::Quoted(path),
                   e.what());
        return ExitStatus::UnreadableInput;
    }
    Json verdicts = Json::array();
    const std::vector<Verdict::Judgement> judgements = Verdict::JudgeRun(timings);
    // Labels and timings were added together, one of each per comparison, so index i names the
    // right pair.
    for (std::size_t i = 0; i < judgements.size(); ++i)
        verdicts.push_back(VerdictJson(judgements[i], labels[i].first, labels[i].second));
    // The doubled braces make an object with one member, not a list of two values.
    fmt::print(out, "{}\n", Json{{"verdicts", verdicts}}.dump(2));
    return 0;
}

void PrintComparisons(std::FILE* out, const std::vector<ComparisonLoops>& comparisons)
{
    Json list = Json::array();
    for (const ComparisonLoops& comparison : comparisons)
        list.push_back(ComparisonJson(comparison));
    fmt::print(out, "{}\n", Json{{"comparisons", list}}.dump(2));
}
