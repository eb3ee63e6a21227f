#include "RankSum.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace RankSum {

namespace {

// Up to this many values in all, the counts of the exact distribution of U
// (at most C(50, 25), about 1.3e14) are whole numbers a double holds exactly.
constexpr std::size_t ExactLimit = 50;

// The normal quantile of 1 - Alpha / 2.
constexpr double Z = 1.959963984540054;

constexpr int Resamples = 2000;

// How many of the C(n + m, n) orderings of two untied samples give each value
// of U, 0 to n m: the coefficients of the Gaussian binomial [n + m choose n],
// the product over i of (1 - q^(m + i)) / (1 - q^i), each factor applied in
// place.
std::vector<double> UCounts(std::size_t n, std::size_t m)
{
    if (n > m)
        std::swap(n, m);
    // One ordering of no values at all; room for the factors' full degree.
    std::vector<double> c{1.0};
    c.resize(n * m + m + n + 1, 0.0);
    std::size_t degree = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        const std::size_t top = degree + m + i;
        for (std::size_t k = top; k >= m + i; --k)
            c[k] -= c[k - (m + i)];
        // The division is exact: what it leaves above the new degree is 0.
        for (std::size_t k = i; k <= top; ++k)
            c[k] += c[k - i];
        degree += m;
    }
    c.resize(n * m + 1);
    return c;
}

double Binomial(std::size_t n, std::size_t k)
{
    double result = 1;
    for (std::size_t i = 1; i <= k; ++i)
        result = result * static_cast<double>(n - k + i) / static_cast<double>(i);
    return std::round(result);
}

bool HasTies(std::span<const double> first, std::span<const double> second)
{
    std::vector<double> all(first.begin(), first.end());
    all.insert(all.end(), second.begin(), second.end());
    std::sort(all.begin(), all.end());
    return std::adjacent_find(all.begin(), all.end()) != all.end();
}

// Sum over the groups of tied values of t^3 - t, t the size of the group.
double TieSum(std::span<const double> first, std::span<const double> second)
{
    std::vector<double> all(first.begin(), first.end());
    all.insert(all.end(), second.begin(), second.end());
    std::sort(all.begin(), all.end());
    double sum = 0;
    for (std::size_t i = 0; i < all.size();) {
        std::size_t j = i;
        while (j < all.size() && all[j] == all[i])
            ++j;
        const auto t = static_cast<double>(j - i);
        sum += t * t * t - t;
        i = j;
    }
    return sum;
}

// The number k of pairwise differences cut off at each end of the interval:
// the largest with P(U <= k - 1) <= Alpha / 2; 0 when even P(U = 0) is larger.
std::size_t CutOff(std::size_t n, std::size_t m)
{
    const double pairs = static_cast<double>(n * m);
    if (n + m <= ExactLimit) {
        const std::vector<double> counts = UCounts(n, m);
        const double total = Binomial(n + m, n);
        double below = 0;
        std::size_t k = 0;
        while (k < counts.size() && (below + counts[k]) / total <= Alpha / 2)
            below += counts[k++];
        return k;
    }
    const double sigma = std::sqrt(pairs * static_cast<double>(n + m + 1) / 12);
    return static_cast<std::size_t>(std::max(0.0, std::floor(pairs / 2 - Z * sigma)));
}

} // namespace

double Median(std::span<const double> values)
{
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    const std::size_t half = sorted.size() / 2;
    return sorted.size() % 2 != 0 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
}

