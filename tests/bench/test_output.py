"""What wordbench-bench writes: the answer first, a table and a verdict for
every comparison, the names a filter picks the loops by, the JSON and the
CSV as the formats are, and the machine code behind the lines. Figures are
not judged, only their form: the runs are far too short to judge the
routines by."""

import json
import csv
import io
import re
import subprocess

import pytest

from bench_harness import COMPARISONS, SHORT

LINE = r"[^\n]*"


def test_the_tables_of_a_short_run(companion):
    ran = companion.run(*SHORT, "--benchmark_repetitions=1", "--benchmark_color=false")
    assert ran.status == 0, ran.said()
    pattern = ""
    for comparison in COMPARISONS:
        first, second = (re.escape(routine) for routine in comparison.routines)
        # The verdict's ratio, the slower routine's over the faster's, or
        # none where it has none, as one repetition allows no test.
        labels = "|".join(" / ".join(re.escape(label) for label in order)
                          for order in (comparison.labels, comparison.labels[::-1]))
        pattern += (rf"\n{re.escape(comparison.caption)} {LINE}\n{LINE}\n{LINE}\n"
                    rf"{LINE}{first}{LINE}ms\n{LINE}{second}{LINE}ms\n"
                    rf"  Ratio ({labels}): ([0-9]+\.[0-9]+ {LINE})?(none, )?as in the verdict\n")
    assert re.search(pattern, ran.out), f"not a table with a ratio for each comparison:\n{ran.said()}"


def test_the_names_a_filter_picks(companion):
    ran = companion.run("--benchmark_list_tests")
    assert ran.status == 0, ran.said()
    names = [f"{comparison.id}/{loop}" for comparison in COMPARISONS
             for loop in ("EmptyLoop",) + comparison.routines]
    listed = ran.out.splitlines()
    assert len(listed) >= len(names), ran.said()
    assert all(line.startswith(name) for line, name in zip(listed, names)), ran.said()


def test_a_verdict_for_every_comparison(companion):
    ran = companion.run(*SHORT, "--benchmark_repetitions=5", "--benchmark_color=false")
    assert ran.status == 0, ran.said()
    pattern = rf"\nVerdicts: {LINE}\n({LINE}\n)+"
    for comparison in COMPARISONS:
        pattern += (rf"{re.escape(comparison.caption)}: "
                    rf"({LINE} is faster|{LINE} cannot be told apart on this machine)\n(  {LINE}\n)+")
    assert re.search(pattern, ran.out), f"not a verdict for each comparison:\n{ran.said()}"


@pytest.mark.parametrize("table", [None, "--wordbench_loop_table", "--wordbench_loop_table=false"])
def test_the_answer_comes_first(companion, table):
    """One line per comparison opens the output, the per-call tables and the
    verdicts follow; the library's table of the loops comes only when asked
    for, and after them."""
    ran = companion.run(*SHORT, "--benchmark_repetitions=2", *([table] if table else []))
    assert ran.status == 0, ran.said()
    lines = ran.out.splitlines()
    answers = rf"({LINE} is faster{LINE}|cannot be told apart|no verdict, {LINE})"
    for line, comparison in zip(lines, COMPARISONS):
        assert re.fullmatch(rf"{re.escape(comparison.caption)}: {answers}", line), ran.said()
    assert lines[len(COMPARISONS)] == "", ran.said()
    assert lines[len(COMPARISONS) + 1].startswith("Median per call over all repetitions"), ran.said()
    loop_rows = [i for i, line in enumerate(lines) if line.startswith(f"{COMPARISONS[0].id}/EmptyLoop")]
    verdicts = lines.index(next(line for line in lines if line.startswith("Verdicts: ")))
    if table == "--wordbench_loop_table":
        assert loop_rows and min(loop_rows) > verdicts, f"no table of the loops after the verdicts:\n{ran.said()}"
    else:
        assert not loop_rows, f"the library's table of the loops, unasked:\n{ran.said()}"


# Until sure, the first line of each comparison: its outcome and its figure.
UNTIL_SURE = (rf"({LINE} is faster{LINE}|the same within 2 % \({LINE}× to {LINE}×\)|undecided after \d+ s: {LINE}"
              rf"|no verdict, {LINE})")


