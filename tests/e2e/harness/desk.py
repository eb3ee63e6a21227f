"""A desk: one display, one program on it, the clipboard they share and, where
there is one, a view from inside the program (the accessibility tree, or the
Windows helpers under Wine). The scenarios are written as a person's steps
at a desk, whichever desk it is."""

import os

from .expected import EXPECTED
from .waits import Failure, stays, wait_for

MARKER = "not a report"


class Desk:
    """NAME says which desk it is (see conftest.py); PROGRAM makes the program
    to start; CLIPBOARD is what reads and writes the clipboard the program
    uses (clipboard_put, clipboard_text): the display, or Wine; DPI is the one
    the window is laid out at; shots go to SHOTS."""

    def __init__(self, name, display, program, clipboard, dpi, shots, view=None, wine=None):
        self.name = name
        self.display = display
        self.make_program = program
        self.clipboard = clipboard
        self.dpi = dpi
        self.shots = shots
        self.view = view
        self.wine = wine
        self.expected = EXPECTED
        self.program = None
        self.window = None
        # Wine's first start in a prefix is slow.
        self.start_seconds = 90 if wine is not None else 20
        os.makedirs(shots, exist_ok=True)

    # --- the program

    def start(self, pass_fds=(), **env):
        """Starts the program and waits for its window, which must have the
        keyboard focus, as a new window is given it."""
        self.program = self.make_program().start(pass_fds, **env)
        self.window = self.program.await_window(self.expected.title, self.start_seconds)
        self.display.await_focus(self.window, what=f"{self.expected.title} at start")
        if self.view is not None:
            self.view.attach(self.program)
        return self.window

    def close(self, seconds=10):
        """Alt+F4 on the window; the program ends by itself within SECONDS."""
        self.program.close(self.window, self.expected.title, seconds)

    def still_running(self, after):
        assert self.program.running(), \
            f"{self.program.name} ended after {after}; its output:\n{self.program.output()}"

    # --- what a person sees

    def shot(self, name):
        suffix = f"-{self.dpi}dpi" if self.wine is not None else ""
        self.display.screenshot(os.path.join(self.shots, f"{name}{suffix}.png"))

    def client_size(self):
        return self.display.geometry(self.window)[2:]

    def button_centre(self, index):
        x, y, _, _ = self.display.geometry(self.window)
        left, top, width, height = self.expected.button_rect(index, self.dpi)
        return x + left + width // 2, y + top + height // 2

    def click(self, index):
        self.display.click_at(*self.button_centre(index))

    def click_beside(self, box):
        """A left click on the part of a button that BOX leaves uncovered,
        since a click on the box itself proves nothing."""
        x, y, _, _ = self.display.geometry(self.window)
        x0, y0, x1, y1 = self.display.frame(box)
        for button in self.expected.buttons:
            left, top, width, height = self.expected.button_rect(button.index, self.dpi)
            for py in range(y + top + 4, y + top + height - 4, 4):
                for px in range(x + left + 4, x + left + width - 4, 4):
                    if not (x0 <= px < x1 and y0 <= py < y1):
                        self.display.click_at(px, py)
                        return button
        raise Failure(f"the {self.expected.results_title} box covers every button")

    def focused_button(self):
        """The index of the button with the focus, as seen from inside."""
        if self.view is None:
            raise Failure(f"at the {self.name} desk nothing tells which button has the focus")
        return self.view.focused_button()

    def await_focus_on(self, index, after):
        caption = self.expected.buttons[index].caption
        wait_for(f'"{caption}" to have the focus after {after}', lambda: self.focused_button() == index, 10,
                 lambda: f"the focus is on {self.focused_button()}")

    def walk_tab_order(self):
        """The focus on the first button at start, then Tab forwards through
        the buttons and back to the first, Shift+Tab backwards: seen from
        inside at every step."""
        self.await_focus_on(0, "the start")
        count = len(self.expected.buttons)
        steps = [("Tab", step % count) for step in range(1, count + 1)] \
            + [("shift+Tab", count - step) for step in range(1, count)]
        for number, (key, index) in enumerate(steps, start=1):
            self.display.press(key)
            self.await_focus_on(index, f"{key}, key number {number}")
            print(f'{key}: focus on "{self.expected.buttons[index].caption}"')

    def tab_to(self, index):
        """Tab, once at least, until button INDEX has the focus."""
        count = len(self.expected.buttons)
        for _ in range(count):
            following = (self.focused_button() + 1) % count
            self.display.press("Tab")
            self.await_focus_on(following, "Tab")
            if following == index:
                return
        raise Failure(f'Tab never reached "{self.expected.buttons[index].caption}"')

    # --- the clipboard

    def mark_clipboard(self):
        """A text of our own on the clipboard, so that a report found there
        afterwards must come from the run that followed."""
        self.clipboard.clipboard_put(MARKER)
        wait_for("the clipboard to hold our marker text", lambda: self.clipboard.clipboard_text() == MARKER, 10,
                 lambda: f"it holds {self.clipboard.clipboard_text()!r}")

    def await_new_clipboard(self, what, before=MARKER):
        """The text the run put on the clipboard in place of BEFORE."""
        def new_text():
            text = self.clipboard.clipboard_text()
            return text if text not in (None, before) else None
        return wait_for(f"a new text on the clipboard after {what}", new_text, 10)

    # --- the runs

    def describe(self):
        """What the clipboard and the view from inside say, for a failure's
        message: whether a box that did not come was ever shown."""
        said = f"the clipboard holds {self.clipboard.clipboard_text()!r}"
        return said if self.view is None else f"{said}; {self.view.describe()}"

    def boxes(self, title=None):
        return self.display.windows(title or self.expected.results_title)

    def expect_results(self, index, what, shot, before=MARKER):
        """The Results box of the run of button INDEX shows, alone and with the
        focus; the clipboard holds the run's report in place of BEFORE, byte
        for byte, and the box shows the same. Returns the box."""
        title = self.expected.results_title
        box = self.display.find_window(title, 60, self.describe)
        open_boxes = self.boxes()
        assert len(open_boxes) == 1, f"{what}: {len(open_boxes)} {title} boxes open"
        if self.display.kind == "wayland":
            assert self.display.is_native(box), \
                f"{what}: the {title} box is not a native Wayland window: {self.display.record(box)}"
        self.display.await_focus(box, what=f"{what}: the {title} box")
        report = self.await_new_clipboard(what, before)
        assert self.expected.is_report(index, report), \
            f'{what}: the clipboard holds {report!r}, not the report of "{self.expected.buttons[index].caption}"'
        print(f"{what}: report on the clipboard: {report!r}")
        if self.view is not None:
            shown = self.view.box_text(title)
            # The box may drop the last line end.
            end = self.expected.line_end
            assert shown is not None and shown.removesuffix(end) == report.removesuffix(end), \
                f"{what}: the {title} box shows {shown!r}, the clipboard holds {report!r}"
            assert self.view.takes_input() is not True, \
                f"{what}: {self.expected.title} takes input while the {title} box is open"
        self.shot(shot)
        return box

    def dismiss(self, box, what, title=None):
        """Return on the box closes it, and the window has the focus back."""
        title = title or self.expected.results_title
        self.display.press_on(box, "Return")
        self.display.await_gone(title, 10)
        self.display.await_focus(self.window, what=f"{self.expected.title} after {what}'s box")
        self.still_running(what)
        if self.view is not None:
            assert self.view.takes_input() is not False, f"{self.expected.title} takes no input after {what}'s box"

    def no_box_within(self, seconds, what, title=None):
        """No box TITLE shows for SECONDS; one that does is a failure of WHAT."""
        stays(f"{what}: no {title or self.expected.results_title} box", lambda: not self.boxes(title), seconds)

    def run_by_keys(self, index, what, shot, *keys):
        """KEYS typed on the window start the run of button INDEX; its box is
        checked and dismissed with Return."""
        self.mark_clipboard()
        self.display.press(*keys)
        box = self.expect_results(index, what, shot)
        self.dismiss(box, what)

    def run_by_click(self, index, what, shot, click_while_open=True):
        """A click on button INDEX starts its run. While the box is open, a
        click on the window beside it starts nothing; after Return neither
        does anything queued."""
        self.mark_clipboard()
        self.click(index)
        box = self.expect_results(index, what, shot)
        if click_while_open:
            button = self.click_beside(box)
            print(f'{what}: clicked "{button.caption}" beside the {self.expected.results_title} box')
            stays(f"{what}: one {self.expected.results_title} box after a click on the blocked window",
                  lambda: len(self.boxes()) == 1, 1)
        self.dismiss(box, what)
        if click_while_open:
            self.no_box_within(1, f"{what}, after the box was dismissed")
