#include "RankSum.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace RankSum {

namespace {

// Up to this many values in all, the counts of the exact distribution of U
// (at most C(50, 25), about 1.3e14) are whole numbers a double holds exactly.
constexpr std::size_t ExactLimit = 50;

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

// Sum over the groups of equal values of t^3 - t, t the size of the group.
double TieSum(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (std::size_t i = 0; i < values.size();) {
        std::size_t j = i;
        while (j < values.size() && values[j] == values[i])
            ++j;
        const auto t = static_cast<double>(j - i);
        sum += t * t * t - t;
        i = j;
    }
    return sum;
}

std::vector<double> Joined(std::span<const double> first, std::span<const double> second)
{
    std::vector<double> all(first.begin(), first.end());
    all.insert(all.end(), second.begin(), second.end());
    return all;
}

// The distribution of U under no difference, for samples of n and m values
// with the given ties: exact when there are none and few values, otherwise
// normal with the tie correction.
class NullDistribution {
public:
    NullDistribution(std::size_t n, std::size_t m, double tieSum, bool exact)
        : Exact(exact), Pairs(static_cast<double>(n * m))
    {
        if (Exact) {
            const std::vector<double> counts = UCounts(n, m);
            Total = Binomial(n + m, n);
            // Sums of whole numbers below 2^53: exact, in any order.
            double sum = 0;
            for (const double count : counts)
                Below.push_back(sum += count);
            return;
        }
        const auto all = static_cast<double>(n + m);
        Variance = Pairs / 12 * ((all + 1) - tieSum / (all * (all - 1)));
    }

    // The two-sided p-value of u, the continuity correction applied to the
    // normal approximation.
    double PValue(double u) const
    {
        if (Exact) {
            const auto k = static_cast<std::size_t>(u);
            const double lower = Below[k];                              // P(U <= u)
            const double upper = Below.back() - (k == 0 ? 0 : Below[k - 1]); // P(U >= u)
            return std::min(1.0, 2 * std::min(lower, upper) / Total);
        }
        if (Variance <= 0)
            return 1; // every value the same: no evidence of any difference
        const double z = std::max(0.0, std::abs(u - Pairs / 2) - 0.5) / std::sqrt(Variance);
        return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
    }

    bool Exact;

private:
    double Pairs;
    double Variance = 0;
    double Total = 1;
    std::vector<double> Below;
};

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
    const double ties = TieSum(Joined(first, second));
    const NullDistribution null(n, m, ties, n + m <= ExactLimit && ties == 0);
    result.PValue = null.PValue(result.U);
    result.Exact = null.Exact;
    return result;
}

double SmallestPValue(std::size_t firstCount, std::size_t secondCount)
{
    if (firstCount == 0 || secondCount == 0)
        return 1;
    return std::min(1.0, 2 / Binomial(firstCount + secondCount, firstCount));
}

Shift ShiftOf(std::span<const double> first, std::span<const double> second, double level)
{
    Shift result;
    const std::size_t n = first.size();
    const std::size_t m = second.size();
    if (n == 0 || m == 0)
        return result;
    std::vector<double> differences;
    differences.reserve(n * m);
    for (const double a : first)
        for (const double b : second)
            differences.push_back(a - b);
    std::sort(differences.begin(), differences.end());
    result.Estimate = Median(differences);

    // The distinct differences cut the shifts into gaps: gap g lies between
    // the (g - 1)th and the gth distinct difference, gap 0 below them all. On
    // first minus a shift in a gap no value of first equals one of second,
    // so U is the number of differences above the gap, and the ties are
    // those within each sample, the same in every gap.
    std::vector<double> values;
    std::vector<std::size_t> below; // differences below each distinct one
    for (std::size_t i = 0; i < differences.size(); ++i) {
        if (i == 0 || differences[i] != differences[i - 1]) {
            values.push_back(differences[i]);
            below.push_back(i);
        }
    }
    const std::size_t gaps = values.size() + 1;
    const std::size_t pairs = n * m;
    const auto uInGap = [&](std::size_t gap) {
        return static_cast<double>(gap == values.size() ? 0 : pairs - below[gap]);
    };
    const double within = TieSum({first.begin(), first.end()}) + TieSum({second.begin(), second.end()});
    const NullDistribution null(n, m, within, n + m <= ExactLimit && within == 0);
    const auto pInGap = [&](std::size_t gap) { return null.PValue(uInGap(gap)); };

    // The test of no shift: 0 in a gap, or on a difference between two.
    const auto at = static_cast<std::size_t>(std::lower_bound(values.begin(), values.end(), 0.0) - values.begin());
    result.Test.U = 0;
    for (const double d : differences)
        result.Test.U += d > 0 ? 1.0 : d == 0 ? 0.5 : 0.0;
    result.Test.Exact = null.Exact;
    if (at == values.size() || values[at] != 0) {
        result.Test.PValue = pInGap(at);
    } else {
        result.Test.PValue = std::max(pInGap(at), pInGap(at + 1));
        // Where 0 is the middle of the differences the ties themselves are
        // the evidence of no shift: the test as it counts them decides.
        const double center = static_cast<double>(pairs) / 2;
        if (uInGap(at) >= center && uInGap(at + 1) <= center) {
            const UTest tied = MannWhitney(first, second);
            if (tied.PValue > result.Test.PValue) {
                result.Test.PValue = tied.PValue;
                result.Test.Exact = tied.Exact;
            }
        }
    }

    // The gaps the test does not reject at level are a run, U falling from
    // gap to gap; the interval is their span.
    std::size_t low = gaps;
    std::size_t high = 0;
    for (std::size_t gap = 0; gap < gaps; ++gap) {
        if (pInGap(gap) >= level) {
            low = std::min(low, gap);
            high = gap;
        }
    }
    if (low == gaps) {
        // Every shift but the one the differences are piled on is rejected.
        result.Low = result.Estimate;
        result.High = result.Estimate;
    } else if (low > 0 && high < values.size()) {
        result.Low = values[low - 1];
        result.High = values[high];
    }
    return result;
}

Interval NetRatio(std::span<const double> numerator, std::span<const double> denominator,
                  std::span<const double> base, double level)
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
    const auto tail = static_cast<std::size_t>(level / 2 * Resamples);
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

std::vector<double> Holm(std::span<const double> pValues)
{
    std::vector<std::size_t> order(pValues.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return pValues[a] < pValues[b]; });
    std::vector<double> adjusted(pValues.size());
    double previous = 0;
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const auto left = static_cast<double>(order.size() - rank);
        previous = std::min(1.0, std::max(previous, left * pValues[order[rank]]));
        adjusted[order[rank]] = previous;
    }
    return adjusted;
}

} // namespace RankSum