UTest MannWhitney(std::span<const double> first, std::span<const double> second)
{
    UTest result;
    const std::size_t n = first.size();
    const std::size_t m = second.size();
    if (n == 0 || m == 0)
        return result;
    for (const double a : first)
        for (const double b : second)
            result.U += a > b ? 1.0 : a == b ? 0.5 : 0.0;

    if (n + m <= ExactLimit && !HasTies(first, second)) {
        const std::vector<double> counts = UCounts(n, m);
        const double total = Binomial(n + m, n);
        const auto u = static_cast<std::size_t>(result.U);
        double lower = 0; // P(U <= u)
        for (std::size_t k = 0; k <= u; ++k)
            lower += counts[k];
        double upper = 0; // P(U >= u)
        for (std::size_t k = u; k < counts.size(); ++k)
            upper += counts[k];
        result.PValue = std::min(1.0, 2 * std::min(lower, upper) / total);
        result.Exact = true;
        return result;
    }

    const double pairs = static_cast<double>(n * m);
    const double all = static_cast<double>(n + m);
    const double variance = pairs / 12 * ((all + 1) - TieSum(first, second) / (all * (all - 1)));
    if (variance <= 0)
        return result; // every value the same: no evidence of any difference
    const double z = std::max(0.0, std::abs(result.U - pairs / 2) - 0.5) / std::sqrt(variance);
    result.PValue = std::min(1.0, std::erfc(z / std::sqrt(2.0)));
    return result;
}

double SmallestPValue(std::size_t firstCount, std::size_t secondCount)
{
    if (firstCount == 0 || secondCount == 0)
        return 1;
    return std::min(1.0, 2 / Binomial(firstCount + secondCount, firstCount));
}

Interval Shift(std::span<const double> first, std::span<const double> second)
{
    Interval result;
    if (first.empty() || second.empty())
        return result;
    std::vector<double> differences;
    differences.reserve(first.size() * second.size());
    for (const double a : first)
        for (const double b : second)
            differences.push_back(a - b);
    std::sort(differences.begin(), differences.end());
    result.Estimate = Median(differences);
    const std::size_t k = CutOff(first.size(), second.size());
    if (k == 0)
        return result;
    result.Low = differences[k - 1];
    result.High = differences[differences.size() - k];
    result.Valid = true;
    return result;
}

Interval NetRatio(std::span<const double> numerator, std::span<const double> denominator,
                  std::span<const double> base)
{
    Interval result;
    result.Estimate = std::numeric_limits<double>::quiet_NaN();
    if (numerator.empty() || denominator.empty() || base.empty())
        return result;
    const auto ratio = [](double top, double bottom, double zero) {
        return bottom - zero > 0 ? (top - zero) / (bottom - zero)
                                 : std::numeric_limits<double>::quiet_NaN();
    };
    result.Estimate = ratio(Median(numerator), Median(denominator), Median(base));
    if (std::isnan(result.Estimate))
        return result;

    // mt19937_64's sequence is the same on every standard library; the
    // distributions are not, so the index is taken from the raw numbers.
    std::mt19937_64 random(20240229);
    const auto resample = [&random](std::span<const double> values, std::vector<double>& into) {
        into.resize(values.size());
        for (double& value : into)
            value = values[static_cast<std::size_t>(random() % values.size())];
        return Median(into);
    };
    std::vector<double> ratios;
    ratios.reserve(Resamples);
    std::vector<double> scratch;
    int undefined = 0;
    for (int i = 0; i < Resamples; ++i) {
        const double top = resample(numerator, scratch);
        const double bottom = resample(denominator, scratch);
        const double zero = resample(base, scratch);
        const double value = ratio(top, bottom, zero);
        if (std::isnan(value))
            ++undefined;
        else
            ratios.push_back(value);
    }
    // An undefined ratio stands for an unbounded one: with too many of them
    // the interval has no upper end.
    const auto tail = static_cast<std::size_t>(Alpha / 2 * Resamples);
    if (static_cast<std::size_t>(undefined) > tail)
        return result;
    std::sort(ratios.begin(), ratios.end());
    for (int i = 0; i < undefined; ++i)
        ratios.push_back(std::numeric_limits<double>::infinity());
    result.Low = ratios[tail];
    result.High = ratios[ratios.size() - 1 - tail];
    result.Valid = std::isfinite(result.High);
    return result;
}

} // namespace RankSum
