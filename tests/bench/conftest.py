"""What the tests of tests/bench are given: the rank_sum_probe program that
test_rank_sum_reference.py asks for its figures, and wordbench-bench for
test_output.py and test_command_line.py (--program; the Windows program runs
under Wine with --wine-run and --prefix)."""

import pytest

from bench_harness import Companion


def pytest_addoption(parser):
    parser.getgroup("wordbench rank sum").addoption("--probe", help="the rank_sum_probe program")
    group = parser.getgroup("wordbench-bench")
    group.addoption("--program", help="wordbench-bench, or wordbench-bench.exe with --wine-run")
    group.addoption("--wine-run", help="cmake/wine-run.sh, which runs a Windows program in a prefix")
    group.addoption("--prefix", help="the Wine prefix")
    group.addoption("--compiler", default="", help="CMake's id of the compiler that built the program")
    group.addoption("--strip", help="the strip that packaging uses, for the stripped program")
    group.addoption("--project-version", help="the version the program must say it is")
    group.addoption("--screenshots", help="the folder to keep the report page's screenshots in")


@pytest.fixture(scope="session")
def probe(request):
    program = request.config.getoption("probe")
    if not program:
        raise pytest.UsageError("--probe is needed")
    return program


@pytest.fixture(scope="session")
def companion(request):
    config = request.config
    program = config.getoption("program")
    if not program:
        raise pytest.UsageError("--program is needed")
    wine_run, prefix = config.getoption("wine_run"), config.getoption("prefix")
    if (wine_run is None) != (prefix is None):
        raise pytest.UsageError("--wine-run and --prefix go together")
    return Companion(program, wine_run, prefix, config.getoption("compiler"), config.getoption("strip"),
                     config.getoption("project_version"))
