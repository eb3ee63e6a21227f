"""The verdicts' rank-sum figures against an independent reference: on many
seeded samples, tied and untied, of sizes from too few to 60 values, the
p-value of no shift and the interval's ends (and whether each is open, or
that there is none) at the levels Holm's step-down uses are those
rank_sum_reference.py works out in exact arithmetic."""

import random
import subprocess

import pytest

from rank_sum_reference import reference


def samples():
    rng = random.Random(23)
    cases = []
    for index in range(150):
        # Mostly up to 32 values, some of 52 to 60, where the test was once
        # an approximation.
        low, top = (26, 30) if index % 5 == 0 else (3, 16)
        n, m = rng.randint(low, top), rng.randint(low, top)
        level = rng.choice([0.05, 0.05 / 2, 0.05 / 3])
        if rng.random() < 0.5:
            # Many ties, within and between the samples: a coarse clock.
            spread, offset = rng.randint(2, 7), rng.randint(0, 2)
            first = [rng.randrange(spread) for _ in range(n)]
            second = [offset + rng.randrange(spread) for _ in range(m)]
        else:
            # Timings as the benchmark records them, in units of their last
            # digit: a few equal values.
            shift = rng.choice([0, 100, 300, 1000])
            first = [round(rng.gauss(10000, 300)) for _ in range(n)]
            second = [round(rng.gauss(10000 + shift, 300)) for _ in range(m)]
        cases.append((level, first, second))
    return cases


CASES = samples()


@pytest.fixture(scope="module")
def answers(probe):
    lines = "".join(f"{level!r} {len(first)} {' '.join(map(str, first))} "
                    f"{len(second)} {' '.join(map(str, second))}\n" for level, first, second in CASES)
    result = subprocess.run([probe], input=lines, capture_output=True, text=True, timeout=60, check=True)
    answered = [line.split() for line in result.stdout.splitlines()]
    assert len(answered) == len(CASES)
    return answered


def value(text):
    return None if text == "none" else float(text)


@pytest.mark.parametrize("index", range(len(CASES)))
def test_agrees_with_the_reference(answers, index):
    level, first, second = CASES[index]
    p, low, high, low_open, high_open = reference(first, second, level)
    got_p, got_low, got_high = (value(text) for text in answers[index][:3])
    assert got_p == pytest.approx(p, rel=1e-9, abs=1e-12), (first, second)
    assert (got_low, got_high) == (low, high), (first, second)
    if low is not None:
        assert [answers[index][3], answers[index][4]] == [str(int(low_open)), str(int(high_open))], (first, second)