def test_a_run_until_sure(companion):
    """Rounds of repetitions at the looks of its plan, only of the
    comparisons still open: the outcome and its figure first, each loop of a
    comparison as many repetitions as its last look; in the JSON, where each
    comparison stands and the run's plan."""
    ran = companion.run(*SHORT, "--wordbench_until_sure", "--wordbench_budget=5", "--benchmark_format=json")
    assert ran.status == 0, ran.said()
    member = json.loads(ran.out)["wordbench"]
    plan = member["until_sure"]
    assert plan["margin"] == 0.02 and plan["budget"] == 5 and plan["first_look"] == 10, plan
    # How long the looks took is the machine's to say, not the test's: the
    # first look always runs, however long a loaded machine makes it.
    assert 1 <= plan["looks"] and plan["seconds"] > 0, plan
    looks = [10, 14, 20, 28, 40, 57, 80, 113, 160, 226]
    for comparison in member["comparisons"]:
        standing = comparison["verdict"]["until_sure"]
        assert standing["outcome"] in ("first", "second", "same", "undecided"), standing
        assert standing["repetitions"] == looks[standing["look"] - 1], standing
        assert all(len(loop["repetitions"]) == standing["repetitions"] for loop in comparison["loops"]), comparison
        assert re.fullmatch(UNTIL_SURE, standing["text"]), standing["text"]
        if standing["outcome"] == "undecided":
            assert standing["look"] == plan["looks"], (standing, plan)
        if standing["outcome"] == "same":
            assert 1 / 1.02 <= standing["same"]["low"] <= standing["same"]["high"] <= 1.02, standing

    ran = companion.run(*SHORT, "--wordbench_until_sure", "--wordbench_budget=3")
    assert ran.status == 0, ran.said()
    for line, comparison in zip(ran.out.splitlines(), COMPARISONS):
        assert re.fullmatch(rf"{re.escape(comparison.caption)}: {UNTIL_SURE}", line), ran.said()
    assert re.search(r"\nRun until sure: \d+ looks? in \d+ s of a 3 s budget\.", ran.out), ran.said()


def _reject(constant):
    raise ValueError(f"{constant} is not JSON")


def test_the_json_output(companion):
    """One JSON document and nothing else: the library's, with the verdicts
    and every repetition of each loop, per call, in its "wordbench" member."""
    ran = companion.run(*SHORT, "--benchmark_repetitions=5", "--benchmark_format=json")
    assert ran.status == 0, ran.said()
    document = json.loads(ran.out, parse_constant=_reject)
    assert list(document) == ["context", "benchmarks", "wordbench"]
    assert len(document["benchmarks"]) > 0
    ours = document["wordbench"]
    assert ours["unit"] == "ns per call"
    assert [comparison["id"] for comparison in ours["comparisons"]] == [c.id for c in COMPARISONS]
    for comparison in ours["comparisons"]:
        verdict = comparison["verdict"]
        assert verdict["faster"] in ("first", "second", "indistinguishable"), comparison
        assert isinstance(verdict["p_value"], (int, float)), comparison
        assert isinstance(verdict["difference"]["estimate"], (int, float)), comparison
        # The run's error rate, the share this comparison was judged at and
        # its intervals' level, each named for what it is, none rounded.
        assert verdict["alpha"] == 0.05, comparison
        assert verdict["confidence_level"] == 1 - verdict["step_alpha"], comparison
        assert verdict["text"].startswith(comparison["name"] + ": "), comparison
        assert len(comparison["loops"]) == 3, comparison
        for loop in comparison["loops"]:
            assert len(loop["repetitions"]) == 5 and all(ns > 0 for ns in loop["repetitions"]), loop
            assert loop["median"] > 0, loop
        assert isinstance(comparison["code"]["same"], bool), comparison


def test_the_json_is_read_by_jq(companion):
    """Two repetitions are too few for a test: jq reads the document, and
    where there is no figure it finds null and the reason, not a 0 or a 1."""
    ran = companion.run(*SHORT, "--benchmark_repetitions=2", "--benchmark_format=json")
    assert ran.status == 0, ran.said()
    no_figures = f""".wordbench.comparisons | length == {len(COMPARISONS)} and all(.[].verdict;
        .faster == "too few repetitions" and .p_value == null and .adjusted_p_value == null
        and .difference.estimate == null and .ratio.estimate == null
        and (.missing | type == "string" and length > 0))"""
    jq = subprocess.run(["jq", "-e", no_figures], input=ran.out, text=True, capture_output=True, timeout=60)
    assert jq.returncode == 0, f"jq: {jq.stdout}{jq.stderr}\n{ran.said()}"


def test_the_csv_output_is_csv(companion):
    ran = companion.run(*SHORT, "--benchmark_repetitions=2", "--benchmark_format=csv")
    assert ran.status == 0, ran.said()
    rows = list(csv.reader(io.StringIO(ran.out)))
    header, body = rows[0], rows[1:]
    assert header[:2] == ["name", "iterations"], ran.said()
    assert body and all(len(row) == len(header) for row in body), ran.said()
    ids = tuple(f"{comparison.id}/" for comparison in COMPARISONS)
    assert all(row[0].startswith(ids) for row in body), ran.said()


