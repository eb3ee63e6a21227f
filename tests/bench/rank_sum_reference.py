#!/usr/bin/python3
"""rank_sum_reference.py: the rank-sum figures of the verdicts worked out
independently with SciPy's Mann-Whitney U test: the p-value of no shift and
the interval at a level, by trying the test on first minus every shift (a
point inside each gap between two pairwise differences). Where values of the
two samples are exactly equal, p is the largest of the test just beside 0
and, where 0 is the middle of the differences, at 0.

Run as a program, it prints the figures VerdictTest.cpp expects of its
samples; test_rank_sum_reference.py holds the program's figures against it
on many more. Debian: python3-scipy. Not part of the program.
"""

import numpy as np
from scipy import stats

CASES = {
    "TiedNineAndNine": ([10, 11, 12, 12, 13, 14, 15, 16, 11],
                        [12, 13, 14, 15, 15, 16, 17, 18, 19], 0.05),
    "TiedEightAndEight": ([10, 11, 12, 12, 13, 14, 15, 16],
                          [12, 13, 14, 15, 15, 16, 17, 18], 0.05),
    "SeparatedTenAndTen": (list(range(1, 11)), list(range(11, 21)), 0.05),
    "SeparatedTenAndTenAtHolmsFirstStep": (list(range(1, 11)), list(range(11, 21)), 0.05 / 3),
    # Recorded-like timings, 26 + 26 repetitions: p just below 0.05, one
    # without a value of one sample equal to one of the other, one with.
    "NearlyFiveInAHundred": (
        [9.96, 10.26, 10.12, 10.15, 9.61, 9.85, 10.21, 10.65, 9.73, 9.83, 10.00, 10.14, 10.38,
         9.61, 9.87, 9.54, 9.44, 10.43, 9.79, 9.58, 10.46, 9.95, 10.14, 10.24, 10.04, 9.64],
        [10.40, 9.89, 10.92, 10.59, 9.80, 10.25, 10.09, 10.32, 9.77, 10.37, 10.08, 10.02, 10.56,
         9.82, 10.52, 9.91, 9.98, 10.59, 10.56, 10.23, 10.08, 10.08, 10.08, 10.44, 9.68, 9.86], 0.05),
    "NearlyFiveInAHundredTied": (
        [9.43, 9.60, 10.18, 9.79, 10.16, 10.37, 9.89, 10.08, 10.62, 10.21, 10.55, 10.46, 10.23,
         9.97, 9.75, 9.67, 10.15, 10.14, 9.95, 10.25, 9.82, 10.33, 10.01, 9.99, 10.00, 9.97],
        [10.92, 9.69, 10.22, 10.54, 10.39, 10.08, 10.69, 9.85, 9.78, 10.34, 9.73, 9.46, 10.43,
         10.40, 10.39, 10.02, 10.22, 9.88, 10.69, 10.41, 10.39, 9.59, 10.41, 10.62, 10.53, 10.41], 0.05),
    "Overlapping26And26": ([float(v) for v in range(0, 52, 2)],
                           [float(v) + 7.5 for v in range(0, 52, 2)], 0.05),
}


def p_at(first, second, shift):
    both = np.concatenate([first - shift, second])
    method = "exact" if len(both) <= 50 and len(np.unique(both)) == len(both) else "asymptotic"
    return stats.mannwhitneyu(first - shift, second, method=method, use_continuity=True).pvalue


def reference(first, second, level):
    """(p, low, high); low and high None when the interval has no ends."""
    first, second = np.array(first, float), np.array(second, float)
    differences = np.subtract.outer(first, second).ravel()
    values = np.unique(differences)
    gaps = [values[0] - 1] + [(a + b) / 2 for a, b in zip(values, values[1:])] + [values[-1] + 1]
    p_gap = [p_at(first, second, g) for g in gaps]
    accepted = [i for i, p in enumerate(p_gap) if p >= level]
    if not accepted:
        low = high = float(np.median(differences))
    elif accepted[0] == 0 or accepted[-1] == len(gaps) - 1:
        low = high = None
    else:
        low, high = values[accepted[0] - 1], values[accepted[-1]]
    if 0 in values:
        i = int(np.searchsorted(values, 0))
        p = max(p_gap[i], p_gap[i + 1])
        # 0 in the middle of the differences: the ties counted half decide too.
        centre = len(differences) / 2
        if np.sum(differences >= 0) >= centre >= np.sum(differences > 0):
            p = max(p, p_at(first, second, 0.0))
    else:
        p = p_at(first, second, 0.0)
    return p, low, high


if __name__ == "__main__":
    for name, (first, second, level) in CASES.items():
        p, low, high = reference(first, second, level)
        print(f"{name}: p = {p:.6f}, interval {low:g} to {high:g} at {level:.4f}")
