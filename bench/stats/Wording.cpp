/*
 * Stateless formatters that turn figures and names into text, with special cases where plain
 * rounding would mislead.
 */
#include "Wording.h"

#include <fmt/format.h>

#include <cmath>

namespace Wording {

std::string Ns(double ns)
{
    // Also catches negative zero, which would otherwise print as "-0.000".
    if (ns == 0)
        return "0.000";
    if (std::abs(ns) < 0.0005)
        return fmt::format("{:.2g}", ns);
    return fmt::format("{:.3f}", ns);
}

std::string PValue(double p)
{
    return p < 0.001 ? std::string("p < 0.001") : fmt::format("p = {:.3f}", p);
}

std::string Percent(double fraction)
{
    // A level just short of 100 % is not 100 %: as many digits as show it,
    // cut, never rounded up to it.
    if (fraction < 1 && 100 * fraction >= 99.95) {
        // For 0.99987, -log10(0.00013) is about 3.89, so ceil gives 4 and digits is 2;
        // floor(9998.7) / 100 then prints 99.98.
        const int digits = static_cast<int>(std::ceil(-std::log10(1 - fraction))) - 2;
        const double scale = std::pow(10.0, digits);
        return fmt::format("{:.{}f} %", std::floor(100 * fraction * scale) / scale, digits);
    }
    std::string text = fmt::format("{:.1f}", 100 * fraction);
    // Drops only a zero tenth: "95.0" becomes "95", while "97.5" stays.
    if (text.ends_with(".0"))
        text.resize(text.size() - 2);
    return text + " %";
}

std::string Ratio(double ratio)
{
    return fmt::format("{:.2f}", ratio);
}

std::string Quoted(std::string_view text)
{
    return fmt::format("'{}'", text);
}

std::string JustInsideOne(bool lower)
{
    return lower ? "just over 1" : "just under 1";
}

std::string Line(std::string_view text)
{
    return "  " + std::string(text) + "\n";
}

} // namespace Wording
