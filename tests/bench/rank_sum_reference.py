#!/usr/bin/python3
"""rank_sum_reference.py: the rank-sum figures of the verdicts worked out
independently, in exact rational arithmetic: the p-value of no shift and the
interval at a level, by trying the test on first minus every shift, on each
pairwise difference and inside each gap between two.

The test is the permutation test of the rank sum given the pooled values'
midranks: every way of dealing the pooled values to the two samples counted
in whole numbers (NumPy's 64-bit ones, exact up to C(62, 31) ways), at every
size. Two-sided: twice the smaller tail.

The interval is the span of every shift the test does not reject; an end is
open where the difference on it is rejected and the gap inside it is not.
Where the span would hold a rejected shift of 0, it keeps the side of the
estimate; where it would miss an accepted one, it reaches it: the interval
holds 0 exactly when p is at or above the level. Where the test rejects
every shift, there is no interval.

Run as a program, it prints the figures VerdictTest.cpp expects of its
samples; test_rank_sum_reference.py holds the program's figures against it
on many more. The samples are whole numbers (timings in units of their last
recorded digit), on which the program's arithmetic is exact too. Debian:
python3-numpy. Not part of the program.
"""

from fractions import Fraction
from functools import lru_cache
from math import comb

import numpy

CASES = {
    "TiedNineAndNine": ([10, 11, 12, 12, 13, 14, 15, 16, 11],
                        [12, 13, 14, 15, 15, 16, 17, 18, 19], 0.05),
    "TiedEightAndEight": ([10, 11, 12, 12, 13, 14, 15, 16],
                          [12, 13, 14, 15, 15, 16, 17, 18], 0.05),
    "SeparatedTenAndTen": (list(range(1, 11)), list(range(11, 21)), 0.05),
    "SeparatedTenAndTenAtHolmsFirstStep": (list(range(1, 11)), list(range(11, 21)), 0.05 / 3),
    # Ties that straddle 0: every shift either side of it breaks them one
    # way.
    "TiesStraddlingZero": ([30] * 14, [20] * 4 + [30] * 10, 0.05),
    # Recorded-like timings, 26 + 26 repetitions in hundredths of a
    # nanosecond: p just below 0.05, one without a value of one sample equal
    # to one of the other, one with.
    "NearlyFiveInAHundred": (
        [996, 1026, 1012, 1015, 961, 985, 1021, 1065, 973, 983, 1000, 1014, 1038,
         961, 987, 954, 944, 1043, 979, 958, 1046, 995, 1014, 1024, 1004, 964],
        [1040, 989, 1092, 1059, 980, 1025, 1009, 1032, 977, 1037, 1008, 1002, 1056,
         982, 1052, 991, 998, 1059, 1056, 1023, 1008, 1008, 1008, 1044, 968, 986], 0.05),
    "NearlyFiveInAHundredTied": (
        [943, 960, 1018, 979, 1016, 1037, 989, 1008, 1062, 1021, 1055, 1046, 1023,
         997, 975, 967, 1015, 1014, 995, 1025, 982, 1033, 1001, 999, 1000, 997],
        [1092, 969, 1022, 1054, 1039, 1008, 1069, 985, 978, 1034, 973, 946, 1043,
         1040, 1039, 1002, 1022, 988, 1069, 1041, 1039, 959, 1041, 1062, 1053, 1041], 0.05),
}


def twice_midranks(values):
    """Twice the pooled values' midranks, whole numbers, in the order given."""
    order = sorted(range(len(values)), key=lambda i: values[i])
    ranks = [0] * len(values)
    i = 0
    while i < len(order):
        j = i
        while j < len(order) and values[order[j]] == values[order[i]]:
            j += 1
        for k in range(i, j):
            ranks[order[k]] = i + 1 + j
        i = j
    return ranks


@lru_cache(maxsize=None)
def rank_sum_counts(ranks, n):
    """How many ways of choosing n of the (twice) ranks give each sum, by
    the sum."""
    top = sum(sorted(ranks)[-n:])
    ways = numpy.zeros((n + 1, top + 1), dtype=numpy.int64)
    ways[0, 0] = 1
    for rank in ranks:
        for k in range(n - 1, -1, -1):
            ways[k + 1, rank:] += ways[k, :top + 1 - rank]
    return ways[n]


def p_at(first, second, shift):
    """The two-sided p of first - shift against second."""
    shifted = [Fraction(a) - shift for a in first]
    pooled = shifted + [Fraction(b) for b in second]
    n, m = len(first), len(second)
    assert comb(n + m, n) < 2 ** 63
    ranks = twice_midranks(pooled)
    w = sum(ranks[:n])
    counts = rank_sum_counts(tuple(sorted(ranks)), n)
    lower = int(counts[:w + 1].sum())
    upper = int(counts[w:].sum())
    return min(1.0, 2 * min(lower, upper) / comb(n + m, n))


def reference(first, second, level):
    """(p, low, high, low_open, high_open); low and high None when the
    interval has no ends."""
    differences = sorted(Fraction(a) - Fraction(b) for a in first for b in second)
    values = sorted(set(differences))
    half = len(differences) // 2
    estimate = differences[half] if len(differences) % 2 else (differences[half - 1] + differences[half]) / 2
    # Each shift tried: below all, each difference, each gap, above all.
    tried = [(values[0] - 1, "gap")]
    for k, value in enumerate(values):
        tried.append((value, "point"))
        tried.append((value + 1 if k + 1 == len(values) else (value + values[k + 1]) / 2, "gap"))
    accepted = [p_at(first, second, shift) >= level for shift, _ in tried]
    p = p_at(first, second, Fraction(0))
    if accepted[0] or accepted[-1]:
        return p, None, None, False, False
    chosen = [i for i, ok in enumerate(accepted) if ok]
    if not chosen:
        return p, None, None, False, False
    else:
        first_i, last_i = chosen[0], chosen[-1]
        # A gap on an end: the difference below (above) it, open.
        low = tried[first_i][0] if tried[first_i][1] == "point" else tried[first_i - 1][0]
        low_open = tried[first_i][1] == "gap"
        high = tried[last_i][0] if tried[last_i][1] == "point" else tried[last_i + 1][0]
        high_open = tried[last_i][1] == "gap"
    zero = Fraction(0)
    holds = (zero > low or (zero == low and not low_open)) and (zero < high or (zero == high and not high_open))
    if p >= level and not holds:
        if zero <= low:
            low, low_open = zero, False
        if zero >= high:
            high, high_open = zero, False
    elif p < level and holds:
        if estimate > 0 or (estimate == 0 and high >= -low):
            low, low_open = zero, True
        else:
            high, high_open = zero, True
    return p, float(low), float(high), low_open, high_open


if __name__ == "__main__":
    for name, (first, second, level) in CASES.items():
        p, low, high, low_open, high_open = reference(first, second, level)
        print(f"{name}: p = {p!r}, interval {'(' if low_open else '['}{low:g} to {high:g}{')' if high_open else ']'}"
              f" at {level:.4f}")
