"""wordbench-bench's command line as a person types it: its own help and
version, its own flags in the library's forms, one clear line and the exit
status its manual page names for a value it cannot take, a filter that picks
nothing or output that cannot be written, the library's environment
variables over its defaults, and a progress line on a terminal only, within
the terminal's width."""

import json
import os
import re

import pytest

from bench_harness import (BAD_COMMAND_LINE, COMPARISONS, LOOPS, NOTHING_MATCHED, ONE_LOOP, SHORT,
                           WRITE_FAILED, said_alone)
from harness.pins import pins


@pytest.mark.parametrize("flag", ["--help", "-h"])
def test_the_help_is_its_own(companion, flag):
    """What it does, its own flags, then the library's; and where the
    library's table went."""
    ran = companion.run(flag)
    assert ran.status == 0, ran.said()
    assert ran.err == "", ran.said()
    assert ran.out.startswith("Usage: wordbench-bench"), ran.said()
    ours = ["--wordbench_disassemble", "--wordbench_loop_table", "--wordbench_report=FILE.html",
            "--wordbench_until_sure", "--wordbench_margin=PERCENT", "--wordbench_budget=SECONDS", "-h, --help",
            "--version"]
    for word in ours + ["Google Benchmark's own table of the loops", "--benchmark_filter"]:
        assert word in ran.out, f"the help does not mention {word}:\n{ran.out}"
    library = ran.out.index("Google Benchmark's flags:")
    assert all(ran.out.index(word) < library for word in ours), ran.out
    assert ran.out.index("--benchmark_filter", library) > library, ran.out


def test_the_version_names_every_library_built_in_with_its_version(companion):
    """Each library from the pins with the version pinned, the library's
    own and Debian's; libunwind only on Linux, where it is linked in."""
    ran = companion.run("--version")
    assert ran.status == 0, ran.said()
    lines = ran.out.splitlines()
    assert lines[0] == f"wordbench-bench {companion.version}", ran.said()
    pinned = pins()
    libraries = [("Google Benchmark", "google-benchmark"), ("Capstone", "capstone")]
    if not companion.windows:
        libraries.append(("libunwind", "libunwind"))
    named = ", ".join(f"{name} {pinned[library].upstream_version} (Debian {pinned[library].version})"
                      for name, library in libraries)
    version = r"\d+\.\d+\.\d+"
    built_with = rf"built with {re.escape(named)}, nlohmann-json {version} and fmt {version}"
    assert re.fullmatch(built_with, lines[1]), ran.said()


LISTING = ("The routines as this build made them", "No machine code to show")


@pytest.mark.parametrize("flag, lists", [
    ("--wordbench_disassemble=TRUE", True),
    ("--wordbench_disassemble", True),
    ("--wordbench_disassemble=true", True),
    ("--wordbench_disassemble=1", True),
    ("--wordbench_disassemble=yes", True),
    ("--wordbench_disassemble=false", False),
    ("--wordbench_disassemble=0", False),
    ("--wordbench_disassemble=no", False),
    ("--wordbench_disassemble=off", False),
])
def test_its_flags_in_the_library_forms(companion, flag, lists):
    # Listing the names is quick, and is what a false flag leaves.
    ran = companion.run(flag, "--benchmark_list_tests")
    assert ran.status == 0, ran.said()
    if lists:
        assert ran.out.startswith(LISTING), ran.said()
    else:
        assert ran.out.startswith(f"{COMPARISONS[0].id}/EmptyLoop"), ran.said()


BAD_VALUES = ["--benchmark_repetitions=-5", "--benchmark_repetitions=0", "--benchmark_repetitions=ten",
              "--benchmark_format=bogus", "--benchmark_out_format=bogus", "--benchmark_time_unit=minutes",
              "--benchmark_min_time=soon", "--benchmark_min_time=0", "--benchmark_color=", "--no_such_flag",
              "--wordbench_report", "--wordbench_report=",
              # Values of a boolean that the library would take as true.
              "--wordbench_disassemble=maybe", "--wordbench_loop_table=", "--benchmark_list_tests=sure",
              "--benchmark_enable_random_interleaving=2", "--wordbench_until_sure=maybe",
              # A margin or a budget that is none.
              "--wordbench_margin=0", "--wordbench_margin=100", "--wordbench_margin=two", "--wordbench_budget=0",
              "--wordbench_budget=soon", "--wordbench_budget=1e9",
              # Runs that could not end within a day.
              "--benchmark_min_time=inf", "--benchmark_min_time=1e400", "--benchmark_min_time=1000",
              "--benchmark_repetitions=1000000", "--benchmark_min_warmup_time=1e9", "--benchmark_min_warmup_time=-1",
              # A filter the library cannot compile.
              "--benchmark_filter=(", "--benchmark_filter=[z-a]",
              # Repetitions to judge, without a file.
              "--wordbench_judge", "--wordbench_judge="]

