"""A program from a package, started as installed or unpacked: its window
shows, and the program ends by itself once the window is closed the way a
person closes it."""

import pytest


@pytest.mark.desks("linux-x11", "windows-wine")
def test_the_program_from_the_package_shows_its_window_and_ends_when_it_is_closed(desk):
    desk.start()
    desk.shot("from-package-linux" if desk.wine is None else "from-package-windows")
    print(f"window {desk.expected.title} ({desk.window}) shown")
    desk.close(20)
