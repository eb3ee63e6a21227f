"""How the Linux program starts, or refuses to: --help and --version; no
desktop at all; a display named but out of reach, refusing the connection
or not answering; Qt's own options for the display; a scale it cannot draw
at. Each refusal is one line and status 1, without a core dump, within a few
seconds. Then a window destroyed by another X client."""

import os
import re
import signal
import subprocess
import time

import pytest

from harness.expected import EXPECTED
from harness.processes import run
from harness.programs import not_shown
from harness.waits import wait_for
from harness.x11 import X11Display

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
NO_DISPLAY = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "WAYLAND_SOCKET": None, "QT_QPA_PLATFORM": None,
              "XDG_SESSION_TYPE": None}
# Longer than the program gives a display to answer.
REFUSAL_SECONDS = 15

# Each case makes the displays it needs, all of them X servers.
pytestmark = pytest.mark.desks("linux-x11")


@pytest.fixture
def program(request):
    path = request.config.getoption("program")
    if path is None:
        raise pytest.UsageError("--program is needed")
    return path


@pytest.fixture
def workdir(processes):
    folder = processes.folder("start")
    # A desktop session's own folder, of which Qt otherwise warns.
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime, 0o700)
    NO_DISPLAY["XDG_RUNTIME_DIR"] = runtime
    return folder


def started(program, workdir, *arguments, env=None, seconds=REFUSAL_SECONDS):
    """The program run in WORKDIR to its end (at most SECONDS): its status and
    output."""
    result = run([program, *arguments], env={**NO_DISPLAY, **(env or {})}, seconds=seconds, check=False,
                 cwd=workdir)
    output = (result.stdout + result.stderr).decode(errors="replace")
    print(f"--- {' '.join(arguments) or 'no arguments'}: status {result.returncode}\n{output}")
    assert not [name for name in os.listdir(workdir) if name.startswith("core")], "it left a core dump"
    return result.returncode, output


def refused(program, workdir, *arguments, env=None):
    """The program's one line of refusal."""
    status, output = started(program, workdir, *arguments, env=env)
    assert status == 1, f"exit status {status}, expected 1"
    lines = output.splitlines()
    assert len(lines) == 1, f"{len(lines)} lines, expected one: {output!r}"
    return lines[0]


def free_display_number():
    number = 99
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return number


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as cmake:
        return re.search(r"project\(wordbench\s+VERSION\s+(\S+)", cmake.read()).group(1)


# --- help and version, which need no display


def test_help_lists_the_options_of_the_program_and_of_qt(program, workdir):
    status, output = started(program, workdir, "--help")
    assert status == 0, f"--help: status {status}"
    for option in ("--help", "--version", "--platform", "--display", "--qwindowgeometry"):
        assert option in output, f"--help does not list {option}"


@pytest.mark.parametrize("option", ["--version", "-v"])
def test_version_is_the_build_s(program, workdir, option):
    status, output = started(program, workdir, option)
    assert status == 0, f"{option}: status {status}"
    assert output.strip() == f"wordbench {project_version()}"


@pytest.mark.parametrize("arguments", [["--no-such-option"], ["-no-such-option"], ["stray-argument"]],
                         ids=["long option", "Qt-style option", "argument"])
def test_an_unknown_option_is_refused_in_one_line(program, workdir, display, arguments):
    line = refused(program, workdir, *arguments, env=display.env)
    assert arguments[0].lstrip("-") in line


# --- no desktop, or one out of reach


@pytest.mark.parametrize("env", [{}, {"DISPLAY": ""}, {"WAYLAND_DISPLAY": ""}],
                         ids=["no display", "empty DISPLAY", "empty WAYLAND_DISPLAY"])
def test_without_a_desktop_it_says_so(program, workdir, env):
    assert "needs a graphical desktop" in refused(program, workdir, env=env)


def unreachable_cases(gone):
    stale = free_display_number()
    return [
        ("stale DISPLAY", {"DISPLAY": f":{stale}"}, [], f'the X display ":{stale}" (DISPLAY) cannot be reached'),
        ("gone WAYLAND_DISPLAY", {"WAYLAND_DISPLAY": gone}, [],
         f'the Wayland display "{gone}" (WAYLAND_DISPLAY) cannot be reached'),
        ("both gone", {"WAYLAND_DISPLAY": gone, "DISPLAY": f":{stale}"}, [],
         f'"{gone}" (WAYLAND_DISPLAY) cannot be reached; the X display ":{stale}"'),
        ("unknown QT_QPA_PLATFORM", {"QT_QPA_PLATFORM": "no-such-platform"}, [],
         'Qt has no platform "no-such-platform" (QT_QPA_PLATFORM)'),
        ("stale -display and no DISPLAY", {}, ["-display", f":{stale}"],
         f'the X display ":{stale}" (-display) cannot be reached'),
    ]