# A file of a run asked for with a flag that runs nothing: the file would be
# left unwritten.
NOTHING_RUNS = ["--wordbench_judge=recorded.json", "--wordbench_disassemble", "--benchmark_list_tests",
                "--wordbench_comparisons"]
WRITERS = ["--wordbench_report=run.html", "--benchmark_out=run.json"]

# The library's variables, which take the place of the defaults; they are
# refused as the flag of the same value would be.
BAD_VARIABLES = {"BENCHMARK_FORMAT": "bogus", "BENCHMARK_REPETITIONS": "ten", "BENCHMARK_MIN_TIME": "inf",
                 "BENCHMARK_ENABLE_RANDOM_INTERLEAVING": "maybe", "BENCHMARK_FILTER": "(",
                 # Only a value that beats the default makes this run too long.
                 "BENCHMARK_MIN_TIME=1000": None}


@pytest.mark.parametrize("args, env, named", [
    *(pytest.param([flag], None, flag, id=flag) for flag in BAD_VALUES),
    *(pytest.param([writer, mode], None, writer, id=f"{writer} {mode}") for writer in WRITERS for mode in NOTHING_RUNS),
    pytest.param([WRITERS[1]], {"BENCHMARK_LIST_TESTS": "true"}, WRITERS[1], id="BENCHMARK_LIST_TESTS=true"),
    # Until sure, a budget its first look cannot fit in.
    pytest.param(["--wordbench_until_sure", "--wordbench_budget=1"], None, "--wordbench_budget",
                 id="a budget shorter than the first look"),
    *(pytest.param([], dict([name.split("=")] if value is None else [(name, value)]), name.split("=")[0],
                   id=name if value is None else f"{name}={value}")
      for name, value in BAD_VARIABLES.items()),
])
def test_a_bad_value_is_one_clear_line(companion, args, env, named):
    ran = companion.run(*args, env=env, seconds=60)
    assert ran.status == BAD_COMMAND_LINE, ran.said()
    assert ran.out.strip() == "", ran.said()
    line = said_alone(ran)
    assert named in line, ran.said()
    # The library reads its variables before the program starts, and says
    # so itself when it cannot read a number.
    if not env:
        assert ran.err.strip() == line, ran.said()


@pytest.mark.parametrize("arg", ["--bogus", "-x", "stray"])
def test_an_unknown_flag_in_its_own_words(companion, arg):
    """The program's own line, not the library's with the build's path, and
    where the flags are listed."""
    ran = companion.run(arg)
    assert ran.status == BAD_COMMAND_LINE, ran.said()
    assert ran.out == "", ran.said()
    line = said_alone(ran)
    assert ran.err.strip() == line and f"'{arg}'" in line and "--help" in line, ran.said()
    assert os.path.dirname(companion.program) not in line, ran.said()


@pytest.mark.parametrize("given", ["flag", "variable"])
def test_a_filter_too_deep_to_compile_is_one_line(companion, given):
    """Parentheses nested beyond what the regular expression compiler's
    recursion can take: refused before it is compiled, not a crash."""
    deep = "(" * 14000 + "a" + ")" * 14000
    if given == "flag":
        ran = companion.run(f"--benchmark_filter={deep}", seconds=60)
    else:
        ran = companion.run(env={"BENCHMARK_FILTER": deep}, seconds=60)
    assert ran.status == BAD_COMMAND_LINE, ran.said()
    line = said_alone(ran)
    assert "filter" in line and len(line) < 300, ran.said()


def test_judging_reads_a_bounded_file(companion):
    """A file that never ends is refused once it is longer than any record
    of repetitions, not read until memory runs out."""
    if companion.windows:
        pytest.skip("/dev/zero")
    ran = companion.run("--wordbench_judge=/dev/zero", seconds=60,
                        command=["sh", "-c", 'ulimit -v 2000000; exec "$@"', "sh", *companion.command])
    assert ran.status == 1, ran.said()
    assert "larger than" in said_alone(ran), ran.said()


