#!/usr/bin/python3
"""atspi-e2e.py PROGRAM: uses the program the way a screen reader does.

Starts a private D-Bus session bus and the accessibility bus on it, turns the
screen reader on as a desktop does when its reader starts, then starts PROGRAM
on the display already running (X11 in DISPLAY, or Wayland with
QT_QPA_PLATFORM=wayland) and walks its accessibility tree: the window is found
as a frame by its title, the three buttons as push buttons by their captions,
in the order Tab visits them; each button's press action runs its comparison,
whose Results box is read from the tree and dismissed with its OK button's
press action. Everything started here ends with the script.

The system's Python, which Debian's AT-SPI bindings (python3-gi,
gir1.2-atspi-2.0) belong to.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]


class Failure(Exception):
    pass


class Expected:
    """What the window must show, from lib.sh, which every end-to-end test
    shares: the titles of the window and of the Results box, the captions of
    the buttons in tab order, and the pattern of each button's report with
    CR LF line ends."""

    def __init__(self):
        script = r"""
            . "$1"
            printf '%s\0' "$window_title" "$results_title" "${button_captions[@]}"
            for i in "${!button_captions[@]}"; do printf '%s\0' "$(report_pattern "$i" $'\r\n')"; done
        """
        # Bytes, not text: text mode would turn the patterns' CR LF into LF.
        output = subprocess.run(["bash", "-c", script, "lib.sh", os.path.join(HERE, "lib.sh")],
                                check=True, capture_output=True).stdout
        fields = output.decode().split("\0")[:-1]
        self.window, self.results = fields[:2]
        count = (len(fields) - 2) // 2
        self.captions = fields[2:2 + count]
        # Bash's extended regular expressions, in the subset Python reads alike.
        self.reports = [re.compile(pattern) for pattern in fields[2 + count:]]

    def report_matches(self, index, text):
        return self.reports[index].fullmatch(text) is not None


def wait_for(what, probe, seconds=20):
    """Polls PROBE until it gives something true, and returns that."""
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {seconds} s")
        time.sleep(0.05)


def on_wayland():
    return os.environ.get("QT_QPA_PLATFORM") == "wayland"


def read_clipboard():
    command = ["wl-paste", "--no-newline"] if on_wayland() else ["xclip", "-o", "-selection", "clipboard"]
    return subprocess.run(command, check=True, capture_output=True).stdout.decode()


def press_key(key):
    """KEY (an xkb key name, or MODIFIER+NAME) typed on the focused window, as
    from the keyboard."""
    if on_wayland():
        modifier, _, name = key.rpartition("+")
        command = ["wtype", "-M", modifier, "-k", name, "-m", modifier] if modifier else ["wtype", "-k", key]
    else:
        command = ["xdotool", "key", "--clearmodifiers", key]
    subprocess.run(command, check=True)


class Processes:
    """The buses and their daemons, in one process group that ends as one."""

    def __init__(self):
        self.group = None
        self.started = []
        self.program = None

    def start(self, command, **options):
        process = subprocess.Popen(command, process_group=self.group or 0, **options)
        if self.group is None:
            self.group = process.pid
        self.started.append(process)
        return process

    def stop(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self.group is None:
            return
        # The daemons that the buses start on demand are in the group too.
        for signal_number in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.group, signal_number)
            except ProcessLookupError:
                return
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                for process in self.started:
                    process.poll()
                if not running_in_group(self.group):
                    return
                time.sleep(0.05)


def running_in_group(group):
    """Whether a process of GROUP still runs (zombies aside)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            return True
    return False


