"""The desks the end-to-end scenarios run at, and everything a desk needs,
started afresh for each scenario and ended after it whatever happens.

A desk is picked with --desk:
  linux-x11       the Linux program on a private X server with a window manager
  linux-wayland   the Linux program native on a private Wayland compositor
  windows-wine    the Windows program under Wine on a private X server
  reader-x11      the Linux program on X11 with a screen reader's bus
  reader-wayland  the same on Wayland
A scenario names the desks it runs at with @pytest.mark.desks(...); those not
at the chosen desk are left out, and a run in which none is left fails.
"""

import os

import pytest

from harness.atspi import ReaderView, ScreenReader
from harness.desk import Desk
from harness.expected import EXPECTED
from harness.processes import Processes
from harness.programs import Program
from harness.wayland import WaylandDisplay
from harness.wine import Wine, WineView
from harness.x11 import X11Display

DESKS = ("linux-x11", "linux-wayland", "windows-wine", "reader-x11", "reader-wayland")


def pytest_addoption(parser):
    group = parser.getgroup("wordbench")
    group.addoption("--desk", choices=DESKS, required=True, help="where the scenarios run")
    group.addoption("--program", help="the Linux program")
    group.addoption("--wine-run", help="cmake/wine-run.sh, which runs a Windows program in a prefix")
    group.addoption("--prefix", help="the Wine prefix")
    group.addoption("--bin-dir", help="the folder of wordbench.exe")
    group.addoption("--helpers-dir", help="the folder of the helpers of tests/win32")
    group.addoption("--dpi", type=int, default=96, help="the Wine prefix's DPI")
    group.addoption("--shots", default="screenshots", help="where the screenshots go")


def pytest_collection_modifyitems(config, items):
    # A scenario that does not run at the chosen desk is left out, not skipped.
    chosen = config.getoption("desk")
    left_out = [item for item in items if item.get_closest_marker("desks") is not None
                and chosen not in item.get_closest_marker("desks").args]
    if left_out:
        config.hook.pytest_deselected(items=left_out)
        items[:] = [item for item in items if item not in left_out]
    if not items:
        raise pytest.UsageError(f"no scenario runs at the {config.getoption('desk')} desk")


def _option(config, name):
    value = config.getoption(name)
    if value is None:
        raise pytest.UsageError(f"--{name.replace('_', '-')} is needed at the {config.getoption('desk')} desk")
    return value


@pytest.fixture
def processes():
    """Every process and folder of one scenario, ended and removed after it."""
    with Processes() as owned:
        yield owned


@pytest.fixture(scope="session")
def screen_reader():
    """The buses of a screen reader, for the whole run: the bindings connect
    to the accessibility bus once per process, and keep that connection."""
    with Processes() as owned:
        yield ScreenReader(owned)


@pytest.fixture
def display(request, processes):
    """The private display of the chosen desk."""
    if request.config.getoption("desk").endswith("wayland"):
        return WaylandDisplay(processes)
    return X11Display(processes)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item):
    outcome = yield
    report = outcome.get_result()
    if report.failed:
        item.wordbench_failed = True


def _show_program_output(request, desk):
    """After a failure, what the program said, for whoever reads the log."""
    if getattr(request.node, "wordbench_failed", False) and desk.program is not None:
        print(f"--- output of {desk.program.name}\n{desk.program.output()}")


@pytest.fixture
def desk(request, processes, display):
    """The chosen desk, with the program not yet started."""
    config = request.config
    name = config.getoption("desk")
    shots = os.path.abspath(config.getoption("shots"))
    if name == "windows-wine":
        wine = Wine(processes, display, _option(config, "wine_run"), _option(config, "prefix"),
                    _option(config, "bin_dir"), config.getoption("dpi"), config.getoption("helpers_dir"))
        made = Desk(name, display, wine.program, wine, wine.dpi, shots, view=WineView(wine, EXPECTED), wine=wine)
        try:
            yield made
        finally:
            _show_program_output(request, made)
            # The Wine server holds the desktop and the clipboard: it goes
            # before the display does.
            wine.stop()
        return
    program = _option(config, "program")
    program_env = {"x11": {}, "wayland": {"QT_QPA_PLATFORM": "wayland"}}[display.kind]
    view = None
    if name.startswith("reader"):
        reader = request.getfixturevalue("screen_reader")
        view = ReaderView(reader, EXPECTED)
        program_env = dict(reader.env, QT_QPA_PLATFORM="xcb" if display.kind == "x11" else "wayland")

    def make():
        return Program(processes, display, [program], os.path.basename(program), env=program_env)

    made = Desk(name, display, make, display, 96, shots, view=view)
    yield made
    _show_program_output(request, made)
