"""The window and its runs as a person uses them: started, each button pressed
from the keyboard or clicked with the mouse, each Results box read and
dismissed with Return, the report found on the clipboard, the window closed
with Alt+F4. At every desk where the display allows the step. The README's
pictures are made from two shots of the X11 desk, "0-start" and
"1-click-Command1" (tools/docs-images.sh)."""

import pytest

from harness.expected import EXPECTED
from harness.waits import stays, wait_for, within


def caption(index):
    return EXPECTED.buttons[index].caption


def check_window_at_start(desk):
    """What a person sees of the window just started."""
    size = desk.client_size()
    expected = EXPECTED.client_size(desk.dpi)
    assert size == expected, f"the client area at {desk.dpi} DPI"
    print(f"client area {size[0]}x{size[1]} at {desk.dpi} DPI")
    if desk.display.kind == "x11":
        # A toolkit may set the icon just after the window is mapped. The
        # Linux program brings every size of its own; Wine makes its own.
        size = None if desk.wine is not None else "16 x 16"
        wait_for(f"the window's {size or 'any'} icon", lambda: desk.display.has_icon(desk.window, size), 5)
    else:
        assert desk.display.is_native(desk.window), \
            f"{EXPECTED.title} is not a native Wayland window: {desk.display.record(desk.window)}"
        # The desktop finds the program's entry and icon by this name.
        app_id = desk.display.app_id(desk.window)
        assert app_id == EXPECTED.app_id, f'app_id is "{app_id}", not the desktop entry\'s name {EXPECTED.app_id}'


@pytest.mark.desks("linux-x11", "linux-wayland", "windows-wine")
def test_the_keyboard_presses_each_button(desk):
    """Space presses the button with the focus, Command1 at start; Tab walks
    the buttons in order and back to the first, Shift+Tab goes back."""
    desk.start()
    check_window_at_start(desk)
    desk.shot("0-start")
    last = len(EXPECTED.buttons) - 1
    steps = [(0, "Space at start", ["space"])] \
        + [(index, "Tab, Space", ["Tab", "space"]) for index in range(1, last + 1)] \
        + [(0, "Tab, Space on the last button", ["Tab", "space"]),
           (last, "Shift+Tab, Space", ["shift+Tab", "space"])]
    for number, (index, how, keys) in enumerate(steps, start=1):
        what = f"{how} ({caption(index)})"
        desk.run_by_keys(index, what, f"{number}-keys-{EXPECTED.buttons[index].name}", *keys)
        if desk.view is not None:
            # Back from the box, the focus is where it was.
            desk.await_focus_on(index, f"{what}'s box")
    desk.close(20)


@pytest.mark.desks("linux-x11", "windows-wine")
def test_a_click_on_each_button(desk):
    """A click on each button runs its comparison; a click on the window while
    the box is open starts nothing."""
    desk.start()
    check_window_at_start(desk)
    for button in EXPECTED.buttons:
        desk.run_by_click(button.index, f"a click on {button.caption}", f"{button.index + 1}-click-{button.name}")
    desk.close(20)


@pytest.mark.desks("linux-x11")
def test_started_again_it_works_alike(desk):
    """The second of two executions of the program works as the first."""
    desk.start()
    desk.close()
    desk.start()
    check_window_at_start(desk)
    desk.shot("4-second-start")
    for button in EXPECTED.buttons[1:]:
        desk.run_by_click(button.index, f"{button.caption} after a restart",
                          f"{button.index + 4}-second-start-click-{button.name}")
    desk.close()


@pytest.mark.desks("linux-wayland")
def test_started_in_a_wayland_session_it_is_native(desk):
    """Started from a Wayland desktop session, which names no Qt platform,
    the program is native there too."""
    desk.start(QT_QPA_PLATFORM=None, XDG_SESSION_TYPE="wayland")
    check_window_at_start(desk)
    desk.shot("6-session-start")
    desk.run_by_keys(1, f"Tab, Space in a session ({caption(1)})", "7-session-keys-Command2", "Tab", "space")
    desk.close()


@pytest.mark.desks("linux-x11")
def test_a_key_sent_to_the_box_leaves_later_boxes_shown(desk):
    """Return sent to the Results box's window, as automation tools send keys
    to a window, closes the box on its press; its release is refused, the box
    being gone, and Return stays down at the X server, repeating. The next
    click's Results box still shows, and stays until a person presses Return.
    Every later click works as before."""
    first = EXPECTED.buttons[0]
    desk.start()
    desk.mark_clipboard()
    desk.click(first.index)
    box = desk.expect_results(first.index, f"a click on {first.caption}", "1-box-for-a-sent-key")
    desk.display.send_keys(box, "Return", check=False)
    desk.display.await_gone(EXPECTED.results_title, 10)
    desk.display.await_focus(desk.window, what=f"{EXPECTED.title} after the key sent to its box")
    what = f"a click on {first.caption} while Return repeats"
    desk.mark_clipboard()
    desk.click(first.index)
    box = desk.expect_results(first.index, what, "2-while-return-repeats")
    stays(f"{what}: its {EXPECTED.results_title} box", lambda: desk.boxes() == [box], 2)
    # A person's Return ends the key left down; X can take that press for one
    # more repeat, and then the next Return closes the box.
    desk.display.press("Return")
    if not within(lambda: not desk.boxes(), 2):
        print(f"note: {what}: the box stays after the first Return; pressing it again")
        desk.display.press_on(box, "Return")
    desk.display.await_gone(EXPECTED.results_title, 10)
    desk.display.await_focus(desk.window, what=f"{EXPECTED.title} after {what}'s box")
    for button in EXPECTED.buttons:
        desk.run_by_click(button.index, f"a click on {button.caption} once Return is up",
                          f"{button.index + 3}-after-a-sent-key-{button.name}", click_while_open=False)
    desk.close()
