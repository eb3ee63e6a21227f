#include "TwoReadings.h"

#include "RankSum.h"

#include <cmath>
#include <vector>

namespace TwoReadings {

Rates FalseFaster(std::size_t repetitions)
{
    const std::size_t n = repetitions;
    // The binomial chances of a upper readings of n, each reading a half.
    std::vector<double> chance(n + 1);
    for (std::size_t a = 0; a <= n; ++a)
        chance[a] = std::exp(std::lgamma(static_cast<double>(n) + 1) - std::lgamma(static_cast<double>(a) + 1)
                             - std::lgamma(static_cast<double>(n - a) + 1) - static_cast<double>(n) * std::log(2.0));
    const auto sample = [n](std::size_t upper) {
        std::vector<double> values(n, 1.0);
        for (std::size_t i = 0; i < upper; ++i)
            values[i] = 2.0;
        return values;
    };
    // Holm over three comparisons finds one when the smallest p is below
    // its first step, Alpha / 3; the three are independent.
    double one = 0;
    double first = 0;
    for (std::size_t a = 0; a <= n; ++a) {
        const std::vector<double> x = sample(a);
        // p(a, b) = p(b, a) = p(n - b, n - a), the readings swapped: each
        // pair once, with the chances of all it stands for.
        for (std::size_t b = a; a + b <= n; ++b) {
            const double p = RankSum::MannWhitney(x, sample(b)).PValue;
            const double pair = chance[a] * chance[b] * (a == b ? 1 : 2);
            const double weight = a + b == n ? pair : 2 * pair;
            one += p < RankSum::Alpha ? weight : 0;
            first += p < RankSum::Alpha / 3 ? weight : 0;
        }
    }
    return {one, 1 - std::pow(1 - first, 3)};
}

} // namespace TwoReadings
