#include "RankSum.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

namespace RankSum {

namespace {

// Up to this many values in all, the counts of the exact distribution of U
// (at most C(50, 25), about 1.3e14) are whole numbers a double holds exactly,
// and the distribution under ties takes at most a few milliseconds.
constexpr std::size_t ExactLimit = 50;

constexpr double Infinity = std::numeric_limits<double>::infinity();

void RefuseNaN(std::span<const double> values)
{
    for (const double value : values)
        if (std::isnan(value))
            throw std::invalid_argument("a value that is not a number has no rank");
}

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

// A run of equal values in the pooled order, and how many of them are the
// first sample's.
struct Group {
    std::size_t Size = 0;
    std::size_t First = 0;
};

// How the two samples interleave at one shift (or ratio): how a pairwise
// value compares with it decides which of its two values ranks lower.
// Tied: a pairwise value equal to it makes its two values equal; otherwise
// the shift lies just above it, between it and the next pairwise value.
template <typename Pairwise>
std::vector<Group> Pool(const std::vector<double>& first, const std::vector<double>& second, const Pairwise& pairwise,
                        double at, bool tied)
{
    // -1: the first's value ranks lower, 0: the two are equal, 1: the second's.
    const auto order = [&](double a, double b) {
        const double value = pairwise(a, b);
        if (value < at || (!tied && value == at))
            return -1;
        return value == at ? 0 : 1;
    };
    std::vector<Group> groups;
    std::size_t i = 0;
    std::size_t j = 0;
    const auto takeFirst = [&](Group& group) {
        const double value = first[i];
        while (i < first.size() && first[i] == value) {
            ++i;
            ++group.Size;
            ++group.First;
        }
    };
    const auto takeSecond = [&](Group& group) {
        const double value = second[j];
        while (j < second.size() && second[j] == value) {
            ++j;
            ++group.Size;
        }
    };
    while (i < first.size() || j < second.size()) {
        Group group;
        if (j == second.size()) {
            takeFirst(group);
        } else if (i == first.size()) {
            takeSecond(group);
        } else {
            const int which = order(first[i], second[j]);
            if (which < 0) {
                takeFirst(group);
            } else if (which > 0) {
                takeSecond(group);
            } else {
                // Rounding can make a pairwise value equal for neighbours
                // too: whatever is equal to a member joins the group.
                const double a = first[i];
                const double b = second[j];
                takeFirst(group);
                takeSecond(group);
                while ((i < first.size() && order(first[i], b) == 0)
                       || (j < second.size() && order(a, second[j]) == 0)) {
                    if (i < first.size() && order(first[i], b) == 0)
                        takeFirst(group);
                    else
                        takeSecond(group);
                }
            }
        }
        groups.push_back(group);
    }
    return groups;
}

// Twice U, a whole number: for each of the first's values the second's below
// it, and half those equal to it.
std::size_t TwiceU(const std::vector<Group>& groups)
{
    std::size_t twice = 0;
    std::size_t secondBelow = 0;
    for (const Group& group : groups) {
        const std::size_t second = group.Size - group.First;
        twice += 2 * group.First * secondBelow + group.First * second;
        secondBelow += second;
    }
    return twice;
}

// The distribution of U under no difference, given the pooled values' runs of
// equal values: exact for few values, otherwise normal with the tie
// correction.
class NullDistribution {
public:
    NullDistribution(const std::vector<Group>& groups, std::size_t n, std::size_t m) : Pairs(static_cast<double>(n * m))
    {
        const std::size_t all = n + m;
        bool untied = true;
        double tieSum = 0;
        for (const Group& group : groups) {
            const auto t = static_cast<double>(group.Size);
            tieSum += t * t * t - t;
            untied = untied && group.Size == 1;
        }
        Exact = all <= ExactLimit;
        if (!Exact) {
            const auto count = static_cast<double>(all);
            Variance = Pairs / 12 * ((count + 1) - tieSum / (count * (count - 1)));
            return;
        }
        Total = Binomial(all, n);
        std::vector<double> counts;
        if (untied) {
            // Twice U is even: U's counts at the even places.
            const std::vector<double> u = UCounts(n, m);
            counts.assign(2 * n * m + 1, 0.0);
            for (std::size_t k = 0; k < u.size(); ++k)
                counts[2 * k] = u[k];
        } else {
            counts = TiedCounts(groups, n, m);
        }
        // Sums of whole numbers below 2^53: exact, in any order.
        double sum = 0;
        for (const double count : counts)
            Below.push_back(sum += count);
    }

