#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// The library's JSON text with the words it writes for figures that are not
// numbers (NaN, Infinity, signed or not), which JSON lacks, as null; strings
// are left as they are.
std::string WithNonFiniteAsNull(std::string_view text);

// text with each byte that is not part of UTF-8 as U+FFFD, so that it can be
// a JSON string.
std::string AsUtf8(std::string_view text);

// The JSON output as one document: the library's, read as data, with the
// program's own member added under name. Throws a std::exception that says
// why when the library's output is not a JSON object. A figure that is not
// a number is null in it.
std::string JsonDocument(std::string_view library, std::string_view name, nlohmann::ordered_json member);
