"""The report and the clipboard when another program has it: the Results box
only when the display took the report, the clipboard-failure box otherwise,
also when the program cannot tell, and no long wait for a program that holds
the clipboard and never answers; on Wayland with data control (sway), the
copy made and confirmed without a key, a click or the focus; on X11, no
failure told where the X server could not be asked over a new connection."""

import contextlib
import ctypes
import os
import shutil
import socket
import subprocess
import sys
import time

import pytest

from harness.desk import MARKER
from harness.expected import EXPECTED
from harness.waits import stays, wait_for
from harness.wayland import WaylandDisplay
from harness.x11 import X11Display

# Against the same press with nobody holding the clipboard, the program may
# spend about a second more asking the display about it; a wait on the hung
# owner itself would be five seconds or more.
EXTRA_BOX_SECONDS = 3


@pytest.fixture
def display(request, processes):
    """The desk's display; on X11, with the server a scenario asks for by
    @pytest.mark.x11_server(cookie=..., max_clients=...)."""
    if request.config.getoption("desk").endswith("wayland"):
        return WaylandDisplay(processes)
    marker = request.node.get_closest_marker("x11_server")
    return X11Display(processes, **(marker.kwargs if marker else {}))


def press_by_reader(desk, index):
    """The screen reader's press on button INDEX: no key or click of the
    user's reaches the program."""
    tree = desk.view.tree
    form = tree.await_window(EXPECTED.title)[0]
    tree.press(tree.button(form, EXPECTED.buttons[index].caption))


@pytest.mark.desks("reader-wayland")
@pytest.mark.needs("data-control")
def test_a_reader_press_after_another_copy_takes_the_clipboard(desk):
    """Another program copies after the user's last input to the window; the
    reader's press then runs Powers of Two. sway offers data control, which
    needs no input of the program's: the report replaces the other program's
    text, read back from the compositor before the Results box claims it."""
    first = EXPECTED.buttons[0]
    desk.start()
    desk.mark_clipboard()
    press_by_reader(desk, first.index)
    box = desk.expect_results(first.index, f"the reader's press on {first.caption} after another copy",
                              "1-after-another-copy")
    assert not desk.boxes(EXPECTED.clipboard_failure_title), \
        f"a {EXPECTED.clipboard_failure_title} box beside the {EXPECTED.results_title} box"
    desk.dismiss(box, first.caption)
    desk.run_by_keys(first.index, f"Space on {first.caption} after the reader's copy", "2-by-keys", "space")
    desk.close()


@pytest.mark.desks("reader-wayland")
@pytest.mark.needs("data-control")
def test_without_a_key_or_click_a_reader_press_copies_the_report(desk):
    """Nothing typed or clicked in the window, and nothing else copied: the
    compositor refuses a selection set the usual way on no input at all, but
    not one set through data control. The reader's press gives the Results
    box, and another program pastes the report."""
    first = EXPECTED.buttons[0]
    desk.start()
    press_by_reader(desk, first.index)
    box = desk.expect_results(first.index, f"the reader's press on {first.caption}, no key or click before",
                              "1-no-input-yet", before=None)
    desk.dismiss(box, first.caption)
    # The selection is served for as long as the program holds it.
    report = desk.clipboard.clipboard_text()
    assert EXPECTED.is_report(first.index, report), f"a second paste gives {report!r}"
    desk.close()


@pytest.mark.desks("reader-wayland")
@pytest.mark.needs("data-control")
def test_a_copy_without_the_focus_is_confirmed_from_the_compositor(desk):
    """A key typed in the window, then the focus on another workspace and
    another program's text copied; the reader's press runs Powers of Two.
    The compositor tells only the program with the focus what the clipboard
    holds, but data control shows any client the selection: the report is
    read back from it, and the Results box shows, which the other program's
    text never is behind."""
    first = EXPECTED.buttons[0]
    display = desk.display
    desk.start()
    display.press("Tab")
    desk.await_focus_on(1, "Tab")
    display.show_workspace("2")
    wait_for("the window to lose the focus", lambda: display.focused() != desk.window)
    desk.mark_clipboard()
    press_by_reader(desk, first.index)
    results, failure = EXPECTED.results_title, EXPECTED.clipboard_failure_title
    # The box may open on either workspace.
    box = wait_for(f"a {results} box on any workspace", lambda: next(iter(display.windows_anywhere(results)), None),
                   60, lambda: f"{len(display.windows_anywhere(failure))} {failure} boxes show")
    assert not display.windows_anywhere(failure), f"a {failure} box beside the {results} box"
    report = desk.await_new_clipboard(f"the reader's press on {first.caption} without the focus")
    assert EXPECTED.is_report(first.index, report), f"the clipboard holds {report!r}, not the report"
    shown = desk.view.box_text(results)
    end = EXPECTED.line_end
    assert shown is not None and shown.removesuffix(end) == report.removesuffix(end), \
        f"the {results} box shows {shown!r}, the clipboard holds {report!r}"
    desk.shot("1-copy-without-focus")
    # Pressing Return on the box brings its workspace into sight.
    display.press_on(box, "Return")
    wait_for(f'no "{results}" window on any workspace', lambda: not display.windows_anywhere(results), 10)
    display.activate(desk.window, f"{EXPECTED.title} after the box")
    desk.close()


