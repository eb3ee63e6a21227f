#include "RankSum.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

namespace RankSum {

namespace {

// Up to this many values in all, the counts of the exact distribution of U
// (at most C(50, 25), about 1.3e14) are whole numbers a double holds exactly.
constexpr std::size_t ExactLimit = 50;

// The most steps of work (one probability added into another) the exact
// distribution under ties may take, a few milliseconds and as many
// megabytes: past it, the normal approximation. Few distinct readings stay
// far below it at any size; distinct values reach it at about 80 in all,
// where the approximation is close.
constexpr double WorkLimit = 2e6;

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
    for (std::size_t i = 1; i <= k && std::isfinite(result); ++i)
        result = result * static_cast<double>(n - k + i) / static_cast<double>(i);
    return std::round(result);
}

// log(n!), each worked out once per thread.
double LogFactorial(std::size_t n)
{
    thread_local std::vector<double> known;
    while (known.size() <= n)
        known.push_back(std::lgamma(static_cast<double>(known.size()) + 1));
    return known[n];
}

double LogBinomial(std::size_t n, std::size_t k)
{
    return LogFactorial(n) - LogFactorial(k) - LogFactorial(n - k);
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
// equal values: exact wherever it is cheap, otherwise normal with the tie
// correction.
class NullDistribution {
public:
    // tryExact: false where the exact distribution was found too costly
    // for runs like these before.
    NullDistribution(const std::vector<Group>& groups, std::size_t n, std::size_t m, bool tryExact)
        : Pairs(static_cast<double>(n * m))
    {
        const std::size_t all = n + m;
        bool untied = true;
        double tieSum = 0;
        // Half the smallest step by which U moves when a value of the one
        // sample trades places with one of the other between neighbouring
        // runs: (t + t') / 2 for runs of t and t' values.
        Correction = Infinity;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const auto t = static_cast<double>(groups[g].Size);
            tieSum += t * t * t - t;
            untied = untied && groups[g].Size == 1;
            if (g + 1 < groups.size())
                Correction = std::min(Correction, (t + static_cast<double>(groups[g + 1].Size)) / 4);
        }
        if (untied && all <= ExactLimit) {
            // Twice U is even: U's counts at the even places.
            Tabulate(UCounts(n, m), 0, 2);
            return;
        }
        if (tryExact && TiedCounts(groups, n, m))
            return;
        const auto count = static_cast<double>(all);
        Variance = Pairs / 12 * ((count + 1) - tieSum / (count * (count - 1)));
    }

    // The two-sided p-value of the twice-U given: twice the smaller tail, at
    // most 1, the continuity correction applied to the normal approximation.
    double PValue(std::size_t twiceU) const
    {
        if (Exact) {
            const auto at = [&](std::size_t twice) {
                if (twice < Offset)
                    return 0.0;
                return Below[std::min((twice - Offset) / Stride, Below.size() - 1)];
            };
            const double lower = at(twiceU);
            const double upper = Total - (twiceU == 0 ? 0.0 : at(twiceU - 1));
            return std::min(1.0, 2 * std::min(lower, upper) / Total);
        }
        if (Variance <= 0)
            return 1; // every value the same: no evidence of any difference
        const double u = static_cast<double>(twiceU) / 2;
        const double z = std::max(0.0, std::abs(u - Pairs / 2) - Correction) / std::sqrt(Variance);
        return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
    }

    bool Exact = false;

private:
    // The cumulative distribution of the counts, the first at twice-U
    // offset, the next stride above it, and so on.
    void Tabulate(const std::vector<double>& counts, std::size_t offset, std::size_t stride)
    {
        Exact = true;
        Offset = offset;
        Stride = stride;
        Below.clear();
        Below.reserve(counts.size());
        double sum = 0;
        for (const double count : counts)
            Below.push_back(sum += count);
        Total = sum;
    }

    // The distribution of twice U given the runs, by dynamic programming
    // over them: row k holds, for k of the first's values among the pooled
    // values so far, how twice their rank sum falls, each of the k on its
    // run's midrank. While the number of ways C(n + m, n) is a whole number
    // a double holds, the rows count the ways exactly; beyond, each row
    // holds the chances given its k, and a run adds to row k + take the
    // hypergeometric chance of take of them falling in it. Rows that could
    // not reach n by the last run are left out. Twice the midranks of
    // neighbouring runs of t and t' values differ by t + t', so every sum of
    // a row lies on a lattice of the greatest common divisor of those
    // steps: the rows hold one place for each point of it (for two readings
    // of a clock, one for each way of splitting the first's values between
    // them). False, leaving nothing done, where the work would pass
    // WorkLimit.
    bool TiedCounts(const std::vector<Group>& groups, std::size_t n, std::size_t m)
    {
        const std::size_t all = n + m;
        std::size_t stride = 0;
        for (std::size_t g = 0; g + 1 < groups.size(); ++g)
            stride = std::gcd(stride, groups[g].Size + groups[g + 1].Size);
        stride = std::max<std::size_t>(stride, 1);
        {
            // The last row alone spans twice the rank sums of the n smallest
            // positions to the n largest: past the limit, no need to start.
            std::size_t lowest = 0;
            std::size_t highest = 0;
            std::size_t before = 0;
            for (const Group& group : groups) {
                const std::size_t twiceMidrank = 2 * before + group.Size + 1;
                const std::size_t end = before + group.Size;
                if (before < n)
                    lowest += (std::min(end, n) - before) * twiceMidrank;
                if (end > all - n)
                    highest += (end - std::max(before, all - n)) * twiceMidrank;
                before = end;
            }
            if (static_cast<double>((highest - lowest) / stride) > WorkLimit)
                return false;
        }
        const bool counting = Binomial(all, n) < 9007199254740992.0; // 2^53
        struct Row {
            std::size_t Low = 0; // twice the rank sum at Values[0], Values[i] at Low + i stride
            std::vector<double> Values;
        };
        // No values yet: one way of taking none of them.
        std::vector<Row> rows;
        rows.push_back({0, std::vector<double>(1, 1.0)});
        rows.resize(n + 1);
        // The rows there are: k from rowsLow to rowsHigh, every one of them.
        std::size_t rowsLow = 0;
        std::size_t rowsHigh = 0;
        double work = 0;
        std::size_t before = 0;
        for (const Group& group : groups) {
            const std::size_t t = group.Size;
            const std::size_t twiceMidrank = 2 * before + t + 1;
            const std::size_t after = all - before - t;
            const std::size_t fewest = std::max(rowsLow, n > after ? n - after : 0);
            const std::size_t most = std::min(n, rowsHigh + t);
            // The takes that lead from a row there is to row k.
            const auto takes = [&](std::size_t k) {
                return std::pair<std::size_t, std::size_t>{k > rowsHigh ? k - rowsHigh : 0, std::min(t, k - rowsLow)};
            };
            std::vector<Row> next(n + 1);
            // The work first, and each new row's span.
            const auto top = [&](std::size_t from, std::size_t take) {
                return rows[from].Low + take * twiceMidrank + (rows[from].Values.size() - 1) * stride;
            };
            for (std::size_t k = fewest; k <= most && work <= WorkLimit; ++k) {
                const auto [least, largest] = takes(k);
                std::size_t low = std::numeric_limits<std::size_t>::max();
                std::size_t high = 0;
                for (std::size_t take = least; take <= largest; ++take) {
                    const std::size_t from = k - take;
                    work += static_cast<double>(rows[from].Values.size());
                    low = std::min(low, rows[from].Low + take * twiceMidrank);
                    high = std::max(high, top(from, take));
                }
                next[k].Low = low;
                next[k].Values.assign((high - low) / stride + 1, 0.0);
                work += static_cast<double>(next[k].Values.size());
            }
            if (work > WorkLimit)
                return false;
            for (std::size_t k = fewest; k <= most; ++k) {
                Row& to = next[k];
                const auto [least, largest] = takes(k);
                for (std::size_t take = least; take <= largest; ++take) {
                    const std::size_t from = k - take;
                    const double weight = counting ? Binomial(t, take)
                                                   : std::exp(LogBinomial(before, from) + LogBinomial(t, take)
                                                              - LogBinomial(before + t, k));
                    const Row& source = rows[from];
                    const std::size_t shift = (source.Low + take * twiceMidrank - to.Low) / stride;
                    for (std::size_t s = 0; s < source.Values.size(); ++s)
                        to.Values[s + shift] += weight * source.Values[s];
                }
            }
            rows = std::move(next);
            rowsLow = fewest;
            rowsHigh = most;
            before += t;
        }
        // Twice U is twice the first's rank sum less n (n + 1).
        const Row& last = rows[n];
        Tabulate(last.Values, last.Low - n * (n + 1), stride);
        return true;
    }

    double Pairs;
    double Variance = 0;
    double Correction = 0.5;
    double Total = 1;
    std::size_t Offset = 0;
    std::size_t Stride = 1;
    std::vector<double> Below;
};

// Two samples, each sorted, and a pairwise value of one of each (a
// difference, a ratio) that grows with the first's value and falls with the
// second's: every question about the n m pairwise values answered in
// O(n + m), none of them stored.
template <typename Pairwise>
class PairwiseValues {
public:
    PairwiseValues(const std::vector<double>& first, const std::vector<double>& second, const Pairwise& pairwise)
        : First(first), Second(second), Pair(pairwise)
    {
    }

