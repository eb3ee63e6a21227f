"""The report and the clipboard when another program has it: the Results box
only when the display took the report, the clipboard-failure box otherwise,
also when the program cannot tell, and no long wait for a program that holds
the clipboard and never answers; on X11, no failure told where the X server
could not be asked over a new connection."""

import contextlib
import ctypes
import os
import shutil
import subprocess
import sys
import time

import pytest

from harness.desk import MARKER
from harness.expected import EXPECTED
from harness.waits import stays, wait_for
from harness.wayland import WaylandDisplay
from harness.x11 import X11Display

# A run takes well under a second; the program may spend about a second more
# asking the display about the clipboard.
BOX_SECONDS = 4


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
def test_a_selection_the_compositor_refuses_is_told(desk):
    """Another program copies after the user's last input to the window; the
    reader's press then runs Powers of Two, whose selection the compositor
    refuses as older. The user is told so, and the other program's text
    stays on the clipboard."""
    first = EXPECTED.buttons[0]
    desk.start()
    desk.mark_clipboard()
    press_by_reader(desk, first.index)
    failure = EXPECTED.clipboard_failure_title
    box = desk.display.find_window(failure, 60)
    assert desk.clipboard.clipboard_text() == MARKER, "the compositor refused the selection, yet it changed"
    assert not desk.boxes(), f"a {EXPECTED.results_title} box beside the {failure} box"
    desk.shot("1-refused-selection")
    text = desk.view.box_text(failure)
    assert text is not None and EXPECTED.clipboard_failure_words in text, f"the {failure} box says {text!r}"
    desk.dismiss(box, first.caption, failure)
    # A key of the user's is new input: the next run gets the clipboard.
    desk.run_by_keys(first.index, f"Space on {first.caption} after the refusal", "2-after-refusal", "space")
    desk.close()


def failure_box_text(desk):
    """The text of the one clipboard-failure box, and no Results box beside
    it; read through the accessibility tree."""
    failure = EXPECTED.clipboard_failure_title
    wait_for(f"a {failure} box in the accessibility tree", lambda: desk.view.tree.windows(failure), 60,
             lambda: f"{len(desk.view.tree.windows(EXPECTED.results_title))} {EXPECTED.results_title} boxes show")
    assert not desk.view.tree.windows(EXPECTED.results_title), \
        f"a {EXPECTED.results_title} box beside the {failure} box"
    text = desk.view.box_text(failure)
    assert text is not None and EXPECTED.clipboard_failure_words in text, f"the {failure} box says {text!r}"
    return text


@pytest.mark.desks("reader-wayland")
def test_without_a_key_or_click_the_failure_box_says_what_works(desk):
    """Nothing typed or clicked in the window, and nothing else copied: the
    compositor still refuses a selection on no input at all. The box says why,
    and that the keyboard works, as it then does."""
    first = EXPECTED.buttons[0]
    desk.start()
    press_by_reader(desk, first.index)
    text = failure_box_text(desk)
    for words in ("only after a key or a click", "from the keyboard"):
        assert words in text, f"the {EXPECTED.clipboard_failure_title} box does not say {words!r}: {text!r}"
    box = desk.display.find_window(EXPECTED.clipboard_failure_title, 20)
    desk.shot("1-no-input-yet")
    desk.dismiss(box, first.caption, EXPECTED.clipboard_failure_title)
    desk.run_by_keys(first.index, f"Space on {first.caption} after the box", "2-by-keys", "space")
    desk.close()


@pytest.mark.desks("reader-wayland")
def test_a_copy_without_the_focus_is_not_claimed(desk):
    """A key typed in the window, then the focus on another workspace and
    another program's text copied; the reader's press runs Powers of Two. The
    compositor tells only the program with the focus what the clipboard
    holds: the copy cannot be confirmed, so no Results box claims it, and the
    other program's text stays on the clipboard."""
    first = EXPECTED.buttons[0]
    display = desk.display
    desk.start()
    display.press("Tab")
    desk.await_focus_on(1, "Tab")
    display.show_workspace("2")
    wait_for("the window to lose the focus", lambda: display.focused() != desk.window)
    desk.mark_clipboard()
    press_by_reader(desk, first.index)
    failure = EXPECTED.clipboard_failure_title
    failure_box_text(desk)
    assert desk.clipboard.clipboard_text() == MARKER, "the other program's text left the clipboard"
    desk.shot("1-copy-without-focus")
    # The box may open on either workspace; pressing Return on it brings its
    # workspace into sight.
    box = wait_for("the failure box's window", lambda: next(iter(display.windows_anywhere(failure)), None))
    display.press_on(box, "Return")
    wait_for(f'no "{failure}" window on any workspace', lambda: not display.windows_anywhere(failure), 10)
    display.activate(desk.window, f"{EXPECTED.title} after the box")
    desk.close()


@pytest.mark.desks("reader-wayland")
def test_a_reader_press_on_the_failure_box_acts_not_after_its_dismissal(desk):
    """With the clipboard-failure box open, the reader presses Sign Test 1
    and the box is dismissed at once: that press, which arrived while the
    run's box was open, starts nothing after it either."""
    first, second = EXPECTED.buttons[0], EXPECTED.buttons[1]
    desk.start()
    desk.mark_clipboard()
    press_by_reader(desk, first.index)
    failure = EXPECTED.clipboard_failure_title
    box = desk.display.find_window(failure, 60)
    press_by_reader(desk, second.index)
    desk.display.press_on(box, "Return")
    desk.display.await_gone(failure, 10)
    stays(f'the reader\'s press on "{second.caption}", then Return at once on the {failure} box: no box',
          lambda: not desk.boxes() and not desk.boxes(failure), 3)
    assert desk.clipboard.clipboard_text() == MARKER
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
    desk.start()
    owner = hang_clipboard_owner(desk)
    started = time.monotonic()
    if desk.name.startswith("reader"):
        press_by_reader(desk, first.index)
    else:
        desk.click(first.index)
    failure = EXPECTED.clipboard_failure_title
    box = wait_for("a box after the press", lambda: next(iter(desk.boxes(failure) or desk.boxes()), None), 30)
    seconds = time.monotonic() - started
    title = failure if desk.boxes(failure) else EXPECTED.results_title
    print(f"the {title} box showed {seconds:.1f} s after the press")
    desk.shot("1-hung-owner")
    assert seconds < BOX_SECONDS, f"the {title} box took {seconds:.1f} s to show"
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