@pytest.mark.desks("reader-wayland")
@pytest.mark.needs("data-control")
def test_a_reader_press_on_the_box_of_a_reader_press_acts_not_after_its_dismissal(desk):
    """No key or click ever: the reader presses Powers of Two, then Sign
    Test 1 while its box is open, and the box is dismissed at once. That
    press, which arrived while the run's box was open, starts nothing after
    it either, and the clipboard keeps the first report."""
    first, second = EXPECTED.buttons[0], EXPECTED.buttons[1]
    desk.start()
    desk.mark_clipboard()
    press_by_reader(desk, first.index)
    box = desk.display.find_window(EXPECTED.results_title, 60)
    report = desk.await_new_clipboard(f"the reader's press on {first.caption}")
    press_by_reader(desk, second.index)
    desk.display.press_on(box, "Return")
    desk.display.await_gone(EXPECTED.results_title, 10)
    stays(f'the reader\'s press on "{second.caption}", then Return at once on the box: no box',
          lambda: not desk.boxes() and not desk.boxes(EXPECTED.clipboard_failure_title), 3)
    assert desk.clipboard.clipboard_text() == report
    desk.close()


@pytest.mark.desks("linux-wayland")
@pytest.mark.needs("data-control")
def test_started_by_its_compositor_it_copies_on_that_one(desk, processes):
    """A compositor launches its programs with their connection as
    WAYLAND_SOCKET, while WAYLAND_DISPLAY may name another session's
    compositor, the one the launch was asked from. The report goes to the
    clipboard of the compositor the window is on; the other session's
    clipboard keeps its text, press after press."""
    other = WaylandDisplay(processes)
    theirs = "the other session's text"
    other.clipboard_put(theirs)
    wait_for("the other session's clipboard to hold its text", lambda: other.clipboard_text() == theirs, 10,
             lambda: f"it holds {other.clipboard_text()!r}")
    own = desk.display.env
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
        connection.connect(os.path.join(own["XDG_RUNTIME_DIR"], own["WAYLAND_DISPLAY"]))
        # The program has its own copy of the connection.
        desk.start(pass_fds=(connection.fileno(),), WAYLAND_SOCKET=str(connection.fileno()),
                   XDG_RUNTIME_DIR=other.env["XDG_RUNTIME_DIR"], WAYLAND_DISPLAY=other.env["WAYLAND_DISPLAY"])
    for button in EXPECTED.buttons:
        keys = ["space"] if button.index == 0 else ["Tab", "space"]
        desk.run_by_keys(button.index, f"{' '.join(keys)} ({button.caption}) on a given socket",
                         f"{button.index + 1}-given-socket-{button.name}", *keys)
        assert other.clipboard_text() == theirs, \
            f"after {button.caption}, the other session's clipboard holds {other.clipboard_text()!r}"
    desk.close()


HELPERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "helpers")


def hang_clipboard_owner(desk):
    """Another X client takes the clipboard, takes it back whenever the
    program takes it, and never answers a request for its contents. Returns
    it once it holds the clipboard; it is ended with the scenario."""
    owner = desk.display.processes.start([sys.executable, os.path.join(HELPERS, "hung_clipboard_owner.py")],
                                         env=desk.display.env, stdout=subprocess.PIPE, text=True)
    line = owner.stdout.readline().strip()
    assert line == "held", f"the hung clipboard owner said {line!r}"
    return owner


