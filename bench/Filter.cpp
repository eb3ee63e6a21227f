/*
 * Reads the filter's text once into a pattern, a sign and any compile error, so that judging a
 * name takes one search and one comparison.
 */
#include "Filter.h"

Filter::Filter(const std::string& text)
{
    std::string pattern = text.empty() || text == "all" ? "." : text;
    if (pattern[0] == '-') {
        pattern.erase(0, 1);
        Negative = true;
    }
    try {
        Pattern = std::regex(pattern, std::regex::extended);
    } catch (const std::regex_error& e) {
        Fault = e.what();
    }
}

bool Filter::Selects(const std::string& name) const
{
    return Fault.empty() && std::regex_search(name + "/real_time", Pattern) != Negative;
}