@pytest.mark.needs("disassembly")
def test_the_machine_code(companion):
    """The code behind the lines, from the program itself: the power routine
    calls pow, the lookup PowerOfTwo; with GCC the pair of Sign Test 2 is the
    same machine code, with Clang it is not."""
    ran = companion.run("--wordbench_disassemble")
    assert ran.status == 0, ran.said()
    pattern = (rf"\nPowers of Two\n  BitSetByPower: {LINE}calls pow {LINE}\n"
               rf"(    {LINE}\n)+  BitSetByLookup: {LINE}calls PowerOfTwo ")
    same_code = "SwapWordsByNarrowing and SwapWordsByMath are the same machine code"
    if companion.compiler == "GNU":
        pattern += rf"{LINE}\n({LINE}\n)*  {same_code}\."
    else:
        assert same_code not in ran.out, ran.said()
    assert re.search(pattern, ran.out), ran.said()


# Packaging strips the program; the unwind tables libunwind reads stay. A
# Windows Release build is stripped already.
@pytest.mark.needs("disassembly", "strip")
def test_the_machine_code_of_a_stripped_program(companion, tmp_path):
    """Packaging strips the program; the unwind tables and relocations the
    listing reads stay."""
    if companion.strip is None or companion.windows:
        pytest.skip("needs --strip, and the Linux program")
    copy = tmp_path / "wordbench-bench-stripped"
    subprocess.run([companion.strip, "-o", str(copy), companion.program], check=True, timeout=60)
    sections = subprocess.run(["readelf", "-S", str(copy)], check=True, capture_output=True, text=True,
                              timeout=60).stdout
    assert ".symtab" not in sections, f"{copy} still has a symbol table"
    ran = companion.run("--wordbench_disassemble", command=[str(copy)])
    assert ran.status == 0, ran.said()
    for routine in ("BitSetByPower", "BitSetByLookup", "SwapWordsByNarrowing", "SwapWordsByMath"):
        assert re.search(rf"^  {routine}: .*\(its end from the unwind table\)$", ran.out, re.M), \
            f"the stripped program does not find where {routine} ends:\n{ran.out}"
    assert re.search(r"^  BitSetByPower: .*calls pow ", ran.out, re.M), \
        f"the stripped program does not name the call of pow:\n{ran.out}"


SEPARATED = {"empty": [0.1] * 10, "first": list(range(1, 11)), "second": list(range(11, 21))}
# A clock of two readings 0.05 ns apart, 14 / 16 against 16 / 14.
TWO_READINGS = {"empty": [0.1] * 10, "first": [1.0] * 14 + [1.05] * 16, "second": [1.0] * 16 + [1.05] * 14}


@pytest.mark.needs("linux")
@pytest.mark.parametrize("document, faster", [
    pytest.param({"comparisons": [SEPARATED]}, ["first"], id="one"),
    pytest.param({"comparisons": [SEPARATED, dict(SEPARATED, first=SEPARATED["second"], second=SEPARATED["first"]),
                                  {"empty": [], "first": [1, 2], "second": [3, 4]}]},
                 ["first", "second", "too few repetitions"], id="judged-together"),
    pytest.param({"comparisons": [TWO_READINGS]}, ["indistinguishable"], id="coarse-clock"),
    pytest.param({"comparisons": []}, [], id="none"),
])
def test_recorded_repetitions_are_judged(companion, tmp_path, document, faster):
    """Repetitions recorded elsewhere, judged as a run's comparisons and
    written as the JSON output's verdicts, nothing timed."""
    recorded = tmp_path / "recorded.json"
    recorded.write_text(json.dumps(document))
    ran = companion.run(f"--wordbench_judge={recorded}")
    assert ran.status == 0 and ran.err == "", ran.said()
    verdicts = json.loads(ran.out, parse_constant=_reject)["verdicts"]
    assert [verdict["faster"] for verdict in verdicts] == faster, ran.said()
    tested = [verdict for verdict in verdicts if verdict["p_value"] is not None]
    # Each judged one says how many were judged together; one not judged
    # counts none.
    assert [verdict["comparisons"] for verdict in verdicts] == \
        [len(tested) if verdict["p_value"] is not None else 0 for verdict in verdicts], ran.said()
    # A coarse clock's warning gives its step.
    steps = [warning["step"] for verdict in verdicts for warning in verdict["warnings"]
             if warning["kind"] == "coarse clock"]
    assert steps == ([pytest.approx(0.05)] if document["comparisons"] == [TWO_READINGS] else []), ran.said()


@pytest.mark.needs("linux")
@pytest.mark.parametrize("text", [
    pytest.param(None, id="no-file"),
    pytest.param("not JSON", id="not-json"),
    pytest.param('{"comparisons": [{"empty": [], "first": "fast", "second": [1]}]}', id="not-timings"),
    pytest.param('{"loops": []}', id="no-comparisons"),
])
def test_what_cannot_be_judged_is_one_line(companion, tmp_path, text):
    recorded = tmp_path / "recorded.json"
    if text is not None:
        recorded.write_text(text)
    ran = companion.run(f"--wordbench_judge={recorded}")
    assert ran.status == 1 and ran.out == "", ran.said()
    lines = ran.err.strip().splitlines()
    assert len(lines) == 1 and str(recorded) in lines[0], ran.said()