    // The two-sided p-value of the twice-U given: twice the smaller tail, at
    // most 1, the continuity correction applied to the normal approximation.
    double PValue(std::size_t twiceU) const
    {
        if (Exact) {
            const double lower = Below[twiceU];
            const double upper = Below.back() - (twiceU == 0 ? 0 : Below[twiceU - 1]);
            return std::min(1.0, 2 * std::min(lower, upper) / Total);
        }
        if (Variance <= 0)
            return 1; // every value the same: no evidence of any difference
        const double u = static_cast<double>(twiceU) / 2;
        const double z = std::max(0.0, std::abs(u - Pairs / 2) - 0.5) / std::sqrt(Variance);
        return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
    }

    bool Exact = false;

private:
    // How many ways of dealing the pooled values give each twice-U, 0 to
    // 2 n m: run by run, the number of the first's values it takes, each on
    // the run's midrank, as many ways as choices of them within the run.
    // Every count is a number of ways below C(n + m, n): exact in a double.
    static std::vector<double> TiedCounts(const std::vector<Group>& groups, std::size_t n, std::size_t m)
    {
        // Twice the first's rank sum, n (n + 1) to n (2 (n + m) - n + 1).
        const std::size_t top = n * (2 * (n + m) - n + 1);
        std::vector<std::vector<double>> ways(n + 1, std::vector<double>(top + 1, 0.0));
        ways[0][0] = 1;
        std::size_t before = 0;
        std::vector<double> choices;
        for (const Group& group : groups) {
            const std::size_t twiceMidrank = 2 * before + group.Size + 1;
            const std::size_t reach = std::min(n, before + group.Size);
            choices.clear();
            for (std::size_t take = 0; take <= group.Size; ++take)
                choices.push_back(Binomial(group.Size, take));
            // Row k, taken from the values before this run, holds twice
            // the sum of k of their ranks: between its k smallest and its k
            // largest.
            for (std::size_t k = std::min(n, before) + 1; k-- > 0;) {
                const std::size_t lowest = k * (k + 1);
                const std::size_t highest = k * (2 * before - k + 1);
                const std::vector<double>& from = ways[k];
                for (std::size_t take = 1; take <= group.Size && k + take <= reach; ++take) {
                    const std::size_t add = take * twiceMidrank;
                    std::vector<double>& to = ways[k + take];
                    for (std::size_t s = lowest; s <= highest && s + add <= top; ++s)
                        if (from[s] != 0)
                            to[s + add] += choices[take] * from[s];
                }
            }
            before += group.Size;
        }
        std::vector<double> counts(2 * n * m + 1, 0.0);
        const std::size_t lowest = n * (n + 1);
        for (std::size_t s = lowest; s <= top; ++s)
            if (ways[n][s] != 0)
                counts[s - lowest] = ways[n][s];
        return counts;
    }

    double Pairs;
    double Variance = 0;
    double Total = 1;
    std::vector<double> Below;
};

// The test at one shift, its distributions kept by the runs' sizes, which
// alone decide them.
template <typename Pairwise>
class Tester {
public:
    Tester(std::span<const double> first, std::span<const double> second, const Pairwise& pairwise)
        : First(first.begin(), first.end()), Second(second.begin(), second.end()), Pair(pairwise)
    {
        std::sort(First.begin(), First.end());
        std::sort(Second.begin(), Second.end());
    }

