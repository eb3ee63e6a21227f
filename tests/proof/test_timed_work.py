"""The proof from the optimised build that what the runs time really happens,
read from the driver (every comparison of the program's table run once, as
the window runs it) under callgrind:
  - one click of each button calls each routine once per iteration, as often
    as tests/form1.json says (and BitSetByLookup looks up the table as often);
    the loops call nothing else, so nothing is allocated inside them;
  - every call of BitSetByPower calls the library's pow: the power is
    computed, not replaced by a cheaper function;
  - each empty loop executes at least one instruction per iteration, so it
    was not deleted or collapsed.
That the sign test keeps its branch is proved from the disassembly
(test_disassembly.py)."""

import collections
import functools
import re
import subprocess

import pytest

from harness.callgrind import profile


@functools.cache
def table(driver):
    """The comparisons, from the program's own table that the driver prints:
    (id, empty loop, first routine, second routine) for each."""
    listed = subprocess.run([driver, "--list"], capture_output=True, text=True, timeout=60, check=True).stdout
    return [tuple(line.split("\t")) for line in listed.splitlines()]


def driver(config):
    found = config.getoption("driver")
    if not found:
        raise pytest.UsageError("--driver is needed")
    return found


def loop(routine):
    """The function of the loop that calls ROUTINE, as the profile names it."""
    return f"::{routine}Loop("


def pytest_generate_tests(metafunc):
    comparisons = table(driver(metafunc.config))
    if "caller" in metafunc.fixturenames:
        # Each routine's loop calls it; BitSetByLookup looks up the table as
        # often as it is called.
        calls = [(loop(routine), f"WordOps::{routine}(", routine)
                 for _, _, *routines in comparisons for routine in routines]
        calls.append(("WordOps::BitSetByLookup(", "WordOps::PowerOfTwo(", "BitSetByLookup"))
        metafunc.parametrize("caller, callee, routine", calls,
                             ids=[f"{a.strip(':(')}->{b.rstrip('(')}" for a, b, _ in calls])
    if "empty_loop" in metafunc.fixturenames:
        # An empty loop turns as often as each comparison it serves calls
        # its first routine; comparisons of one loop shape share it.
        served = collections.defaultdict(list)
        for _, empty_loop, first, _ in comparisons:
            served[empty_loop].append(first)
        metafunc.parametrize("empty_loop, routines", list(served.items()), ids=list(served))


@pytest.fixture(scope="module")
def runs(request, tmp_path_factory):
    """The driver's profile."""
    found, reports = profile([driver(request.config)], tmp_path_factory.mktemp("callgrind"))
    print(reports)
    return found


def expected(expected_calls, routine):
    assert routine in expected_calls, f"no call count given for {routine}"
    return expected_calls[routine]


def test_the_table_is_the_windows(request, expected_calls):
    """The program's comparisons time the routines the window's statement
    names, no more and no fewer, so that every one is proven below."""
    listed = [routine for _, _, *routines in table(driver(request.config)) for routine in routines]
    assert sorted(listed) == sorted(expected_calls), "the routines of the table and of tests/form1.json"


def test_each_timed_call_happens(runs, expected_calls, caller, callee, routine):
    calls = runs.calls_from(caller, callee)
    assert calls == expected(expected_calls, routine), f"{caller} -> {callee}: calls"
    print(f"{caller} -> {callee}: {calls} calls")


def test_every_power_is_computed_by_pow(runs, expected_calls):
    # The C library's pow, by its name without a symbol version (pow@@GLIBC_2.29).
    calls = sum(count for (caller, callee), count in runs.arcs()
                if "WordOps::BitSetByPower(" in caller and re.sub("@.*", "", callee) == "pow")
    assert calls == expected(expected_calls, "BitSetByPower"), "BitSetByPower -> pow: calls"
    print(f"BitSetByPower -> pow: {calls} calls")


def test_the_loops_call_nothing_but_their_routines(runs):
    """No allocation, no text work inside a timed loop."""
    others = [f"{caller} -> {callee}" for (caller, callee), _ in runs.arcs()
              if "Loop" in caller and "WordOps::" not in callee]
    assert not others, "a timed loop calls something besides its routine"


def test_each_empty_loop_turns(runs, expected_calls, empty_loop, routines):
    """It calls nothing, and executes at least one instruction per iteration."""
    function = f"::{empty_loop}("
    assert runs.calls_from(function) == 0, f"{empty_loop} makes calls"
    iterations = sum(expected(expected_calls, routine) for routine in routines)
    executed = runs.instructions(function)
    assert executed >= iterations, f"{empty_loop}: {executed} instructions executed for {iterations} iterations"
    print(f"{empty_loop} executed {executed} instructions for {iterations} iterations")
