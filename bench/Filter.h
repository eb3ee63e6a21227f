#pragma once

#include <regex>
#include <string>

// --benchmark_filter as the library reads it: an extended regular expression
// searched for in a benchmark's name, "all" or nothing for every benchmark, a
// leading "-" for those that do not match. Read here too, so that a filter
// the library cannot compile, or one that picks nothing, is said before
// anything runs rather than after, with a run that did nothing.
class Filter {
public:
    explicit Filter(const std::string& text);

    // Empty when the library can use it; otherwise why it cannot.
    const std::string& Problem() const { return Fault; }

    // Whether the library runs the benchmark registered under name (its
    // name as the library matches it carries the suffix of wall-clock
    // timing). False for every name when the filter does not compile.
    bool Selects(const std::string& name) const;

private:
    std::regex Pattern;
    bool Negative = false;
    std::string Fault;
};
