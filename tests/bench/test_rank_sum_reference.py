"""The verdicts' rank-sum figures against SciPy's: on many seeded samples,
tied and untied, of sizes from too few to the normal approximation, the
p-value of no shift and the interval's ends at the levels Holm's step-down
uses are those rank_sum_reference.py works out with scipy.stats."""

import random
import subprocess

import pytest

from rank_sum_reference import reference


def samples():
    rng = random.Random(23)
    cases = []
    for _ in range(150):
        n, m = rng.randint(3, 30), rng.randint(3, 30)
        level = rng.choice([0.05, 0.05 / 2, 0.05 / 3])
        if rng.random() < 0.5:
            # Many ties, within and between the samples.
            spread, offset = rng.randint(2, 7), rng.randint(0, 2)
            first = [float(rng.randrange(spread)) for _ in range(n)]
            second = [float(offset + rng.randrange(spread)) for _ in range(m)]
        else:
            # Timings as the benchmark records them, to four places.
            shift = rng.choice([0.0, 0.01, 0.03, 0.1])
            first = [round(rng.gauss(1.0, 0.03), 4) for _ in range(n)]
            second = [round(rng.gauss(1.0 + shift, 0.03), 4) for _ in range(m)]
        cases.append((level, first, second))
    return cases


CASES = samples()


@pytest.fixture(scope="module")
def answers(probe):
    lines = "".join(f"{level!r} {len(first)} {' '.join(map(repr, first))} "
                    f"{len(second)} {' '.join(map(repr, second))}\n" for level, first, second in CASES)
    result = subprocess.run([probe], input=lines, capture_output=True, text=True, timeout=60, check=True)
    answered = [line.split() for line in result.stdout.splitlines()]
    assert len(answered) == len(CASES)
    return answered


def value(text):
    return None if text == "none" else float(text)


@pytest.mark.parametrize("index", range(len(CASES)))
def test_agrees_with_scipy(answers, index):
    level, first, second = CASES[index]
    p, low, high = reference(first, second, level)
    got_p, got_low, got_high = (value(text) for text in answers[index])
    assert got_p == pytest.approx(p, rel=1e-9, abs=1e-12), (first, second)
    assert (got_low, got_high) == (pytest.approx(low) if low is not None else None,
                                   pytest.approx(high) if high is not None else None), (first, second)
