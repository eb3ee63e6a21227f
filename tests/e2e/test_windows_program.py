"""What only the Windows program under Wine lets a test see or do: its window
and buttons as Windows has them, read from inside Wine (winprobe); a clipboard
that another program holds open; a move to a monitor of another DPI."""

import pytest

from harness.expected import EXPECTED
from harness.waits import wait_for

WS_TABSTOP = 0x10000
BS_TYPEMASK = 0xF


def check_buttons(probe, what, dpi):
    """The buttons stand where the layout puts them at DPI, with their
    captions: push buttons, never the default one, in the tab order."""
    for button in EXPECTED.buttons:
        child = probe.children.get(button.control_id)
        assert child is not None, f"{what}: no button {button.control_id}:\n{probe.output}"
        rect = EXPECTED.button_rect(button.index, dpi)
        assert child.rect == rect, f"{what}: where {button.caption} stands, (left, top, width, height)"
        assert child.window_class == "Button", f"{what}: {button.caption} is a {child.window_class}"
        assert child.text == button.caption, f"{what}: caption '{child.text}', expected '{button.caption}'"
        assert child.style & BS_TYPEMASK == 0, f"{what}: {button.caption} has button style {child.style & BS_TYPEMASK}"
        assert child.style & WS_TABSTOP, f"{what}: {button.caption} is not a tab stop"


def check_layout(probe, what, dpi):
    """The window's DPI and its buttons, at DPI."""
    assert probe.dpi == dpi, f"{what}: DPI is {probe.dpi}, expected {dpi}"
    check_buttons(probe, what, dpi)


def probe_once(desk, what, condition):
    """What winprobe says of the window once CONDITION holds of it."""
    def probe():
        found = desk.wine.probe(EXPECTED.title)
        return found if condition(found) else None
    return wait_for(what, probe, 10, lambda: f"winprobe says:\n{desk.wine.probe(EXPECTED.title).output}")


def check_client(probe, what, dpi):
    size = probe.client[2:]
    assert size == EXPECTED.client_size(dpi), f"{what}: client area is {size}, expected {EXPECTED.client_size(dpi)}"


@pytest.mark.desks("windows-wine")
@pytest.mark.dpis(96, 144)
def test_the_window_as_windows_has_it(desk):
    wine, dpi = desk.wine, desk.dpi
    window = desk.start()
    probe = wine.probe(EXPECTED.title)
    print(f"{EXPECTED.title} as seen from inside Wine:\n{probe.output}")
    check_client(probe, "at start", dpi)
    check_layout(probe, "at start", dpi)
    assert probe.focus == EXPECTED.buttons[0].control_id, f"focus at start on {probe.focus}"

    # The X window Wine maps the client area to, measured by the X server.
    x, y, width, height = desk.display.geometry(window)
    print(f"X window of {EXPECTED.title}: {width}x{height} at {x},{y}")
    assert (width, height) == EXPECTED.client_size(dpi), f"X window of {EXPECTED.title} is {width}x{height}"
    assert (x, y) == probe.client[:2], f"X window at {x},{y}, client origin at {probe.client[:2]}"
    wait_for(f"an icon on {EXPECTED.title}", lambda: desk.display.has_icon(window), 5)
    desk.shot("form1")

    # The tab order, and no button takes the default look.
    desk.walk_tab_order()
    check_layout(wine.probe(EXPECTED.title), "after Tab", dpi)
    desk.shot("form1-focus-on-command2")

    # With no default button, Return starts no run.
    desk.display.press("Return")
    desk.no_box_within(2, "Return on the window")

    # Resizing the window moves nothing in it.
    desk.display.resize(window, 600, 400)
    probe = probe_once(desk, "the window to take its new size",
                       lambda probe: probe.client[2:] != EXPECTED.client_size(dpi))
    print(f"after resizing: {probe.values['client']}")
    check_layout(probe, "after resizing", dpi)
    desk.shot("form1-resized")
    desk.close(20)