@pytest.mark.desks("linux-x11", "reader-x11")
def test_a_clipboard_owner_that_never_answers_costs_no_long_wait(desk):
    """With a hung client holding the clipboard, a press gives its box within
    a few seconds: the window is not frozen for long. (Which box depends on
    whether the program still held the clipboard when it asked the X server,
    or the other client had taken it back already.) Once that client has gone
    the window works as before."""
    first = EXPECTED.buttons[0]
    failure = EXPECTED.clipboard_failure_title

    def press_until_a_box():
        """The box the press gave, and the seconds it took to show: the run
        itself counts in these, as slow as the machine is just then."""
        started = time.monotonic()
        if desk.name.startswith("reader"):
            press_by_reader(desk, first.index)
        else:
            desk.click(first.index)
        box = wait_for("a box after the press", lambda: next(iter(desk.boxes(failure) or desk.boxes()), None), 30)
        return box, time.monotonic() - started

    desk.start()
    box, usual = press_until_a_box()
    desk.dismiss(box, first.caption)
    owner = hang_clipboard_owner(desk)
    box, seconds = press_until_a_box()
    title = failure if desk.boxes(failure) else EXPECTED.results_title
    print(f"the {title} box showed {seconds:.1f} s after the press, against {usual:.1f} s with nobody holding it")
    desk.shot("1-hung-owner")
    assert seconds < usual + EXTRA_BOX_SECONDS, f"the {title} box took {seconds:.1f} s to show, against {usual:.1f} s"
    desk.display.processes.stop(owner)
    desk.dismiss(box, first.caption, title)
    desk.run_by_keys(1, "Tab, Space once the hung owner has gone", "2-after-hung-owner", "Tab", "space")
    desk.close()


# --- on X11, asking the X server for what the clipboard holds


@pytest.mark.desks("linux-x11")
@pytest.mark.x11_server(cookie=True)
def test_a_cookie_file_gone_since_the_start_costs_no_copy(desk, processes):
    """A server that admits only clients with its cookie; the program's cookie
    file is removed once its window shows, as a session's cleaner might. The
    program is connected already: a click gives the Results box, and the
    report is on the clipboard."""
    first = EXPECTED.buttons[0]
    cookie = os.path.join(processes.folder("cookie"), "cookie")
    shutil.copy(desk.display.cookie, cookie)
    desk.start(XAUTHORITY=cookie)
    os.remove(cookie)
    desk.run_by_click(first.index, "a click once the cookie file is gone", "1-cookie-gone", click_while_open=False)
    desk.close()


@contextlib.contextmanager
def every_client_slot_taken(display):
    """Connections to DISPLAY's X server until it admits no more, held for
    the block. Through libxcb."""
    xcb = ctypes.CDLL("libxcb.so.1")
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
    xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
    held = []
    try:
        for _ in range(4096):
            connection = xcb.xcb_connect(display.env["DISPLAY"].encode(), None)
            if xcb.xcb_connection_has_error(connection):
                xcb.xcb_disconnect(connection)
                break
            held.append(connection)
        else:
            raise AssertionError("the X server admits any number of clients")
        print(f"{len(held)} more clients took the server's last slots")
        yield
    finally:
        for connection in held:
            xcb.xcb_disconnect(connection)


@pytest.mark.desks("reader-x11")
@pytest.mark.x11_server(max_clients=64)
def test_a_server_with_no_client_slot_left_costs_no_copy(desk):
    """A server that admits no more clients once the program runs: the
    reader's press, which needs no X connection, gives the Results box, and
    the report is on the clipboard. The program asks the server over the
    connection it has."""
    first = EXPECTED.buttons[0]
    desk.start()
    # No marker text first: its holder (xclip) would leave when the program
    # takes the clipboard, and free a slot. The clipboard is empty until the
    # run.
    tree = desk.view.tree
    with every_client_slot_taken(desk.display):
        press_by_reader(desk, first.index)
        titles = (EXPECTED.results_title, EXPECTED.clipboard_failure_title)
        title = wait_for("a box after the press", lambda: next((t for t in titles if tree.windows(t)), None), 60)
        text = desk.view.box_text(title)
    assert title == EXPECTED.results_title, f"the {title} box shows, saying {text!r}"
    report = desk.await_new_clipboard("the reader's press")
    assert EXPECTED.is_report(first.index, report), f"the clipboard holds {report!r}"
    box = desk.display.find_window(title)
    desk.shot("1-no-client-slot-left")
    desk.dismiss(box, first.caption)
    desk.close()