    double Smallest() const { return Pair(First.front(), Second.back()); }
    double Largest() const { return Pair(First.back(), Second.front()); }

    // How many pairwise values are at most x.
    double AtMost(double x) const
    {
        // For each of the first's values, those of the second from j on
        // give a value at most x; j moves up with the first's value.
        std::size_t j = 0;
        double count = 0;
        for (const double a : First) {
            while (j < Second.size() && Pair(a, Second[j]) > x)
                ++j;
            count += static_cast<double>(Second.size() - j);
        }
        return count;
    }

    // The smallest pairwise value above x, or infinity.
    double NextAbove(double x) const
    {
        std::size_t j = 0;
        double next = Infinity;
        for (const double a : First) {
            while (j < Second.size() && Pair(a, Second[j]) > x)
                ++j;
            if (j > 0)
                next = std::min(next, Pair(a, Second[j - 1]));
        }
        return next;
    }

    // The k-th smallest pairwise value, from 1.
    double Kth(double k) const
    {
        return Lowest(Smallest(), Largest(), [&](double x) { return AtMost(x) >= k; });
    }

    // The smallest double from low to high where a condition that is false
    // below some point and true from it on holds; high where it holds
    // nowhere below. By halving the doubles between the two in their order,
    // so that the answer is one of the pairwise values where the condition
    // changes, exactly.
    template <typename Condition>
    static double Lowest(double low, double high, const Condition& holds)
    {
        std::uint64_t bottom = Key(low);
        std::uint64_t top = Key(high);
        while (bottom < top) {
            const std::uint64_t middle = bottom + (top - bottom) / 2;
            if (holds(FromKey(middle)))
                top = middle;
            else
                bottom = middle + 1;
        }
        return FromKey(bottom) + 0.0; // no -0
    }

private:
    // Doubles as unsigned whole numbers in the same order.
    static std::uint64_t Key(double value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    }

