"""The program as a screen reader sees it: a private D-Bus session bus, the
accessibility bus launched on it and the screen reader switched on, as a
desktop does when its reader starts; then the program's accessibility tree,
read through Debian's AT-SPI bindings (python3-gi, gir1.2-atspi-2.0)."""

import os
import subprocess
import warnings

from .waits import Failure, wait_for

LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]


class ScreenReader:
    def __init__(self, processes):
        workdir = processes.folder("atspi")
        log = open(os.path.join(workdir, "buses.log"), "w")
        bus = processes.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE, stderr=log, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise Failure("dbus-daemon gave no address")
        # The bindings talk to the bus from this process; the program is
        # given the same. The launcher keeps the screen reader switch in
        # GSettings: in memory, so that the user's own settings are left alone.
        self.env = {"DBUS_SESSION_BUS_ADDRESS": address, "GSETTINGS_BACKEND": "memory"}
        os.environ.update(self.env)
        launcher = next((path for path in LAUNCHERS if os.access(path, os.X_OK)), None)
        if launcher is None:
            raise Failure("at-spi-bus-launcher is not installed (at-spi2-core)")
        # Its socket goes into the runtime folder, otherwise into the home folder.
        runtime = os.path.join(workdir, "runtime")
        os.mkdir(runtime, 0o700)
        processes.start([launcher, "--launch-immediately"], stdout=log, stderr=log,
                        env={"XDG_RUNTIME_DIR": runtime})

        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, Gio, GLib
        self.Atspi = Atspi
        session = Gio.bus_get_sync(Gio.BusType.SESSION)

        def bus_address():
            try:
                reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                          None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NO_AUTO_START, 1000)
                return reply.unpack()[0]
            except GLib.Error:
                return None

        wait_for("the accessibility bus", bus_address)
        # What a desktop does when the user turns the screen reader on.
        session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                          GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled",
                                                 GLib.Variant("b", True))),
                          None, Gio.DBusCallFlags.NONE, 5000)
        Atspi.init()

    def tree(self, program):
        return Tree(self.Atspi, program)


class Tree:
    """The program's side of the accessibility tree."""

    def __init__(self, Atspi, program):
        self.Atspi = Atspi
        self.program = program

    def application(self):
        desktop = self.Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            try:
                if app is not None and app.get_process_id() == self.program.process.pid:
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
            if child is not None and child.get_name() == name and self.has(child, "SHOWING"):
                found.append(child)
        return found

    def await_window(self, name, seconds=20):
        return wait_for(f'a shown "{name}" in the accessibility tree', lambda: self.windows(name), seconds)

    def has(self, accessible, state):
        return accessible.get_state_set().contains(getattr(self.Atspi.StateType, state))

    def descendants(self, accessible, role):
        found = []
        for index in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(index)
            if child is None:
                continue
            if child.get_role() == getattr(self.Atspi.Role, role):
                found.append(child)
            found.extend(self.descendants(child, role))
        return found

    def buttons(self, window):
        return self.descendants(window, "PUSH_BUTTON")

    def button(self, window, name):
        """The one push button NAME of WINDOW."""
        found = [button for button in self.buttons(window) if button.get_name() == name]
        assert len(found) == 1, f'{len(found)} push buttons "{name}" in "{window.get_name()}"'
        return found[0]

    def press(self, accessible):
        """Invokes the press action, as a screen reader's activate command
        does, and returns without waiting for what it starts."""
        Action = self.Atspi.Action
        assert "Action" in accessible.get_interfaces(), f"\"{accessible.get_name()}\" has no actions"
        with warnings.catch_warnings():
            # Its replacement, atspi_action_get_name, is not in the bindings.
            warnings.simplefilter("ignore", DeprecationWarning)
            names = [Action.get_action_name(accessible, index) for index in range(Action.get_n_actions(accessible))]
        assert "Press" in names, f"\"{accessible.get_name()}\" has no press action, only {names}"
        pressed = Action.do_action(accessible, names.index("Press"))
        assert pressed, f"the press action of \"{accessible.get_name()}\" was refused"

    def text_of(self, accessible):
        Text = self.Atspi.Text
        if "Text" in accessible.get_interfaces():
            return Text.get_text(accessible, 0, Text.get_character_count(accessible))
        return accessible.get_name()

    def labels(self, window):
        return [self.text_of(label) for label in self.descendants(window, "LABEL")]


class ReaderView:
    """The program as seen through the accessibility tree, for the scenarios."""

    def __init__(self, reader, expected):
        self.reader = reader
        self.expected = expected
        self.tree = None

    def attach(self, program):
        self.tree = self.reader.tree(program)

    def _form(self):
        forms = self.tree.windows(self.expected.title)
        assert len(forms) == 1, f'{len(forms)} windows "{self.expected.title}" in the accessibility tree'
        return forms[0]

    def focused_button(self):
        buttons = self.tree.buttons(self._form())
        return next((index for index, button in enumerate(buttons) if self.tree.has(button, "FOCUSED")), None)

    def box_text(self, title):
        boxes = self.tree.windows(title)
        if len(boxes) != 1:
            return None
        labels = [text for text in self.tree.labels(boxes[0]) if text]
        return next((text for text in labels if text.startswith(self.expected.overhead_label)), "\n".join(labels))

    def takes_input(self):
        return None  # the tree does not tell

    def describe(self):
        return f"in the accessibility tree the focus is on button {self.focused_button()}"
