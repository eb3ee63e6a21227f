#pragma once

#include <string>
#include <string_view>

// The words and numbers every output prints, each by one rule, so that the
// console, the JSON's texts and the report page can never print one figure
// two ways.
namespace Wording {

// Nanoseconds to three places; a value those would show as 0 that is not 0,
// to two significant digits, so that a bound beside 0 is not read as 0:
// "6.000", "0.000" for 0 alone, "-0.00011".
std::string Ns(double ns);

// The p-value as the verdicts give it: "p < 0.001", "p = 0.021".
std::string PValue(double p);

// A fraction in per cent, to a tenth where it has one: 0.95 is "95 %",
// 0.975 "97.5 %", 0.05 / 3 "1.7 %"; just short of 1, as many places as keep
// it short of 100: 0.99987 is "99.98 %".
std::string Percent(double fraction);

// A ratio of two routines' times, to two places: "4.99", "1.00".
std::string Ratio(double ratio);

// A name or a path given by the user, in single quotes: 'report.html'.
std::string Quoted(std::string_view text);

// "×" in UTF-8, spelled out so that every compiler's source and execution
// character sets agree on it.
inline constexpr std::string_view Times = "\xc3\x97";

// An open end of a ratio's interval at 1: not 1 itself, but every ratio just
// inside it, "just over 1" for the lower end, "just under 1" for the upper.
std::string JustInsideOne(bool lower);

// A line under a comparison's headline, indented: "  text\n".
std::string Line(std::string_view text);

} // namespace Wording