def start_buses(processes, workdir):
    """A session bus of our own, and the accessibility bus launched on it."""
    log = open(os.path.join(workdir, "buses.log"), "w")
    bus = processes.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=log, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        raise Failure("dbus-daemon gave no address")
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    # The launcher keeps the screen reader switch in GSettings: in memory, so
    # that the user's own settings are left alone.
    os.environ["GSETTINGS_BACKEND"] = "memory"
    launcher = next((path for path in LAUNCHERS if os.access(path, os.X_OK)), None)
    if launcher is None:
        raise Failure("at-spi-bus-launcher is not installed (at-spi2-core)")
    # Its socket goes into the runtime folder, otherwise into the home folder.
    runtime = os.path.join(workdir, "runtime")
    os.mkdir(runtime, 0o700)
    processes.start([launcher, "--launch-immediately"], stdout=log, stderr=log,
                    env=dict(os.environ, XDG_RUNTIME_DIR=runtime))

    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION)

    def bus_address():
        try:
            reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                      None, GLib.VariantType("(s)"),
                                      Gio.DBusCallFlags.NO_AUTO_START, 1000)
            return reply.unpack()[0]
        except GLib.Error:
            return None

    wait_for("the accessibility bus", bus_address)
    # What a desktop does when the user turns the screen reader on.
    session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled",
                                             GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, 5000)


class Tree:
    """The program's side of the accessibility tree."""

    def __init__(self, Atspi, pid):
        self.Atspi = Atspi
        self.pid = pid

    def application(self):
        desktop = self.Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    # What is read is read afresh: states and texts change as
                    # the test goes on.
                    app.set_cache_mask(self.Atspi.Cache.NONE)
                    return app
            except Exception:  # an application that has just gone away
                continue
        return None

    def windows(self, name):
        """The program's shown top-level objects named NAME."""
        app = self.application()
        if app is None:
            return []
        found = []
        for index in range(app.get_child_count()):
            child = app.get_child_at_index(index)
            if child is not None and child.get_name() == name and self.showing(child):
                found.append(child)
        return found

    def showing(self, accessible):
        return accessible.get_state_set().contains(self.Atspi.StateType.SHOWING)

    def focused(self, accessible):
        return accessible.get_state_set().contains(self.Atspi.StateType.FOCUSED)

    def descendants(self, accessible, role):
        found = []
        for index in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(index)
            if child is None:
                continue
            if child.get_role() == role:
                found.append(child)
            found.extend(self.descendants(child, role))
        return found

    def press(self, accessible):
        """Invokes the press action, as a screen reader's activate command does."""
        Action = self.Atspi.Action
        if "Action" not in accessible.get_interfaces():
            raise Failure(f"\"{accessible.get_name()}\" has no actions")
        with warnings.catch_warnings():
            # Its replacement, atspi_action_get_name, is not in the bindings.
            warnings.simplefilter("ignore", DeprecationWarning)
            names = [Action.get_action_name(accessible, index)
                     for index in range(Action.get_n_actions(accessible))]
        if "Press" not in names:
            raise Failure(f"\"{accessible.get_name()}\" has no press action, only {names}")
        if not Action.do_action(accessible, names.index("Press")):
            raise Failure(f"the press action of \"{accessible.get_name()}\" was refused")

    def text_of(self, accessible):
        Text = self.Atspi.Text
        if "Text" in accessible.get_interfaces():
            return Text.get_text(accessible, 0, Text.get_character_count(accessible))
        return accessible.get_name()


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(program):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    expected = Expected()
    workdir = tempfile.mkdtemp()
    processes = Processes()
    try:
        start_buses(processes, workdir)
        Atspi.init()
        program_log = open(os.path.join(workdir, "program.log"), "w")
        processes.program = subprocess.Popen([program], stdout=program_log, stderr=program_log)
        tree = Tree(Atspi, processes.program.pid)
        try:
            walk(tree, Atspi, expected)
        except Failure:
            program_log.flush()
            with open(os.path.join(workdir, "program.log")) as log:
                sys.stderr.write("--- program output\n" + log.read())
            raise
        close(processes.program, expected)
        processes.program = None
    finally:
        processes.stop()
        shutil.rmtree(workdir, ignore_errors=True)