@pytest.mark.desks("windows-wine")
def test_a_busy_clipboard(desk):
    wine = desk.wine
    desk.start()

    print("the clipboard is busy for 300 ms: the report still lands")
    holder = wine.hold_clipboard(300, "before the run")
    desk.click(0)
    box = desk.expect_results(0, "a click while the clipboard is busy for 300 ms", "results-after-short-hold",
                              before="before the run")
    desk.dismiss(box, "the short hold")
    assert holder.wait(timeout=30) == 0, "clipholder failed"

    print("the clipboard is busy for 5 s: the failure message instead of the report")
    holder = wine.hold_clipboard(5000, "before the run")
    desk.click(1)
    title = EXPECTED.clipboard_failure_title
    message = desk.display.find_window(title, 30)
    assert not desk.boxes(), f"a {EXPECTED.results_title} box next to the failure message"
    text = wine.probe(title).static_text or ""
    print(f"failure message: {text!r}")
    assert EXPECTED.clipboard_failure_words in text, f"the failure message reads {text!r}"
    assert not wine.probe(EXPECTED.title).enabled, f"{EXPECTED.title} takes input while the failure message is open"
    desk.shot("clipboard-unavailable")
    desk.dismiss(message, "the long hold", title)
    desk.no_box_within(1, "after the clipboard failure")
    assert holder.wait(timeout=30) == 0, "clipholder failed"
    left = wine.clipboard_text()
    assert left == "before the run", f"the clipboard after the failure holds {left!r}"

    print("the program goes on: the next click works")
    desk.run_by_click(2, "a click after the failure", "results-after-failure", click_while_open=False)
    desk.close(20)


def move_to_monitor(desk, state, to, dx, dy):
    """What Windows does when the window is dragged DX, DY pixels onto a
    monitor of DPI TO: WM_DPICHANGED with a suggested rectangle there, of the
    old window size scaled to the new DPI and then some, since the window must
    take only the position from it. Then checks the window."""
    wine = desk.wine
    before = state["dpi"]
    x, y, width, height = wine.probe(EXPECTED.title).window
    left, top = x + dx, y + dy
    print(f"to {to} DPI from {before}: suggested {width}x{height} scaled, at {left},{top}")
    output = wine.dpi_change(EXPECTED.title, to, (left, top, left + width * to // before + 10,
                                                  top + height * to // before + 10))
    state["dpi"] = to
    probe = probe_once(desk, f"the window at {left},{top} as suggested", lambda probe: probe.window[:2] == (left, top))
    print(probe.output)
    print(output)
    check_buttons(probe, f"at {to} DPI", to)
    # The window is the client area at the new DPI in the frame of the new
    # DPI. (Under Wine the frame keeps its old size, and so the client area is
    # off by the difference; on Windows both are exact.)
    said = {line.split(" ", 1)[0]: line.split()[1:] for line in output.splitlines() if line.startswith("frame ")}
    assert "frame" in said, f"dpichange gave no frame size: {output}"
    frame_width, frame_height = (int(value) for value in said["frame"])
    client_width, client_height = EXPECTED.client_size(to)
    _, _, width, height = probe.window
    assert (width, height) == (client_width + frame_width, client_height + frame_height), \
        f"at {to} DPI: the window, the {client_width}x{client_height} client area in a frame of " \
        f"{frame_width}x{frame_height}"
    # Each button's font is the system's message font at the new DPI: its
    # height at 96 DPI, scaled.
    fonts = {int(fields[1]): (int(fields[2]), int(fields[3]))
             for fields in (line.split() for line in output.splitlines() if line.startswith("font "))}
    for button in EXPECTED.buttons:
        assert button.control_id in fonts, f"at {to} DPI: no font of button {button.control_id}"
        font_before, after = fonts[button.control_id]
        state.setdefault("font at 96", font_before)
        scaled = state["font at 96"] * to / 96
        expected = int(scaled - 0.5) if scaled < 0 else int(scaled + 0.5)
        assert after == expected, \
            f"at {to} DPI: {button.caption}'s font height ({state['font at 96']} at 96 DPI)"
    print(f"font height {after} at {to} DPI")
    desk.shot(f"dpi-changed-to-{to}")
    return probe


@pytest.mark.desks("windows-wine")
def test_a_move_to_monitors_of_other_dpis(desk):
    assert desk.dpi == 96, "the DPI change starts from 96 DPI"
    desk.start()
    state = {"dpi": desk.dpi}
    check_client(desk.wine.probe(EXPECTED.title), "at start", desk.dpi)
    move_to_monitor(desk, state, 144, 40, 30)
    move_to_monitor(desk, state, 192, -20, 10)
    probe = move_to_monitor(desk, state, desk.dpi, 30, 20)
    check_client(probe, f"back at {desk.dpi} DPI", desk.dpi)
    check_layout(probe, f"back at {desk.dpi} DPI", desk.dpi)

    # The window still works at the DPI it came back to.
    desk.run_by_click(2, f"a click back at {desk.dpi} DPI", "results-after-dpi-change", click_while_open=False)
    desk.close(20)
