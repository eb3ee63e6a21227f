"""bench/across_builds.py on recorded runs, never on live timings.

recorded/ holds one run of wordbench-bench from each preset's build
(--benchmark_format=json --benchmark_display_aggregates_only=false
--benchmark_repetitions=5), Google Benchmark's entries as written, the
"wordbench" member cut down to each comparison's verdict, against which the
script's own judgement is checked: in the GCC build's run Sign Test 2's p of
0.032 makes no verdict once the run's three comparisons are judged together."""

import io
import json
import math
import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
RECORDED = os.path.join(HERE, "recorded")
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))

import across_builds  # noqa: E402

COMPARISONS = across_builds.read_statement()
PRESETS = [preset.name for preset in across_builds.PRESETS]


def recorded(preset):
    with open(os.path.join(RECORDED, f"{preset}-1.json"), encoding="utf-8") as file:
        return file.read()


def entry(run_name, real_time, time_unit="ns", **more):
    return dict({"name": run_name, "run_name": run_name, "run_type": "iteration", "real_time": real_time,
                 "time_unit": time_unit}, **more)


def run_text(*entries):
    return json.dumps({"context": {}, "benchmarks": list(entries)})


@pytest.mark.parametrize("preset", PRESETS)
def test_every_repetition_of_every_loop_is_read(preset):
    loops = across_builds.read_run(recorded(preset))
    expected = {(comparison.id, loop) for comparison in COMPARISONS
                for loop in [across_builds.EMPTY] + [line.routine for line in comparison.lines]}
    assert set(loops) == expected
    # Five repetitions each; the library's median, mean, stddev and cv left out.
    assert all(len(values) == 5 and all(value > 0 for value in values) for values in loops.values())


@pytest.mark.parametrize("entries, expected", [
    pytest.param([entry("A/EmptyLoop/real_time", 1.5, "us"), entry("A/EmptyLoop/real_time", 2, "ms")],
                 {("A", "EmptyLoop"): [1500.0, 2e6]}, id="units"),
    pytest.param([entry("A/F/real_time", 10), entry("A/F/real_time_median", 10, run_type="aggregate",
                                                    aggregate_name="median")],
                 {("A", "F"): [10.0]}, id="aggregates-left-out"),
    pytest.param([entry("A/F/real_time", 10), entry("A/F/real_time", 0, error_occurred=True,
                                                    error_message="failed")],
                 {("A", "F"): [10.0]}, id="failed-runs-left-out"),
    pytest.param([entry("A/F", 10), entry("Alone", 10)], {("A", "F"): [10.0]}, id="names"),
])
def test_reading_the_entries(entries, expected):
    assert across_builds.read_run(run_text(*entries)) == expected


@pytest.mark.parametrize("caption, expected", [
    ("Powers of Two", "PowersOfTwo"),
    ("Sign Test 1", "SignTest1"),
])
def test_the_benchmarks_name_of_a_comparison(caption, expected):
    assert across_builds.comparison_id(caption) == expected


# The cases of the verdict's own rank test (tests/bench/VerdictTest.cpp), with
# its tolerance: exact p to 1e-12, the normal approximation to 0.005.
@pytest.mark.parametrize("first, second, p, tolerance", [
    pytest.param(list(range(1, 11)), list(range(11, 21)), 2 / 184756, 1e-12, id="separated-ten-and-ten"),
    pytest.param(list(range(11, 21)), list(range(1, 11)), 2 / 184756, 1e-12, id="separated-other-way"),
    pytest.param([1, 2, 3], [4, 5, 6], 0.1, 1e-12, id="separated-three-and-three"),
    pytest.param([1, 2, 5], [3, 4, 6], 0.4, 1e-12, id="overlapping"),
    pytest.param([1, 3], [2, 4, 5, 6], 4 / 15, 1e-12, id="unequal-sizes"),
    pytest.param([10, 11, 12, 12, 13, 14, 15, 16], [12, 13, 14, 15, 15, 16, 17, 18], 0.074126, 0.005,
                 id="tied-eight-and-eight"),
    pytest.param([10, 11, 12, 12, 13, 14, 15, 16, 11], [12, 13, 14, 15, 15, 16, 17, 18, 19], 0.021884, 0.005,
                 id="tied-nine-and-nine"),
    pytest.param([5.0] * 4, [5.0] * 4, 1.0, 0, id="all-the-same"),
])
def test_the_rank_test_is_the_verdicts(first, second, p, tolerance):
    assert across_builds.rank_test(first, second) == pytest.approx(p, abs=tolerance)


# Where values of the two samples are equal: the larger p of the ties broken
# either way, or the tied test's where 0 is the middle of the differences.
@pytest.mark.parametrize("first, second, p", [
    pytest.param([1, 2, 3, 4], [5, 6, 7, 8], 2 / 70, id="no-ties"),
    pytest.param([1, 2, 3, 5], [5, 6, 7, 8], 4 / 70, id="one-tie-broken-upwards"),
    pytest.param([1, 2, 3, 4], [1, 2, 3, 4], 1.0, id="all-tied"),
])
def test_the_shift_test_gives_ties_no_weight(first, second, p):
    assert across_builds.shift_p(first, second) == pytest.approx(p, abs=1e-12)


