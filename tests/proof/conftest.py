"""What the proof is read from: the objects of the build (CMake gives them)."""

import pytest


def pytest_addoption(parser):
    group = parser.getgroup("wordbench proof")
    group.addoption("--objdump", help="the toolchain's objdump")
    group.addoption("--library", action="append", default=[],
                    help="a static library of the build; the first is the routines' (wordops)")
    group.addoption("--driver", help="run_all_runs, which runs each comparison once as the window does")
    group.addoption("--calls", action="append", default=[], metavar="ROUTINE=CALLS",
                    help="how often one click must call ROUTINE, for each routine a report line times")


def _option(config, name):
    value = config.getoption(name)
    if not value:
        raise pytest.UsageError(f"--{name} is needed")
    return value


@pytest.fixture(scope="session")
def objdump(request):
    return _option(request.config, "objdump")


@pytest.fixture(scope="session")
def wordops(request):
    return _option(request.config, "library")[0]


@pytest.fixture(scope="session")
def expected_calls(request):
    """ROUTINE: how often one click must call it."""
    return {routine: int(calls) for routine, _, calls in
            (entry.partition("=") for entry in _option(request.config, "calls"))}
