#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// The JSON output as one document: the library's, read as data, with the
// program's own member added under name. Throws a std::exception that says
// why when the library's output is not a JSON object.
std::string JsonDocument(std::string_view library, std::string_view name, nlohmann::ordered_json member);
