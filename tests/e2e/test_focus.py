"""Which button has the focus, as seen from inside the program (the
accessibility tree, or Windows' own view under Wine): the first at start,
then the tab order forwards and back."""

import pytest


@pytest.mark.desks("windows-wine", "reader-x11", "reader-wayland")
def test_tab_moves_the_focus_through_the_buttons_in_order(desk):
    desk.start()
    desk.walk_tab_order()
    desk.shot("focus-after-tab")
    desk.close(20)
