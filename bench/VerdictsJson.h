#pragma once

#include "Judgements.h"

#include <nlohmann/json.hpp>

#include <vector>

// The "wordbench" member of the JSON output: per comparison its loops with
// every repetition, its verdict and its machine code, in nanoseconds per
// call. A figure that is not a number is null.
nlohmann::ordered_json VerdictsJson(const std::vector<Judged>& outcomes);
