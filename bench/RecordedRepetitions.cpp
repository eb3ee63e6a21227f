/*
 * Judges timings recorded in a JSON file instead of measuring any, and lists the known comparisons
 * as JSON. The whole file is first read into one LoopTimings per comparison; only then does
 * Verdict::JudgeRun see them, all together, because its adjustment depends on how many there are.
 * A file that cannot be read or has the wrong shape gives a message on stderr, a result of 1 and
 * nothing on out.
 */
#include "RecordedRepetitions.h"

#include "JsonOutput.h"

#include <fmt/format.h>

#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

Verdict::Timings TimingsOf(const Json& comparison, const char* loop)
{
    const Json& values = comparison.at(loop);
    // Iterating a JSON number visits the number itself once, so without this check a bare 12.5
    // would pass as a list of one timing.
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
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw std::runtime_error("it cannot be opened");
        std::ostringstream text;
        text << file.rdbuf();
        const Json document = Json::parse(text.str());
        for (const Json& comparison : document.at("comparisons"))
            timings.push_back(
                {TimingsOf(comparison, "empty"), TimingsOf(comparison, "first"), TimingsOf(comparison, "second")});
    } catch (const std::exception& e) {
        fmt::print(stderr, "wordbench-bench: '{}' is not a file of repetitions to judge: {}\n", path, e.what());
        return 1;
    }
    Json verdicts = Json::array();
    for (const Verdict::Judgement& judgement : Verdict::JudgeRun(timings))
        verdicts.push_back(VerdictJson(judgement, nullptr, nullptr));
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
