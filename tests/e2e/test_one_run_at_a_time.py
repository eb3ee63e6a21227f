"""One run at a time. While a run's Results box is open, a button pressed in
a way the modal box does not stop (a screen reader's press action, a click
posted by another program) starts no second run; and what a person types
while the loops run does not act on the box that follows them."""

import pytest

from harness.expected import EXPECTED
from harness.waits import stays

# Long enough for a nested run's box to show: a run takes well under a second.
NO_SECOND_BOX_SECONDS = 3


def state(desk):
    """The boxes and the clipboard, for a failure's message."""
    return f"{len(desk.boxes())} boxes open, the clipboard holds {desk.clipboard.clipboard_text()!r}"


def press_while_the_box_is_open(desk, press, how):
    """Powers of Two is run; with its Results box open, PRESS(index) presses
    Sign Test 1 another way (HOW). Exactly one box stays open and the
    clipboard keeps the first report; after OK the same press runs Sign Test 1."""
    first, second = EXPECTED.buttons[0], EXPECTED.buttons[1]
    desk.mark_clipboard()
    desk.display.press("space")
    box = desk.expect_results(first.index, f"Space on {first.caption}", f"1-{how}-first")
    report = desk.clipboard.clipboard_text()

    press(second.index)
    what = f'{how} on "{second.caption}" while the box of "{first.caption}" is open'
    stays(f"{what}: one {EXPECTED.results_title} box and the first report on the clipboard",
          lambda: len(desk.boxes()) == 1 and desk.clipboard.clipboard_text() == report, NO_SECOND_BOX_SECONDS,
          lambda: state(desk))
    print(f"{what}: still one box, the clipboard still holds {report!r}")
    desk.dismiss(box, f"{first.caption}")

    press(second.index)
    box = desk.expect_results(second.index, f"{how} on {second.caption} after OK", f"2-{how}-after-ok",
                              before=report)
    desk.dismiss(box, second.caption)
    desk.close()


@pytest.mark.desks("reader-x11", "reader-wayland")
def test_a_screen_reader_press_while_a_box_is_open_starts_nothing(desk):
    desk.start()
    tree = desk.view.tree
    form = tree.await_window(EXPECTED.title)[0]
    press_while_the_box_is_open(
        desk, lambda index: tree.press(tree.button(form, EXPECTED.buttons[index].caption)), "reader-press")


@pytest.mark.desks("windows-wine")
def test_a_click_posted_by_another_program_while_a_box_is_open_starts_nothing(desk):
    desk.start()
    press_while_the_box_is_open(
        desk, lambda index: desk.wine.post(EXPECTED.title, EXPECTED.buttons[index].control_id, "BM_CLICK"),
        "posted-click")


@pytest.mark.desks("linux-x11", "linux-wayland", "windows-wine")
def test_a_key_typed_during_the_run_leaves_its_box_open(desk):
    """Space twice in quick succession: the first runs Powers of Two, the
    second waits unread while the loops run. The box then stays until a key
    pressed after it appeared. The program is held while both are typed, so
    that the second is typed ahead of the run however long a loaded machine
    keeps the typing tool waiting between the two: a run takes well under a
    second. Under Wine too, the process held is the one with the window."""
    first = EXPECTED.buttons[0]
    desk.start()
    desk.mark_clipboard()
    with desk.program.held():
        desk.display.press("space", "space")
    box = desk.expect_results(first.index, f"Space, Space on {first.caption}", "1-double-space")
    stays(f"the {EXPECTED.results_title} box after the second Space", lambda: len(desk.boxes()) == 1,
          NO_SECOND_BOX_SECONDS)
    desk.dismiss(box, f"Space, Space on {first.caption}")
    desk.close()


@pytest.mark.desks("reader-x11", "reader-wayland")
def test_a_screen_reader_press_acts_not_after_a_quick_dismissal(desk):
    """The reader's press is an animated click, clicked some 100 ms after it
    arrives. Pressed on Sign Test 1 while the box of Powers of Two is open,
    and the box dismissed at once, as a quick user does, it still starts no
    run: no second box, and the clipboard keeps the first report."""
    first, second = EXPECTED.buttons[0], EXPECTED.buttons[1]
    desk.start()
    tree = desk.view.tree
    form = tree.await_window(EXPECTED.title)[0]
    desk.mark_clipboard()
    desk.display.press("space")
    box = desk.expect_results(first.index, f"Space on {first.caption}", "1-quick-dismissal-first")
    report = desk.clipboard.clipboard_text()
    tree.press(tree.button(form, second.caption))
    desk.display.press_on(box, "Return")
    desk.display.await_gone(EXPECTED.results_title, 10)
    what = f'the reader\'s press on "{second.caption}", then Return at once on the box of "{first.caption}"'
    stays(f"{what}: no second box, and the first report on the clipboard",
          lambda: not desk.boxes() and not desk.boxes(EXPECTED.clipboard_failure_title)
          and desk.clipboard.clipboard_text() == report, NO_SECOND_BOX_SECONDS,
          lambda: state(desk))
    print(f"{what}: no box, the clipboard still holds {report!r}")
    desk.close()