def test_the_help_lists_every_default_it_sets(companion):
    """The defaults it gives the library's flags, the aggregates too: the
    library's table shows only them unless told otherwise."""
    ran = companion.run("--help")
    assert ran.status == 0, ran.said()
    listed = ran.out.split("the command line both:\n", 1)[1].split("\nA run", 1)[0].split()
    assert listed == ["--benchmark_repetitions=10", "--benchmark_min_time=0.08",
                      "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true"], listed


def test_the_progress_line_is_taken_away_when_interrupted(companion):
    """Ctrl-C during a run leaves no progress line before the shell's prompt."""
    if companion.windows:
        pytest.skip("SIGINT")
    ran = companion.on_terminal("--benchmark_repetitions=1000", seconds=60, interrupt=r"repetitions done")
    assert ran.status != 0, ran.said()
    shown = list(PROGRESS.finditer(ran.err))
    assert shown, f"no progress on the terminal:\n{ran.err!r}"
    assert re.fullmatch(r"\r +\r", ran.err[shown[-1].end():]), repr(ran.err[shown[-1].start():])


def test_the_help_states_the_longest_run(companion):
    """A day, and what that allows with the defaults, counted over every
    loop of the program's comparisons; a little more is refused."""
    ran = companion.run("--help")
    assert ran.status == 0, ran.said()
    assert "more than a day" in ran.out and "86400 s" in ran.out, ran.said()
    allowed = re.search(r"\((\d+) loops of (\d+) repetitions: --benchmark_min_time=([0-9.e+]+)\)",
                        " ".join(ran.out.split()))
    assert allowed, ran.said()
    loops, repetitions, seconds = int(allowed[1]), int(allowed[2]), float(allowed[3])
    assert loops == LOOPS, allowed[0]
    assert seconds == pytest.approx(86400 / (loops * repetitions), rel=1e-5), allowed[0]
    refused = companion.run(f"--benchmark_min_time={seconds * 1.01:g}", seconds=60)
    assert refused.status == BAD_COMMAND_LINE, refused.said()


@pytest.mark.parametrize("filter, format", [
    ("NoSuchLoop", "console"),
    ("NoSuchLoop", "json"),
    ("-.", "console"),  # every name left out
    ("-.", "json"),
])
def test_a_filter_that_picks_nothing(companion, filter, format):
    """Its own status and one line; in JSON still one document, which says
    that nothing ran."""
    ran = companion.run(f"--benchmark_filter={filter}", f"--benchmark_format={format}")
    assert ran.status == NOTHING_MATCHED, ran.said()
    assert f"={filter}'" in said_alone(ran), ran.said()
    if format == "console":
        assert ran.out == "", ran.said()
        return
    document = json.loads(ran.out)
    assert document["benchmarks"] == [] and document["wordbench"]["comparisons"] == [], ran.said()
    assert filter in document["wordbench"]["nothing_ran"], ran.said()
    # The machine described as after a run.
    context = document["wordbench"]["context"]
    assert context["cpu"].endswith(" CPUs"), context
    assert companion.windows or len(context["load"]) == 3, context


def test_a_filter_of_bytes_that_are_not_utf8_that_picks_nothing(companion):
    """Still one JSON document, the bytes in it as U+FFFD."""
    if companion.windows:
        pytest.skip("bytes as a POSIX program takes them")
    ran = companion.run(b"--benchmark_filter=r\xe9sum\xe9", "--benchmark_format=json")
    assert ran.status == NOTHING_MATCHED, ran.said()
    assert "r\ufffdsum\ufffd" in json.loads(ran.out)["wordbench"]["nothing_ran"], ran.said()


@pytest.mark.parametrize("where", ["missing folder", "directory"])
def test_a_file_that_cannot_be_made_is_said_before_the_run(companion, tmp_path, where):
    path = tmp_path / "missing" / "run.json" if where == "missing folder" else tmp_path
    ran = companion.run(*ONE_LOOP, f"--benchmark_out={path}")
    assert ran.status == WRITE_FAILED, ran.said()
    assert ran.out == "", f"it ran:\n{ran.said()}"
    assert ran.err.strip() == said_alone(ran, "wordbench-bench: cannot write"), ran.said()


