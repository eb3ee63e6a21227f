#pragma once

#include "Renderer.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string_view>

// The JSON output: the library's own document, with a member "wordbench"
// holding per comparison its loops with every repetition, its verdict and
// its machine code, in nanoseconds per call. A figure that is not a number
// is null.
class JsonOutput : public Renderer {
public:
    // Into out: standard output, or the file of --benchmark_out.
    explicit JsonOutput(std::ostream& out);

    bool Render(const RunModel& run) override;

private:
    std::ostream& Out;
};

// A comparison's verdict as that member holds it, the routines labelled as
// given in its warnings' words.
nlohmann::ordered_json VerdictJson(const Verdict::Judgement& judgement, std::string_view firstLabel,
                                   std::string_view secondLabel);

// What a comparison is, as that member names it: its name, id, calls per
// loop and each loop's label, routine and benchmark name.
nlohmann::ordered_json ComparisonJson(const ComparisonLoops& loops);