    UTest At(double at, bool tied)
    {
        const std::vector<Group> groups = Pool(First, Second, Pair, at, tied);
        std::vector<std::size_t> key;
        bool untied = true;
        for (const Group& group : groups) {
            key.push_back(group.Size);
            untied = untied && group.Size == 1;
        }
        if (untied)
            key.clear(); // every untied pooling has the same distribution
        auto found = Distributions.find(key);
        if (found == Distributions.end())
            found = Distributions.emplace(key, NullDistribution(groups, First.size(), Second.size())).first;
        const std::size_t twice = TwiceU(groups);
        return {static_cast<double>(twice) / 2, found->second.PValue(twice), found->second.Exact};
    }

private:
    std::vector<double> First;
    std::vector<double> Second;
    Pairwise Pair;
    std::map<std::vector<std::size_t>, NullDistribution> Distributions;
};

double SortedMedian(const std::vector<double>& sorted)
{
    const std::size_t half = sorted.size() / 2;
    if (sorted.size() % 2 != 0)
        return sorted[half];
    // Halves first: the sum of two values near the largest double is not one.
    return sorted[half - 1] / 2 + sorted[half] / 2;
}

// The estimate, the test at the value of no difference (none) and the
// interval of every value the test does not reject at level, each value a
// point of the pairwise values or a gap between two of them.
template <typename Pairwise>
Estimate Inverted(std::span<const double> first, std::span<const double> second, double level, double none,
                  const Pairwise& pairwise, double estimate)
{
    Estimate result;
    result.Value = estimate;
    Tester<Pairwise> tester(first, second, pairwise);
    std::vector<double> values;
    values.reserve(first.size() * second.size());
    for (const double a : first)
        for (const double b : second)
            values.push_back(pairwise(a, b));
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());

    // Gap g lies above values[g - 1] and below values[g]; gap 0 below all.
    const std::size_t gaps = values.size() + 1;
    const auto gapAccepted = [&](std::size_t gap) {
        return tester.At(gap == 0 ? -Infinity : values[gap - 1], false).PValue >= level;
    };
    const auto pointAccepted = [&](std::size_t index) { return tester.At(values[index], true).PValue >= level; };

    // The test of no difference: on a pairwise value, or in a gap.
    const auto at = static_cast<std::size_t>(std::lower_bound(values.begin(), values.end(), none) - values.begin());
    const bool onValue = at < values.size() && values[at] == none;
    result.Test = onValue ? tester.At(none, true) : tester.At(at == 0 ? -Infinity : values[at - 1], false);
    const bool noneAccepted = result.Test.PValue >= level;

    // The span of the accepted gaps, found from each end; a pairwise value on
    // an end belongs to it when it is accepted too.
    double low = Infinity;
    double high = -Infinity;
    bool lowOpen = false;
    bool highOpen = false;
    std::size_t lowGap = 0;
    while (lowGap < gaps && !gapAccepted(lowGap))
        ++lowGap;
    if (lowGap < gaps) {
        std::size_t highGap = gaps - 1;
        while (!gapAccepted(highGap))
            --highGap;
        if (lowGap == 0) {
            low = -Infinity;
        } else {
            low = values[lowGap - 1];
            lowOpen = !pointAccepted(lowGap - 1);
        }
        if (highGap == gaps - 1) {
            high = Infinity;
        } else {
            high = values[highGap];
            highOpen = !pointAccepted(highGap);
        }
    } else {
        // No gap accepted: the values piled on single pairwise values.
        for (std::size_t index = 0; index < values.size(); ++index) {
            if (pointAccepted(index)) {
                low = std::min(low, values[index]);
                high = std::max(high, values[index]);
            }
        }
    }
    if (low > high) {
        // Nothing accepted at all: the interval shrinks to the estimate.
        low = high = estimate;
    }

    // The interval holds the value of no difference exactly when the test
    // does: a rejected one inside leaves the side of the estimate, an
    // accepted one outside joins it.
    const bool holds = (none > low || (none == low && !lowOpen)) && (none < high || (none == high && !highOpen));
    if (noneAccepted && !holds) {
        if (none <= low) {
            low = none;
            lowOpen = false;
        }
        if (none >= high) {
            high = none;
            highOpen = false;
        }
    } else if (!noneAccepted && holds) {
        if (estimate > none || (estimate == none && high - none >= none - low)) {
            low = none;
            lowOpen = true;
        } else {
            high = none;
            highOpen = true;
        }
    }
    if (std::isfinite(low) && std::isfinite(high)) {
        result.Low = low;
        result.High = high;
        result.LowOpen = lowOpen;
        result.HighOpen = highOpen;
    }
    return result;
}

} // namespace