@pytest.mark.parametrize("args", [
    ["--help"], ["--version"], ["--benchmark_list_tests"], ["--wordbench_disassemble"],
    list(ONE_LOOP), [*ONE_LOOP, "--benchmark_format=json"], [*ONE_LOOP, "--benchmark_format=csv"],
], ids=lambda args: " ".join(arg for arg in args if arg not in ONE_LOOP) or "a run")
@pytest.mark.parametrize("stdout", ["full", "closed"])
def test_output_that_cannot_be_written_is_said(companion, stdout, args):
    ran = companion.writing_into(stdout, *args)
    assert ran.status == WRITE_FAILED, ran.said()
    assert "standard output" in said_alone(ran, "wordbench-bench: cannot write"), ran.said()


@pytest.mark.parametrize("format", ["json", "csv", "console"])
def test_a_file_that_cannot_be_written_is_said(companion, format):
    ran = companion.run(*ONE_LOOP, "--benchmark_out=/dev/full", f"--benchmark_out_format={format}")
    assert ran.status == WRITE_FAILED, ran.said()
    assert "/dev/full" in said_alone(ran, "wordbench-bench: cannot write"), ran.said()
    assert ran.out.startswith(f"{COMPARISONS[0].caption}: "), f"no answer on stdout:\n{ran.said()}"


def test_the_file_is_the_librarys_output(companion, tmp_path):
    """--benchmark_out is Google Benchmark's JSON, with every repetition, and
    the answer in its member "wordbench" as on standard output."""
    path = tmp_path / "run.json"
    ran = companion.run(*ONE_LOOP, f"--benchmark_out={path}")
    assert ran.status == 0, ran.said()
    document = json.loads(path.read_text())
    assert list(document) == ["context", "benchmarks", "wordbench"], document
    repetitions = [run for run in document["benchmarks"] if run["run_type"] == "iteration"]
    assert len(repetitions) == 2, document["benchmarks"]


def repetitions_run(companion, *args, env):
    """How many repetitions of a loop a run made, and the order in which
    the loops ended."""
    ran = companion.run(*SHORT, "--benchmark_format=json", *args, env=env)
    assert ran.status == 0, ran.said()
    medians = [run for run in json.loads(ran.out)["benchmarks"] if run.get("aggregate_name") == "median"]
    assert len({run["repetitions"] for run in medians}) == 1, medians
    return medians[0]["repetitions"], [run["run_name"] for run in medians]


@pytest.mark.parametrize("env, args, repetitions", [
    ({"BENCHMARK_REPETITIONS": "3"}, [], 3),                                  # the environment beats the default
    ({"BENCHMARK_REPETITIONS": "3"}, ["--benchmark_repetitions=2"], 2),       # the command line beats both
])
def test_the_environment_beats_the_defaults(companion, env, args, repetitions):
    made, _ = repetitions_run(companion, f"--benchmark_filter={COMPARISONS[0].id}/EmptyLoop", *args, env=env)
    assert made == repetitions


def test_the_environment_turns_the_random_order_off(companion):
    """In the order of the loops, each loop's repetitions one after the
    other, rather than in random order."""
    _, ended = repetitions_run(companion, "--benchmark_repetitions=2",
                               env={"BENCHMARK_ENABLE_RANDOM_INTERLEAVING": "false"})
    registered = [f"{comparison.id}/{loop}/real_time" for comparison in COMPARISONS
                  for loop in ("EmptyLoop",) + comparison.routines]
    assert ended == registered


# A line starts at the start of the terminal's line; the first one after a
# newline (Wine's console writes the library's header with its own line ends).
PROGRESS = re.compile(r"(?:\r|\n|^)(?P<comparison>[^,\r\n]+), (?P<loop>[^:\r\n]+): (?P<done>\d+) of (?P<total>\d+) "
                      r"repetitions done, (about \d+ (s|min) left|judging) *")