def walk(tree, Atspi, expected):
    title = expected.window
    forms = wait_for(f"a shown window \"{title}\" in the accessibility tree", lambda: tree.windows(title))
    check(len(forms) == 1, f"{len(forms)} windows \"{title}\"")
    form = forms[0]
    role = form.get_role()
    check(role == Atspi.Role.FRAME,
          f"{title} is exposed as \"{form.get_role_name()}\", not as a window (frame)")
    print(f"window \"{form.get_name()}\": role {form.get_role_name()}")

    buttons = tree.descendants(form, Atspi.Role.PUSH_BUTTON)
    captions = [button.get_name() for button in buttons]
    check(captions == expected.captions, f"push buttons in {title}: {captions}, expected {expected.captions}")
    print(f"push buttons: {captions}")

    # The order Tab visits them, as the reader announces each on focus.
    wait_for(f"the window focused with {captions[0]}", lambda: tree.focused(buttons[0]))
    for step, key in enumerate(["Tab", "Tab", "Tab", "shift+Tab"], start=1):
        focus = buttons[[1, 2, 0, 2][step - 1]]
        press_key(key)
        wait_for(f"\"{focus.get_name()}\" focused after {key} number {step}",
                 lambda focus=focus: tree.focused(focus), seconds=10)
        print(f"{key}: focus on \"{focus.get_name()}\"")

    for index, button in enumerate(buttons):
        read_result(tree, Atspi, expected, button, index)


def read_result(tree, Atspi, expected, button, index):
    caption = button.get_name()
    tree.press(button)
    boxes = wait_for(f"{caption}: a shown \"{expected.results}\" box", lambda: tree.windows(expected.results))
    check(len(boxes) == 1, f"{caption}: {len(boxes)} Results boxes")
    box = boxes[0]
    check(box.get_role() in (Atspi.Role.DIALOG, Atspi.Role.ALERT),
          f"{caption}: the Results box is exposed as \"{box.get_role_name()}\"")
    labels = tree.descendants(box, Atspi.Role.LABEL)
    texts = [tree.text_of(label) for label in labels]
    reports = [text for text in texts if expected.report_matches(index, text)]
    check(len(reports) == 1, f"{caption}: no report among the Results box's labels: {texts!r}")
    report = reports[0]
    print(f"{caption}: Results box ({box.get_role_name()}) reads {report!r}")
    clipboard = read_clipboard()
    check(clipboard == report, f"{caption}: the clipboard holds {clipboard!r}, the box {report!r}")

    oks = [b for b in tree.descendants(box, Atspi.Role.PUSH_BUTTON) if b.get_name() == "OK"]
    check(len(oks) == 1, f"{caption}: the Results box has {len(oks)} OK buttons")
    tree.press(oks[0])
    wait_for(f"{caption}: the Results box closed by its OK button",
             lambda: not tree.windows(expected.results), seconds=10)


def close(program, expected):
    """Closes the window through the window system and waits for the program."""
    title = "^" + re.escape(expected.window) + "$"
    if on_wayland():
        subprocess.run(["swaymsg", f'[title="{title}"] kill'], check=True, capture_output=True)
    else:
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                                check=True, capture_output=True, text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "alt+F4"], check=True)
    try:
        status = program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        # A defect of Qt 6.4's Wayland plugin, told apart by the helper: see there.
        known_hang = on_wayland() and os.environ.get("WORDBENCH_STRICT_EXIT") != "1" and subprocess.run(
            [os.path.join(HERE, "qt-wayland-exit-hang.sh"),
             str(program.pid)], stdout=sys.stderr).returncode == 0
        if not known_hang:
            raise Failure("the program is still running 10 s after its window was closed")
        program.kill()
        program.wait()
        print("the program's exit hung in the teardown of Qt's Wayland connection (a Qt defect)")
        return
    check(status == 0, f"the program exited with status {status}")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    # A test runner that gives up sends TERM: the cleanup must still run.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        run(sys.argv[1])
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    except FileNotFoundError as missing:
        print(f"FAIL: {missing.filename} is not installed (scripts/install-deps.sh test installs it)",
              file=sys.stderr)
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
