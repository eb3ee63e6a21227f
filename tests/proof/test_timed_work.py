"""The proof from the optimised build that what the runs time really happens,
read from the driver (every comparison run once, as the window runs it)
under callgrind:
  - one click of each button calls each routine once per iteration, as often
    as tests/form1.json says (and BitSetByLookup looks up the table as often);
    the loops call nothing else, so nothing is allocated inside them;
  - every call of BitSetByPower calls the library's pow: the power is
    computed, not replaced by a cheaper function;
  - each empty loop executes at least one instruction per iteration, so it
    was not deleted or collapsed.
That the sign test keeps its branch is proved from the disassembly
(test_disassembly.py)."""

import re

import pytest

from harness.callgrind import profile

# (caller, callee, the routine whose count of calls it must make)
TIMED_CALLS = [
    ("BitSetByPowerLoop", "WordOps::BitSetByPower(", "BitSetByPower"),
    ("BitSetByLookupLoop", "WordOps::BitSetByLookup(", "BitSetByLookup"),
    ("WordOps::BitSetByLookup(", "WordOps::PowerOfTwo(", "BitSetByLookup"),
] + [(f"{routine}Loop", f"WordOps::{routine}(", routine)
     for routine in ("MakeWordBySignTest", "MakeWordByMath", "SwapWordsByNarrowing", "SwapWordsByMath")]

# An empty loop turns as often as its comparison's loops call their routine;
# the two sign runs share one empty loop shape.
EMPTY_LOOPS = [
    ("NestedEmptyLoop", ("BitSetByPower",)),
    ("SingleEmptyLoop", ("MakeWordBySignTest", "SwapWordsByNarrowing")),
]


@pytest.fixture(scope="module")
def runs(request, tmp_path_factory):
    """The driver's profile."""
    driver = request.config.getoption("driver")
    if not driver:
        raise pytest.UsageError("--driver is needed")
    found, reports = profile([driver], tmp_path_factory.mktemp("callgrind"))
    print(reports)
    return found


def expected(expected_calls, routine):
    assert routine in expected_calls, f"no call count given for {routine}"
    return expected_calls[routine]


@pytest.mark.parametrize("caller, callee, routine", TIMED_CALLS, ids=[f"{a}->{b}" for a, b, _ in TIMED_CALLS])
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


@pytest.mark.parametrize("loop, routines", EMPTY_LOOPS, ids=[loop for loop, _ in EMPTY_LOOPS])
def test_each_empty_loop_turns(runs, expected_calls, loop, routines):
    """It calls nothing, and executes at least one instruction per iteration."""
    assert runs.calls_from(loop) == 0, f"{loop} makes calls"
    iterations = sum(expected(expected_calls, routine) for routine in routines)
    assert runs.instructions(loop) >= iterations, f"{loop}: instructions executed for {iterations} iterations"
    print(f"{loop} executed {runs.instructions(loop)} instructions for {iterations} iterations")
