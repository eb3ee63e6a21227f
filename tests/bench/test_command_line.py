"""wordbench-bench's command line as a person types it: its own help and
version, its own flags in the library's forms, one clear line and a failing
status for a value it cannot take, and a progress line on a terminal only."""

import re

import pytest

from bench_harness import COMPARISONS, SHORT


@pytest.mark.parametrize("flag", ["--help", "-h"])
def test_the_help_is_its_own(companion, flag):
    """What it does, its own flags, then the library's; and where the
    library's table went."""
    ran = companion.run(flag)
    assert ran.status == 0, ran.said()
    assert ran.err == "", ran.said()
    assert ran.out.startswith("Usage: wordbench-bench"), ran.said()
    ours = ["--wordbench_disassemble", "--wordbench_loop_table", "--wordbench_report=FILE.html", "-h, --help",
            "--version"]
    for word in ours + ["Google Benchmark's own table of the loops", "--benchmark_filter"]:
        assert word in ran.out, f"the help does not mention {word}:\n{ran.out}"
    library = ran.out.index("Google Benchmark's flags:")
    assert all(ran.out.index(word) < library for word in ours), ran.out
    assert ran.out.index("--benchmark_filter", library) > library, ran.out


def test_the_version(companion):
    ran = companion.run("--version")
    assert ran.status == 0, ran.said()
    lines = ran.out.splitlines()
    assert lines[0] == f"wordbench-bench {companion.version}", ran.said()
    assert "Google Benchmark" in lines[1], ran.said()


LISTING = ("The routines as this build made them", "No machine code to show")


@pytest.mark.parametrize("flag, lists", [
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
              "--wordbench_report", "--wordbench_report="]


@pytest.mark.parametrize("args, env, named", [
    *(pytest.param([flag], None, flag, id=flag) for flag in BAD_VALUES),
    pytest.param([], {"BENCHMARK_FORMAT": "bogus"}, "BENCHMARK_", id="BENCHMARK_FORMAT=bogus"),
])
def test_a_bad_value_is_one_clear_line(companion, args, env, named):
    ran = companion.run(*args, env=env, seconds=60)
    # A failing status of its own, not a crash (an abort was 134).
    assert 0 < ran.status < 128, ran.said()
    assert ran.out.strip() == "", ran.said()
    lines = ran.err.strip().splitlines()
    assert len(lines) == 1 and named in lines[0], ran.said()


# A line starts at the start of the terminal's line; the first one after a
# newline (Wine's console writes the library's header with its own line ends).
PROGRESS = re.compile(r"(?:\r|\n|^)(?P<comparison>[^,\r\n]+), (?P<loop>[^:\r\n]+): (?P<done>\d+) of (?P<total>\d+) "
                      r"repetitions done, (about \d+ (s|min) left|judging) *")


@pytest.mark.parametrize("filtered, loops", [(None, 9), (COMPARISONS[0].id, 3)])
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