@pytest.mark.parametrize("case", range(5), ids=[case[0] for case in unreachable_cases("gone")])
def test_a_display_out_of_reach_is_named(program, workdir, case):
    _, env, arguments, text = unreachable_cases(os.path.join(workdir, "wayland-gone"))[case]
    line = refused(program, workdir, *arguments, env=env)
    assert text in line


def test_dash_display_is_the_display_named_over_a_working_one(program, workdir, display):
    stale = free_display_number()
    line = refused(program, workdir, "-display", f":{stale}", env=display.env)
    assert f'the X display ":{stale}" (-display) cannot be reached' in line


def runs_until_stopped(program, workdir, processes, *arguments, env=None):
    """The program started keeps running: its window is open."""
    log_path = os.path.join(workdir, "program.log")
    with open(log_path, "w") as log:
        process = processes.start([program, *arguments], env={**NO_DISPLAY, **(env or {})}, stdout=log,
                                  stderr=subprocess.STDOUT, cwd=workdir)
    return process, log_path


def await_shown(what, display, process, log_path, seconds=20):
    """The ids of the program's shown Form1 on DISPLAY; fails when the
    program ends first, or when it does not show within SECONDS, saying what
    it said and what each of its threads was doing."""
    def shown():
        assert process.poll() is None, f"ended with status {process.returncode}: {open(log_path).read()}"
        return display.windows(EXPECTED.title)

    return wait_for(f"{EXPECTED.title} {what}", shown, seconds,
                    lambda: not_shown(display, "the program", open(log_path).read(), process.pid))


def test_dash_display_opens_the_window_without_display_set(program, workdir, processes, display):
    process, log_path = runs_until_stopped(program, workdir, processes, "-display", display.env["DISPLAY"])
    await_shown("on the display named by -display", display, process, log_path)


@pytest.mark.parametrize("how", ["QT_QPA_PLATFORM", "-platform"])
def test_given_a_platform_it_starts(program, workdir, processes, how):
    """The platform without a screen: the program keeps running until it is
    stopped."""
    if how == "-platform":
        process, log_path = runs_until_stopped(program, workdir, processes, "-platform", "offscreen")
    else:
        process, log_path = runs_until_stopped(program, workdir, processes, env={"QT_QPA_PLATFORM": "offscreen"})
    try:
        process.wait(timeout=3)
    except subprocess.TimeoutExpired:
        return
    with open(log_path) as log:
        raise AssertionError(f"ended with status {process.returncode}: {log.read()}")


# --- a display that refuses, or does not answer


@pytest.fixture
def authorising_server(processes):
    """An X server that admits only clients with its cookie, on a display
    number it picks itself."""
    workdir = processes.folder("x11-auth")
    cookie = os.path.join(workdir, "cookie")
    read_end, write_end = os.pipe()
    # Without -noreset the server starts afresh whenever its last client
    # leaves, and drops a client that connects meanwhile: with no window
    # manager, each look for the window (xdotool) is such a last client, and
    # the program, connecting just then, was told its display could not be
    # reached.
    with open(os.path.join(workdir, "xvfb.log"), "w") as log:
        server = processes.start(["Xvfb", "-displayfd", str(write_end), "-auth", cookie, "-nolisten", "tcp",
                                  "-noreset"],
                                 pass_fds=(write_end,), stdout=log, stderr=log)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    assert number and server.poll() is None, "Xvfb gave no display number"
    # The server reads its cookies when a client connects.
    run(["xauth", "-f", cookie, "add", f":{number}", ".", os.urandom(16).hex()], what="making a cookie")
    return f":{number}", cookie, workdir


