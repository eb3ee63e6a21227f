"""What every pytest run under tests/ shares: the harness's own checks are
plain asserts, which pytest rewrites to show the values compared, as it does
for the tests'; a home and a temporary folder of the run's own
(harness/private.py); and a TERM (a test runner that gives up, a check that
is stopped) that ends the run as an interruption does, so that every
cleanup (a fixture's end, a finally) still runs."""

import os
import signal
import threading

import pytest

pytest.register_assert_rewrite("harness")

from harness import private  # noqa: E402 (after the rewrite is registered)


def pytest_addoption(parser):
    parser.getgroup("wordbench").addoption(
        "--ctest-plan", metavar="FILE",
        help="with --collect-only: write each test function into FILE, for CMake to declare as a CTest test")


@pytest.hookimpl(tryfirst=True)
def pytest_collection_modifyitems(config, items):
    """With --ctest-plan, a line for each test function collected, before any
    desk leaves one out: file::function|desks|needs|dpis, each a comma list
    of its marker's arguments, or "-" without the marker. CMake reads it, so
    that what runs where is stated once, in the tests' own markers."""
    path = config.getoption("ctest_plan")
    if not path:
        return
    lines = {}
    for item in items:
        file = os.path.relpath(item.path, config.invocation_params.dir)
        function = f"{file}::{item.originalname}"
        fields = [function]
        for name in ("desks", "needs", "dpis"):
            marker = item.get_closest_marker(name)
            fields.append(",".join(str(arg) for arg in marker.args) if marker is not None else "-")
        lines.setdefault(function, "|".join(fields))
    with open(path, "w", encoding="utf-8") as plan:
        plan.writelines(line + "\n" for line in lines.values())


class Terminated(KeyboardInterrupt):
    """The run was told to stop (TERM): what was started is still ended, as
    after an interruption."""


_terminated = []


def _terminate(*_):
    # Once: a second TERM must not cut the cleanup short.
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    _terminated.append(True)
    raise Terminated()


@pytest.hookimpl(tryfirst=True)
def pytest_configure(config):
    # pytest-xdist's workers take the environment their controller made.
    if "PYTEST_XDIST_WORKER" not in os.environ:
        private.make()
    # A pytest-xdist worker runs the tests in a thread of its own, where no
    # handler can be set; its controller takes the TERM, and ends it.
    if threading.current_thread() is threading.main_thread():
        signal.signal(signal.SIGTERM, _terminate)


@pytest.hookimpl(trylast=True)
def pytest_sessionfinish(session):
    if _terminated:
        session.exitstatus = 128 + signal.SIGTERM
