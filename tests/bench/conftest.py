"""The companion's tests: wordbench-bench named with --program; the Windows
program runs under Wine with --wine-run and --prefix."""

import pytest

from bench_harness import Companion


def pytest_addoption(parser):
    group = parser.getgroup("wordbench-bench")
    group.addoption("--program", required=True, help="wordbench-bench, or wordbench-bench.exe with --wine-run")
    group.addoption("--wine-run", help="cmake/wine-run.sh, which runs a Windows program in a prefix")
    group.addoption("--prefix", help="the Wine prefix")
    group.addoption("--compiler", default="", help="CMake's id of the compiler that built the program")
    group.addoption("--strip", help="the strip that packaging uses, for the stripped program")
    group.addoption("--project-version", help="the version the program must say it is")


@pytest.fixture(scope="session")
def companion(request):
    config = request.config
    wine_run, prefix = config.getoption("wine_run"), config.getoption("prefix")
    if (wine_run is None) != (prefix is None):
        raise pytest.UsageError("--wine-run and --prefix go together")
    return Companion(config.getoption("program"), wine_run, prefix, config.getoption("compiler"),
                     config.getoption("strip"), config.getoption("project_version"))
