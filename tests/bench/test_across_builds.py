"""tools/across_builds.py on recorded runs, never on live timings, judged by
the companion of this build (--program) as the script judges.

recorded/ holds one run of wordbench-bench from each preset's build
(--benchmark_format=json --benchmark_display_aggregates_only=false
--benchmark_repetitions=5), Google Benchmark's entries as written, the
"wordbench" member cut down to each comparison's verdict, against which the
script's judgement is checked: in the GCC build's run Sign Test 2's p of
0.032 makes no verdict once the run's three comparisons are judged together."""

import io
import json
import math
import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
RECORDED = os.path.join(HERE, "recorded")
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

import across_builds  # noqa: E402
import shared  # noqa: E402
from bench_harness import COMPARISONS as BUTTONS  # noqa: E402
from harness.expected import STATEMENT  # noqa: E402

PRESETS = [preset.name for preset in across_builds.PRESETS]


def _statement():
    """The comparisons as the window's statement gives them, in the form
    the script reads them from the companion."""
    with open(STATEMENT, encoding="utf-8") as statement:
        buttons = json.load(statement)["buttons"]
    empty = shared.Loop("Empty loop", "(loop turn, no call)", "")
    return [shared.Comparison(button.caption, button.id, entry["lines"][0]["calls"], empty,
                              tuple(shared.Loop(label, routine, f"{button.id}/{routine}")
                                    for label, routine in zip(button.labels, button.routines)))
            for button, entry in zip(BUTTONS, buttons)]


COMPARISONS = _statement()


@pytest.fixture(scope="module")
def judge(companion):
    return lambda judged, labels=None: shared.judge(companion.command, judged, labels)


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
                for loop in (across_builds.EMPTY,) + comparison.routines}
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


def test_the_comparisons_are_the_companions(companion):
    """The script takes the comparisons (names, ids, routines, calls per
    loop) from the program, which must state the window's."""
    said = shared.comparisons(companion.command)
    assert [(c.name, c.id, c.calls, c.routines) for c in said] == \
        [(c.name, c.id, c.calls, c.routines) for c in COMPARISONS]
    assert [tuple(line.label for line in c.lines) for c in said] == \
        [tuple(line.label for line in c.lines) for c in COMPARISONS]


# Untied cases of the verdict's own rank test, through the script's judge:
# the figures are the companion's, exact p to 1e-12, and one run's
# comparisons adjusted together by Holm's method.
SEPARATED = (list(range(1, 11)), list(range(11, 21)))
ONE_PAIR_CROSSED = ([1, 2, 3, 4, 5, 6, 7, 8, 9, 11], [10] + list(range(12, 21)))


@pytest.mark.parametrize("run, p_values, adjusted", [
    pytest.param([SEPARATED], [2 / 184756], [2 / 184756], id="separated"),
    pytest.param([ONE_PAIR_CROSSED], [4 / 184756], [4 / 184756], id="one-pair-crossed"),
    pytest.param([SEPARATED, ONE_PAIR_CROSSED], [2 / 184756, 4 / 184756], [4 / 184756, 4 / 184756],
                 id="judged-together"),
])
def test_the_judgement_is_the_companions(judge, run, p_values, adjusted):
    said = judge([([], first, second) for first, second in run])
    assert [verdict["p_value"] for verdict in said] == pytest.approx(p_values, abs=1e-12)
    assert [verdict["adjusted_p_value"] for verdict in said] == pytest.approx(adjusted, abs=1e-12)


@pytest.mark.parametrize("preset", PRESETS)
def test_each_build_reaches_its_own_recorded_verdict(judge, preset):
    text = recorded(preset)
    said = {comparison["id"]: comparison["verdict"] for comparison in json.loads(text)["wordbench"]["comparisons"]}
    loops = across_builds.read_run(text)
    judged = [(comparison, across_builds.figures(loops, comparison)) for comparison in COMPARISONS]
    words = across_builds.verdicts(judge, judged)
    for comparison, _ in judged:
        expected = said[comparison.id]["faster_routine"] or said[comparison.id]["faster"]
        word, verdict = words[comparison.name]
        assert word == expected, comparison.name
        assert verdict["p_value"] == pytest.approx(said[comparison.id]["p_value"], rel=1e-5)


SIGN_TEST_2 = next(comparison for comparison in COMPARISONS if comparison.id == "SignTest2")
CALLS = SIGN_TEST_2.calls
NARROWING, MATH = SIGN_TEST_2.routines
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
def test_builds_compared_with_the_first(judge, other, ratios, words, same_verdict):
    out = io.StringIO()
    agreement = across_builds.report([SIGN_TEST_2], [("Base", build(0.3, 1.3, 1.3)), ("Other", other)], judge, out)
    assert agreement == {SIGN_TEST_2.name: same_verdict}
    text = out.getvalue()
    for name, ratio, word in zip(["empty loop", f"{NARROWING}, net", f"{MATH}, net"], ratios, words):
        assert row(text, name).split()[-2:] == [ratio, word], name
    assert ("NOT the same in every build" in text) == (not same_verdict)


def test_a_comparison_that_a_build_did_not_run_is_named(judge):
    loops = build(0.3, 1.3, 1.3)
    out = io.StringIO()
    agreement = across_builds.report(COMPARISONS, [("Base", loops), ("Other", loops)], judge, out)
    assert agreement == {SIGN_TEST_2.name: True}
    assert "Powers of Two: not run by Base, Other" in out.getvalue()


def test_rounds_are_pooled():
    first = run_text(entry("A/F/real_time", 1), entry("A/F/real_time", 2))
    second = run_text(entry("A/F/real_time", 3))
    assert across_builds.pool(across_builds.read_run(text) for text in (first, second)) == {("A", "F"): [1, 2, 3]}


def test_the_recorded_builds_compared(companion, capsys):
    assert across_builds.main(["--from", RECORDED, "--companion", companion.program]) == 0
    text = capsys.readouterr().out
    verdicts = {preset: {comparison["id"]: comparison["verdict"]["faster"]
                         for comparison in json.loads(recorded(preset))["wordbench"]["comparisons"]}
                for preset in PRESETS}
    for comparison in COMPARISONS:
        cells = row(text, f"{comparison.routines[0]}, net").split()
        # The routine, the base's figure, then figure, ratio and word of each other build.
        assert len(cells) == 3 + 3 * (len(PRESETS) - 1)
        assert all(math.isfinite(float(cell)) for cell in [cells[2]] + cells[3::3])
        same = len({verdicts[preset][comparison.id] for preset in PRESETS}) == 1
        assert f"  {comparison.name}: {'the same' if same else 'NOT the same'} in every build" in text
