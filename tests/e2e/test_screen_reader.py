"""The program as a screen reader uses it, through the accessibility tree: the
window found as a frame by its title, the buttons as push buttons by their
captions in tab order; each button's press action runs its comparison, whose
Results box is read from the tree and dismissed with its OK button's press
action."""

import pytest

from harness.expected import EXPECTED
from harness.waits import wait_for


def the_form(desk):
    tree = desk.view.tree
    forms = tree.await_window(EXPECTED.title)
    assert len(forms) == 1, f'{len(forms)} windows "{EXPECTED.title}" in the accessibility tree'
    form = forms[0]
    assert form.get_role() == tree.Atspi.Role.FRAME, \
        f'{EXPECTED.title} is exposed as "{form.get_role_name()}", not as a window (frame)'
    return form


@pytest.mark.desks("reader-x11", "reader-wayland")
def test_a_screen_reader_finds_the_window_and_its_buttons(desk):
    desk.start()
    form = the_form(desk)
    print(f'window "{form.get_name()}": role {form.get_role_name()}')
    captions = [button.get_name() for button in desk.view.tree.buttons(form)]
    expected = [button.caption for button in EXPECTED.buttons]
    assert captions == expected, f"push buttons in {EXPECTED.title}: {captions}, expected {expected}"
    print(f"push buttons: {captions}")
    desk.close()


@pytest.mark.desks("reader-x11", "reader-wayland")
def test_a_screen_reader_presses_each_button_and_reads_its_report(desk):
    """The focus is on the first button at start and Tab walks the buttons in
    order, forwards and back, as the reader announces each. Then the user
    moves to each button with Tab and has the reader press it: the press
    action runs the comparison. (On
    Wayland the program may only take the clipboard after an input of the
    user's newer than what holds it, here the marker text.)"""
    desk.start()
    tree = desk.view.tree
    form = the_form(desk)
    desk.walk_tab_order()
    for button in EXPECTED.buttons:
        what = button.caption
        desk.mark_clipboard()
        desk.tab_to(button.index)
        tree.press(tree.button(form, button.caption))
        boxes = tree.await_window(EXPECTED.results_title)
        assert len(boxes) == 1, f"{what}: {len(boxes)} {EXPECTED.results_title} boxes"
        box = boxes[0]
        assert box.get_role() in (tree.Atspi.Role.DIALOG, tree.Atspi.Role.ALERT), \
            f'{what}: the {EXPECTED.results_title} box is exposed as "{box.get_role_name()}"'
        texts = tree.labels(box)
        reports = [text for text in texts if EXPECTED.is_report(button.index, text)]
        assert len(reports) == 1, f"{what}: no report among the {EXPECTED.results_title} box's labels: {texts!r}"
        print(f"{what}: {EXPECTED.results_title} box ({box.get_role_name()}) reads {reports[0]!r}")
        clipboard = desk.await_new_clipboard(what)
        assert clipboard == reports[0], f"{what}: the clipboard holds {clipboard!r}, the box {reports[0]!r}"
        tree.press(tree.button(box, "OK"))
        wait_for(f"{what}: the {EXPECTED.results_title} box closed by its OK button",
                 lambda: not tree.windows(EXPECTED.results_title), 10)
    desk.close()