double Median(std::span<const double> values)
{
    RefuseNaN(values);
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    return SortedMedian(sorted);
}

UTest MannWhitney(std::span<const double> first, std::span<const double> second)
{
    RefuseNaN(first);
    RefuseNaN(second);
    if (first.empty() || second.empty())
        return {};
    const auto difference = [](double a, double b) { return a - b; };
    return Tester<decltype(difference)>(first, second, difference).At(0, true);
}

double SmallestPValue(std::size_t firstCount, std::size_t secondCount)
{
    if (firstCount == 0 || secondCount == 0)
        return 1;
    return std::min(1.0, 2 / Binomial(firstCount + secondCount, firstCount));
}

Estimate ShiftOf(std::span<const double> first, std::span<const double> second, double level)
{
    RefuseNaN(first);
    RefuseNaN(second);
    if (first.empty() || second.empty())
        return {};
    // a - b is 0 exactly when a == b, and above 0 exactly when a > b.
    const auto difference = [](double a, double b) { return a - b; };
    std::vector<double> all;
    all.reserve(first.size() * second.size());
    for (const double a : first)
        for (const double b : second)
            all.push_back(difference(a, b));
    std::sort(all.begin(), all.end());
    return Inverted(first, second, level, 0.0, difference, SortedMedian(all));
}

Estimate RatioOf(std::span<const double> first, std::span<const double> second, double base, double level)
{
    RefuseNaN(first);
    RefuseNaN(second);
    for (const std::span<const double> sample : {first, second})
        for (const double value : sample)
            if (!(value > base))
                throw std::invalid_argument("a ratio of net times needs every time above the base");
    if (first.empty() || second.empty())
        return {};
    // The ratio is 1 exactly when a == b and above 1 exactly when a > b, as
    // the difference is 0 and above 0: the two tests at no difference are
    // one.
    const auto ratio = [base](double a, double b) {
        if (a == b)
            return 1.0;
        const double value = (a - base) / (b - base);
        if (value == 1.0)
            return std::nextafter(1.0, a > b ? 2.0 : 0.0);
        return value;
    };
    std::vector<double> all;
    all.reserve(first.size() * second.size());
    for (const double a : first)
        for (const double b : second)
            all.push_back(ratio(a, b));
    std::sort(all.begin(), all.end());
    // The median of the logarithms: the two middle ratios' geometric mean,
    // kept between them, which its rounding need not be.
    const std::size_t half = all.size() / 2;
    const double estimate = all.size() % 2 != 0
                                ? all[half]
                                : std::clamp(std::sqrt(all[half - 1]) * std::sqrt(all[half]), all[half - 1], all[half]);
    return Inverted(first, second, level, 1.0, ratio, estimate);
}

std::vector<double> Holm(std::span<const double> pValues)
{
    std::vector<std::size_t> order(pValues.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return pValues[a] < pValues[b]; });
    std::vector<double> adjusted(pValues.size());
    double previous = 0;
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const auto left = static_cast<double>(order.size() - rank);
        previous = std::min(1.0, std::max(previous, left * pValues[order[rank]]));
        adjusted[order[rank]] = previous;
    }
    return adjusted;
}

std::vector<double> HolmLevels(std::span<const double> pValues, double alpha)
{
    std::vector<std::size_t> order(pValues.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return pValues[a] < pValues[b]; });
    std::vector<double> levels(pValues.size());
    bool stopped = false;
    double level = alpha;
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        if (!stopped) {
            level = alpha / static_cast<double>(order.size() - rank);
            // Holm finds a difference exactly when every p up to this one
            // is below its step's level.
            stopped = !(pValues[order[rank]] < level);
        }
        levels[order[rank]] = level;
    }
    return levels;
}

} // namespace RankSum