    static double FromKey(std::uint64_t key)
    {
        const std::uint64_t bits = (key >> 63) != 0 ? key & ~(std::uint64_t{1} << 63) : ~key;
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    const std::vector<double>& First;
    const std::vector<double>& Second;
    Pairwise Pair;
};

// The test at one shift, its distributions kept by the runs' sizes, which
// alone decide them.
template <typename Pairwise>
class Tester {
public:
    Tester(std::span<const double> first, std::span<const double> second, const Pairwise& pairwise)
        : First(first.begin(), first.end()), Second(second.begin(), second.end()), Pair(pairwise),
          Values(First, Second, Pair)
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
        if (found == Distributions.end()) {
            // A few kept: the tests of one interval come back to the same
            // runs, and each distribution may take megabytes.
            if (Distributions.size() >= 16)
                Distributions.clear();
            found = Distributions.emplace(key, NullDistribution(groups, First.size(), Second.size(), TryExact)).first;
            // Once too costly, the tests at other shifts, whose runs are
            // much the same, would be too: not tried again.
            TryExact = found->second.Exact || groups.size() == 1 || key.empty();
        }
        const std::size_t twice = TwiceU(groups);
        return {static_cast<double>(twice) / 2, found->second.PValue(twice), found->second.Exact};
    }

