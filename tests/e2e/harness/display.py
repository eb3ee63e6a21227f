"""One interface to a display, whatever its kind: the X11 and the Wayland
implementation (x11.py, wayland.py) provide the primitives, this class what
the scenarios build from them."""

import subprocess

from .waits import Failure, wait_for


def colours(picture):
    """How many colours the picture (PNG bytes) shows; 0 for no picture."""
    if not picture:
        return 0
    count = subprocess.run(["identify", "-format", "%k", "-"], input=picture, capture_output=True)
    return int(count.stdout or 0)


class Display:
    """A private display and what a test does on it as a person would.

    A window is known by an id of the display's own. The primitives:
      windows(title)        ids of the shown windows titled exactly TITLE
      geometry(window)      (x, y, width, height) of its client area on the screen
      focused()             the id of the window with the keyboard focus, or None
      request_focus(window) asks the window system to give WINDOW the focus
      press(*keys)          keys as xkb names ("Tab", "shift+Tab", "alt+F4"),
                            typed on the window with the focus
      click_at(x, y)        a left click at a screen position
      clipboard_put(text)   TEXT on the system clipboard, held until replaced
      clipboard_bytes()     the clipboard's text, byte for byte, or None
      focused_picture()     a picture (PNG bytes) of the window with the focus, or None
      screenshot(path)      the whole screen, once the focused window has painted
    and env, the environment changes under which a program uses the display.
    """

    kind = None
    env = {}

    def describe(self):
        """What the display shows, for a failure's message."""
        return "no description"

    def clipboard_text(self):
        data = self.clipboard_bytes()
        return data.decode(errors="replace") if data is not None else None

    def await_painted(self, what="the window with the focus"):
        """Painted: the focused window shows more than its background's colour
        and an edge."""
        wait_for(f"{what} to paint its contents", lambda: colours(self.focused_picture()) > 2, 10)

    def find_window(self, title, seconds=20, detail=None):
        """The id of the one shown window titled TITLE, once there is one;
        DETAIL adds to the description of a failure."""
        return wait_for(f'a shown window "{title}"', lambda: next(iter(self.windows(title)), None), seconds,
                        lambda: f"the focus is on {self.focused()}; {self.describe()}"
                        + (f"; {detail()}" if detail else ""))

    def await_gone(self, title, seconds=10):
        wait_for(f'no shown window "{title}"', lambda: not self.windows(title), seconds, self.describe)

    def await_focus(self, window, seconds=10, what=None):
        wait_for(f"{what or 'window ' + str(window)} to have the keyboard focus",
                 lambda: self.focused() == window, seconds,
                 lambda: f"the focus is on {self.focused()}; {self.describe()}")

    def activate(self, window, what=None):
        """Gives WINDOW the keyboard focus, and fails if it does not get it."""
        if self.focused() != window:
            self.request_focus(window)
            self.await_focus(window, what=what)

    def press_on(self, window, *keys):
        self.activate(window)
        self.press(*keys)

    def close_window(self, window):
        """Alt+F4, which the window manager or the compositor turns into a
        request to close the window, as for a person."""
        self.press_on(window, "alt+F4")

    def click_at(self, x, y):
        raise Failure(f"a {self.kind} display in these tests has no pointer to click with")