def test_the_cookie_of_the_server_admits_the_program(program, workdir, processes, authorising_server):
    name, cookie, _ = authorising_server
    process, log_path = runs_until_stopped(program, workdir, processes, env={"DISPLAY": name, "XAUTHORITY": cookie})
    wait_for("the window on the server that wants a cookie", lambda: run(
        ["xdotool", "search", "--name", f"^{EXPECTED.title}$"], env={"DISPLAY": name, "XAUTHORITY": cookie},
        check=False).returncode == 0 or process.poll() is not None)
    assert process.poll() is None, f"ended: {open(log_path).read()}"


@pytest.mark.parametrize("authority", ["missing", "empty", "garbage", "another cookie"])
def test_a_display_that_refuses_the_connection_says_so(program, workdir, authorising_server, authority):
    name, _, folder = authorising_server
    path = os.path.join(folder, authority.replace(" ", "-"))
    if authority == "empty":
        open(path, "w").close()
    elif authority == "garbage":
        with open(path, "wb") as file:
            file.write(os.urandom(200))
    elif authority == "another cookie":
        run(["xauth", "-f", path, "add", name, ".", os.urandom(16).hex()], what="making another cookie")
    line = refused(program, workdir, env={"DISPLAY": name, "XAUTHORITY": path})
    assert f'the X display "{name}" (DISPLAY) refused the connection (not authorised' in line


def test_a_display_that_does_not_answer_is_told(program, workdir, processes):
    display = X11Display(processes)
    os.kill(display.server.pid, signal.SIGSTOP)
    try:
        started_at = time.monotonic()
        line = refused(program, workdir, env={"DISPLAY": display.env["DISPLAY"]})
        print(f"told after {time.monotonic() - started_at:.1f} s")
    finally:
        os.kill(display.server.pid, signal.SIGCONT)
    assert f'the X display "{display.env["DISPLAY"]}" (DISPLAY) did not answer' in line


# --- a scale it cannot draw at


# Qt crashes at these, or opens no window and never ends: not a number above
# 0, a window far smaller than a pixel, wider than a window system's
# coordinates reach, or whose pixels do not fit in one Wayland buffer (97 is
# narrow enough for X11, 88 fits Wayland's buffer only without the title bar
# Qt draws where the compositor leaves it to the program).
UNDRAWABLE_SCALES = [
    ("QT_SCALE_FACTOR", "-1"), ("QT_SCALE_FACTOR", "0"), ("QT_SCALE_FACTOR", "nan"),
    ("QT_SCALE_FACTOR", "0.001"), ("QT_SCALE_FACTOR", "1e-5"), ("QT_SCALE_FACTOR", "1e-300"),
    ("QT_SCALE_FACTOR", "88"), ("QT_SCALE_FACTOR", "97"),
    ("QT_SCALE_FACTOR", "1e7"), ("QT_SCALE_FACTOR", "1e8"), ("QT_SCALE_FACTOR", "1e9"),
    ("QT_SCALE_FACTOR", "1e10"), ("QT_SCALE_FACTOR", "1e300"),
    ("QT_SCREEN_SCALE_FACTORS", "0.001"), ("QT_SCREEN_SCALE_FACTORS", "1e10"),
    ("QT_SCREEN_SCALE_FACTORS", "screen=1e-300"), ("QT_SCREEN_SCALE_FACTORS", "1;1e300"),
    ("QT_SCREEN_SCALE_FACTORS", "97"),
]


@pytest.mark.desks("linux-x11", "linux-wayland")
@pytest.mark.parametrize("variable,factor", UNDRAWABLE_SCALES, ids=[f"{v}={f}" for v, f in UNDRAWABLE_SCALES])
def test_a_scale_it_cannot_draw_at_is_refused(program, workdir, display, variable, factor):
    line = refused(program, workdir, env=dict(display.env, **{variable: factor}))
    assert f'{variable}="{factor}"' in line


# The scales of every desktop, and the ends of what the program draws at.
DRAWABLE_SCALES = [("QT_SCALE_FACTOR", "0.01"), ("QT_SCALE_FACTOR", "2"), ("QT_SCALE_FACTOR", "87"),
                   ("QT_SCREEN_SCALE_FACTORS", "1.5"), ("QT_SCREEN_SCALE_FACTORS", "nan;2")]


@pytest.mark.desks("linux-x11", "linux-wayland")
@pytest.mark.parametrize("variable,factor", DRAWABLE_SCALES, ids=[f"{v}={f}" for v, f in DRAWABLE_SCALES])
def test_a_scale_it_can_draw_at_shows_the_window(program, workdir, processes, display, variable, factor):
    process, log_path = runs_until_stopped(program, workdir, processes, env=dict(display.env, **{variable: factor}))
    await_shown(f"at {variable}={factor}", display, process, log_path)


