"""The report and the clipboard when another program has it: the Results box
only when the display took the report, the clipboard-failure box otherwise,
and no long wait for a program that holds the clipboard and never answers."""

import os
import subprocess
import sys
import time

import pytest

from harness.desk import MARKER
from harness.expected import EXPECTED
from harness.waits import stays, wait_for

# A run takes well under a second; the program may spend about a second more
# asking the display about the clipboard.
BOX_SECONDS = 4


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