# The loops of the whole run, or one comparison's three.
@pytest.mark.parametrize("filtered, loops", [(None, LOOPS), (COMPARISONS[0].id, 3)])
def test_progress_on_a_terminal(companion, filtered, loops):
    """Which comparison, how far and about how long is left, on stderr, then
    the line taken away before the answer."""
    args = [*SHORT, "--benchmark_repetitions=3"]
    if filtered:
        args.append(f"--benchmark_filter={filtered}")
    ran = companion.on_terminal(*args)
    assert ran.status == 0, ran.said()
    assert ran.out.startswith(f"{COMPARISONS[0].caption}: "), ran.said()
    shown = list(PROGRESS.finditer(ran.err))
    assert shown, f"no progress on the terminal:\n{ran.err!r}"
    captions = {comparison.caption for comparison in COMPARISONS}
    for line in shown:
        assert line["comparison"] in captions, line[0]
        assert int(line["total"]) == 3 * loops and 1 <= int(line["done"]) <= 3 * loops, line[0]
    # The last thing on the terminal's line is a blank one.
    assert re.search(r"\r +\r$", ran.err[shown[-1].end():]), repr(ran.err[shown[-1].start():])


@pytest.mark.parametrize("format", ["json", "csv"])
def test_no_progress_in_a_format_for_programs(companion, format):
    ran = companion.on_terminal(*SHORT, "--benchmark_repetitions=2", f"--benchmark_format={format}")
    assert ran.status == 0, ran.said()
    assert "repetitions done" not in ran.err, ran.said()


def test_no_progress_off_a_terminal(companion):
    ran = companion.run(*SHORT, "--benchmark_repetitions=2")
    assert ran.status == 0, ran.said()
    assert "repetitions done" not in ran.err and "\r" not in ran.err, ran.said()


# Until sure: the look the round leads to, how far the round is, how many
# comparisons are decided, and the time against the budget; in the shorter
# forms of a narrower terminal, less of it.
UNTIL_SURE = re.compile(r"(?:\r|\n|^)(?:[^:\r\n]+: )?look (?P<look>\d+)[,:] (?:(?P<done>\d+) of (?P<total>\d+) "
                        r"(?:repetitions )?done; (?P<decided>\d+) of (?P<judged>\d+) decided; )?"
                        r"(?P<seconds>\d+) of 5 s *")


def test_progress_of_a_run_until_sure(companion):
    ran = companion.on_terminal(*SHORT, "--wordbench_until_sure", "--wordbench_budget=5")
    assert ran.status == 0, ran.said()
    shown = list(UNTIL_SURE.finditer(ran.err))
    assert shown, f"no progress on the terminal:\n{ran.err!r}"
    # The first look is the default ten repetitions of every loop.
    assert int(shown[0]["look"]) == 1 and int(shown[0]["total"] or 10 * LOOPS) == 10 * LOOPS, shown[0][0]
    # How far past the budget a look runs is the machine's to say (the first
    # look always runs whole), so only the counts and the order are checked.
    for line in shown:
        assert int(line["done"] or 0) <= int(line["total"] or 0), line[0]
        assert int(line["judged"] or len(COMPARISONS)) == len(COMPARISONS), line[0]
    for before, after in zip(shown, shown[1:]):
        assert int(before["look"]) <= int(after["look"]), (before[0], after[0])
        assert int(before["seconds"]) <= int(after["seconds"]), (before[0], after[0])
    assert re.search(r"\r +\r$", ran.err[shown[-1].end():]), repr(ran.err[shown[-1].start():])


# The progress line's forms, longest first: each drops what the one before had
# most of.
FITTED = re.compile(r"(?:[^,:\r\n]+, [^:\r\n]+: |[^,:\r\n]+: )?\d+ of \d+ (repetitions )?done, "
                    r"(about \d+ (s|min) left|judging) *")


def test_progress_in_a_narrow_window(companion):
    """At 50 columns each line fits into one row, and once the answer is
    written nothing of them is left in the window."""
    columns = 50
    shown = companion.in_window(columns, *SHORT, "--benchmark_repetitions=3")
    assert shown.status == 0, shown.said()
    assert shown.out.startswith(f"{COMPARISONS[0].caption}: "), shown.said()
    lines = [line for line in re.split(r"[\r\n]", shown.sent) if "done, " in line]
    assert lines, f"no progress in the window:\n{shown.said()}"
    for line in lines:
        assert FITTED.fullmatch(line) and len(line) < columns, f"{line!r} does not fit:\n{shown.said()}"
    left = [row for row in shown.rows if re.search(r"\bleft\b|judging|done,", row)]
    assert not left, f"rows of progress left behind: {left}\n{shown.said()}"