@pytest.mark.parametrize("p_values, adjusted", [
    pytest.param([0.01, 0.04, 0.03], [0.03, 0.06, 0.06], id="step-down"),
    pytest.param([0.5, 0.01], [0.5, 0.02], id="never-below-the-one-before"),
    pytest.param([0.6, 0.7], [1.0, 1.0], id="at-most-one"),
    pytest.param([0.02], [0.02], id="one-comparison"),
])
def test_holms_adjustment(p_values, adjusted):
    assert across_builds.holm(p_values) == pytest.approx(adjusted)


@pytest.mark.parametrize("preset", PRESETS)
def test_each_build_reaches_its_own_recorded_verdict(preset):
    text = recorded(preset)
    said = {comparison["id"]: comparison["verdict"] for comparison in json.loads(text)["wordbench"]["comparisons"]}
    loops = across_builds.read_run(text)
    judged = [(comparison, across_builds.figures(loops, comparison)) for comparison in COMPARISONS]
    words = across_builds.verdicts(judged)
    for comparison, found in judged:
        expected = said[comparison.id]["faster_routine"] or said[comparison.id]["faster"]
        assert words[comparison.name] == expected, comparison.name
        first, second = (found.gross[line.routine] for line in comparison.lines)
        assert across_builds.shift_p(first, second) == pytest.approx(said[comparison.id]["p_value"], rel=1e-5)


SIGN_TEST_2 = next(comparison for comparison in COMPARISONS if comparison.id == "SignTest2")
CALLS = SIGN_TEST_2.lines[0].calls
NARROWING, MATH = (line.routine for line in SIGN_TEST_2.lines)
# Ten repetitions around a figure, their median, in ns per call: no two alike.
JITTER = [0.002, 0.017, -0.008, 0.021, -0.017, 0.008, -0.002, 0.011, -0.011, -0.021]


def build(empty, narrowing, math_):
    """A build's pooled loops of Sign Test 2, from figures in ns per call."""
    return {(SIGN_TEST_2.id, loop): [(figure + jitter) * CALLS for jitter in JITTER]
            for loop, figure in ((across_builds.EMPTY, empty), (NARROWING, narrowing), (MATH, math_))}


def row(text, name):
    return next(line for line in text.splitlines() if line.strip().startswith(name))


@pytest.mark.parametrize("other, ratios, words, same_verdict", [
    # The same figures: ratio 1, no difference, the same verdict.
    pytest.param(build(0.3, 1.3, 1.3), ["1.00", "1.00", "1.00"], ["same", "same", "same"], True, id="equal"),
    # The empty loop twice as dear and the routines with it: the gross
    # figures differ, the nets do not.
    pytest.param(build(0.6, 1.6, 1.6), ["2.00", "1.00", "1.00"], ["p<0.001", "same", "same"], True,
                 id="dearer-loop"),
    # One routine's net a fifth higher; the build then finds it slower.
    pytest.param(build(0.3, 1.5, 1.3), ["1.00", "1.20", "1.00"], ["same", "p<0.001", "same"], False,
                 id="one-routine-slower"),
])
def test_builds_compared_with_the_first(other, ratios, words, same_verdict):
    out = io.StringIO()
    agreement = across_builds.report([SIGN_TEST_2], [("Base", build(0.3, 1.3, 1.3)), ("Other", other)], out)
    assert agreement == {SIGN_TEST_2.name: same_verdict}
    text = out.getvalue()
    for name, ratio, word in zip(["empty loop", f"{NARROWING}, net", f"{MATH}, net"], ratios, words):
        assert row(text, name).split()[-2:] == [ratio, word], name
    assert ("NOT the same in every build" in text) == (not same_verdict)


def test_a_comparison_that_a_build_did_not_run_is_named():
    loops = build(0.3, 1.3, 1.3)
    out = io.StringIO()
    agreement = across_builds.report(COMPARISONS, [("Base", loops), ("Other", loops)], out)
    assert agreement == {SIGN_TEST_2.name: True}
    assert "Powers of Two: not run by Base, Other" in out.getvalue()


def test_rounds_are_pooled():
    first = run_text(entry("A/F/real_time", 1), entry("A/F/real_time", 2))
    second = run_text(entry("A/F/real_time", 3))
    assert across_builds.pool(across_builds.read_run(text) for text in (first, second)) == {("A", "F"): [1, 2, 3]}


def test_the_recorded_builds_compared(capsys):
    assert across_builds.main(["--from", RECORDED]) == 0
    text = capsys.readouterr().out
    verdicts = {preset: {comparison["id"]: comparison["verdict"]["faster"]
                         for comparison in json.loads(recorded(preset))["wordbench"]["comparisons"]}
                for preset in PRESETS}
    for comparison in COMPARISONS:
        cells = row(text, f"{comparison.lines[0].routine}, net").split()
        # The routine, the base's figure, then figure, ratio and word of each other build.
        assert len(cells) == 3 + 3 * (len(PRESETS) - 1)
        assert all(math.isfinite(float(cell)) for cell in [cells[2]] + cells[3::3])
        same = len({verdicts[preset][comparison.id] for preset in PRESETS}) == 1
        assert f"  {comparison.name}: {'the same' if same else 'NOT the same'} in every build" in text