# --- a session bus or an accessibility bus that never answers


# Longer than the program gives the buses, and than a display takes to show
# a window on a loaded machine.
BUS_SECONDS = 12
HELPERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "helpers")


def session_bus(processes):
    """A private session bus: the process and its address."""
    bus = processes.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True)
    address = bus.stdout.readline().strip()
    assert address, "dbus-daemon gave no address"
    return bus, address


def silent_buses(processes, display, case):
    """The environment of the buses the program is given, and the
    dbus-daemons to stop (SIGSTOP: they accept connections and answer
    nothing)."""
    bus, address = session_bus(processes)
    env = {"DBUS_SESSION_BUS_ADDRESS": address}
    if case == "stopped session bus":
        return env, [bus]
    if case == "AT_SPI_BUS_ADDRESS of a stopped bus":
        a11y_bus, env["AT_SPI_BUS_ADDRESS"] = session_bus(processes)
        return env, [a11y_bus]
    if case == "the X display's AT_SPI_BUS of a stopped bus":
        # Where desktops leave the address for programs run as another user.
        a11y_bus, a11y_address = session_bus(processes)
        run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", a11y_address], env=display.env,
            what="naming the accessibility bus on the X display")
        return env, [a11y_bus]
    stopped = []
    argument = "silent"
    if case == "accessibility bus stopped":
        a11y_bus, argument = session_bus(processes)
        stopped.append(a11y_bus)
    service = processes.start(["/usr/bin/python3", os.path.join(HELPERS, "hung_accessibility_service.py"), argument],
                              env={"DBUS_SESSION_BUS_ADDRESS": address}, stdout=subprocess.PIPE, text=True)
    line = service.stdout.readline().strip()
    assert line == "owned", f"the accessibility service said {line!r}"
    return env, stopped


@pytest.mark.parametrize("case", ["stopped session bus", "accessibility service silent", "accessibility bus stopped",
                                  "AT_SPI_BUS_ADDRESS of a stopped bus",
                                  "the X display's AT_SPI_BUS of a stopped bus"])
def test_a_bus_that_never_answers_costs_no_window(program, workdir, processes, display, case):
    """The window shows within a few seconds; the screen readers' loss is
    told in one line, and the window answers."""
    bus_env, stopped = silent_buses(processes, display, case)
    for bus in stopped:
        os.kill(bus.pid, signal.SIGSTOP)
    try:
        started_at = time.monotonic()
        process, log_path = runs_until_stopped(program, workdir, processes,
                                               env=dict(display.env, **bus_env))
        window = await_shown(f"({case})", display, process, log_path, BUS_SECONDS)[0]
        print(f"the window showed {time.monotonic() - started_at:.1f} s after the start")
        warnings = [line for line in open(log_path).read().splitlines() if "screen readers" in line]
        assert len(warnings) == 1 and "did not answer" in warnings[0], f"the program said {open(log_path).read()!r}"
        # Not frozen: it still takes its window's end from the X server.
        destroy(display, window)
        process.wait(timeout=BUS_SECONDS)
        assert process.returncode == 0, f"ended with status {process.returncode}: {open(log_path).read()}"
    finally:
        for bus in stopped:
            os.kill(bus.pid, signal.SIGCONT)


# --- a window destroyed by another X client


def destroy(display, window):
    run(["xdotool", "windowclose", str(window)], env=display.env, what=f"destroying window {window}")


@pytest.mark.desks("linux-x11")
def test_form1_destroyed_from_outside_ends_the_program(desk):
    desk.start()
    destroy(desk.display, desk.window)
    desk.program.await_end(10, EXPECTED.title)


@pytest.mark.desks("linux-x11")
def test_a_box_destroyed_from_outside_is_dismissed(desk):
    first = EXPECTED.buttons[0]
    desk.start()
    desk.mark_clipboard()
    desk.click(first.index)
    box = desk.expect_results(first.index, f"a click on {first.caption}", "1-box-to-destroy")
    destroy(desk.display, box)
    desk.display.await_gone(EXPECTED.results_title)
    desk.still_running("its box was destroyed")
    desk.run_by_click(1, "a click after the box was destroyed", "2-after-destroyed-box", click_while_open=False)
    desk.close()