    std::size_t FirstCount() const { return First.size(); }
    std::size_t SecondCount() const { return Second.size(); }
    const PairwiseValues<Pairwise>& Pairs() const { return Values; }

private:
    std::vector<double> First;
    std::vector<double> Second;
    Pairwise Pair;
    PairwiseValues<Pairwise> Values;
    std::map<std::vector<std::size_t>, NullDistribution> Distributions;
    bool TryExact = true;
};

// The estimate, the test at the value of no difference (none) and the
// interval of every value the test does not reject at level, each value a
// point of the pairwise values or a gap between two of them. The accepted
// gaps lie where U is near its middle, and U falls as the value rises: each
// end of them is found by halving, from a test at each step.
template <typename Pairwise>
Estimate Inverted(std::span<const double> first, std::span<const double> second, double level, double none,
                  const Pairwise& pairwise, double (*middle)(double, double))
{
    Estimate result;
    Tester<Pairwise> tester(first, second, pairwise);
    const PairwiseValues<Pairwise>& values = tester.Pairs();
    const double pairs = static_cast<double>(first.size()) * static_cast<double>(second.size());
    // The median of the pairwise values.
    const double half = std::floor(pairs / 2);
    result.Value = std::fmod(pairs, 2) != 0 ? values.Kth(half + 1) : middle(values.Kth(half), values.Kth(half + 1));
    result.Test = tester.At(none, true);
    const bool noneAccepted = result.Test.PValue >= level;

    const auto accepted = [&](const UTest& test) { return test.PValue >= level; };
    // Below every pairwise value, or above them all, accepted: the test
    // cannot reject even the most extreme shifts, no interval.
    const double smallest = values.Smallest();
    const double largest = values.Largest();
    if (accepted(tester.At(-Infinity, false)) || accepted(tester.At(largest, false)))
        return result;

    // The gap just above x: accepted, or U already below its middle.
    const double lowGap = values.Lowest(smallest, largest, [&](double x) {
        const UTest test = tester.At(x, false);
        return accepted(test) || test.U < pairs / 2;
    });
    // The last gap accepted or with U still above its middle, from the
    // other end: the first where neither holds, less one pairwise value.
    const double pastHigh = values.Lowest(smallest, largest, [&](double x) {
        const UTest test = tester.At(x, false);
        return !(accepted(test) || test.U > pairs / 2);
    });
    double low = Infinity;
    double high = -Infinity;
    bool lowOpen = false;
    bool highOpen = false;
    if (accepted(tester.At(lowGap, false))) {
        low = lowGap;
        lowOpen = !accepted(tester.At(low, true));
        // The gap above the last accepted one begins at pastHigh: its lower
        // pairwise value is the interval's end, or the one above lowGap.
        high = pastHigh > lowGap ? pastHigh : values.NextAbove(lowGap);
        highOpen = !accepted(tester.At(high, true));
    } else if (accepted(tester.At(lowGap, true))) {
        // No gap accepted: the values piled on one pairwise value, where U
        // crosses its middle.
        low = high = lowGap;
    }

    if (low <= high) {
        // The interval holds the value of no difference exactly when the
        // test does: a rejected one inside leaves the side of the estimate,
        // an accepted one outside joins it.
        const bool holds = Holds(low, high, lowOpen, highOpen, none);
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
            if (result.Value > none || (result.Value == none && high - none >= none - low)) {
                low = none;
                lowOpen = true;
            } else {
                high = none;
                highOpen = true;
            }
        }
    } else if (noneAccepted) {
        low = high = none;
    }
    if (low > high || (low == high && (lowOpen || highOpen))) {
        result.NoneAccepted = true;
        return result;
    }
    if (std::isfinite(low) && std::isfinite(high)) {
        result.Low = low;
        result.High = high;
        result.LowOpen = lowOpen;
        result.HighOpen = highOpen;
    }
    return result;
}

double Halfway(double a, double b);

double SortedMedian(const std::vector<double>& sorted)
{
    const std::size_t half = sorted.size() / 2;
    if (sorted.size() % 2 != 0)
        return sorted[half];
    return Halfway(sorted[half - 1], sorted[half]);
}

double Halfway(double a, double b)
{
    // Halves first: the sum of two values near the largest double is not one.
    return a / 2 + b / 2;
}

// The median of the logarithms: the two middle ratios' geometric mean, kept
// between them, which its rounding need not be.
double GeometricMiddle(double a, double b)
{
    return std::clamp(std::sqrt(a) * std::sqrt(b), a, b);
}

// The comparisons in increasing order of their p-values, ties in the run's
// order: the order of Holm's steps.
std::vector<std::size_t> Ascending(std::span<const double> pValues)
{
    std::vector<std::size_t> order(pValues.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return pValues[a] < pValues[b]; });
    return order;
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

std::optional<double> StdDev(std::span<const double> values)
{
    if (values.size() < 2)
        return std::nullopt;
    const double n = static_cast<double>(values.size());
    double mean = 0;
    for (const double v : values)
        mean += v / n;
    double squares = 0;
    for (const double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / (n - 1));
}

double SmallestStep(std::span<const double> sorted)
{
    double step = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] > sorted[i - 1])
            step = std::min(step, sorted[i] - sorted[i - 1]);
    return step;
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
    return Inverted(first, second, level, 0.0, difference, Halfway);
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
    return Inverted(first, second, level, 1.0, ratio, GeometricMiddle);
}

bool Holds(std::optional<double> low, std::optional<double> high, bool lowOpen, bool highOpen, double value)
{
    return low && high && (value > *low || (value == *low && !lowOpen))
           && (value < *high || (value == *high && !highOpen));
}

std::vector<double> Holm(std::span<const double> pValues)
{
    const std::vector<std::size_t> order = Ascending(pValues);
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
    const std::vector<std::size_t> order = Ascending(pValues);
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
