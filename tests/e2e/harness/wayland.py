"""A private Wayland compositor (sway, headless, one 1280x800 output) with a
keyboard on its seat, and the display interface on it: what the compositor
knows of a window read from its tree (swaymsg), keys typed with wtype, the
screen taken with grim, the clipboard through wl-clipboard."""

import json
import os
import subprocess

from .display import Display
from .processes import run
from .waits import Failure, wait_for

# Windows keep the size they ask for, as on a floating desktop, rather than
# being tiled over the whole screen; Alt+F4 closes the focused window, as on
# the desktops most people use.
CONFIG = """\
output HEADLESS-1 resolution 1280x800 position 0 0
for_window [app_id=".*"] floating enable
bindsym Mod1+F4 kill
# Only native Wayland clients: nothing falls back to X11 unnoticed.
xwayland disable
"""


def _nodes(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from _nodes(child)


class WaylandDisplay(Display):
    kind = "wayland"

    def __init__(self, processes):
        self.processes = processes
        workdir = processes.folder("wayland")
        os.chmod(workdir, 0o700)
        runtime = os.path.join(workdir, "runtime")
        os.mkdir(runtime, 0o700)
        config = os.path.join(workdir, "config")
        with open(config, "w") as file:
            file.write(CONFIG)
        self.log_path = os.path.join(workdir, "sway.log")
        # sway refuses to run as root; in a user namespace of its own it runs
        # as an ordinary user, and what it creates still belongs to us outside.
        # unshare without --fork execs, so that the process is the compositor.
        as_user = ["unshare", "--user", "--map-user=1000", "--map-group=1000"] if os.getuid() == 0 else []
        self.env = {"XDG_RUNTIME_DIR": runtime, "DISPLAY": None, "WAYLAND_DISPLAY": None, "SWAYSOCK": None}
        with open(self.log_path, "w") as log:
            self.server = processes.start(as_user + ["sway", "-c", config], stdout=log, stderr=log,
                                          env=dict(self.env, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                                                   WLR_LIBINPUT_NO_DEVICES="1"))

        def sockets(prefix):
            return sorted(name for name in os.listdir(runtime) if name.startswith(prefix))

        def answers():
            if self.server.poll() is not None:
                raise Failure(f"sway ended at start with status {self.server.returncode}: {self._log()}")
            ipc = sockets("sway-ipc.")
            if not ipc:
                return False
            self.env["SWAYSOCK"] = os.path.join(runtime, ipc[0])
            return self._run(["swaymsg", "-t", "get_version"], check=False).returncode == 0

        wait_for("sway to answer on its IPC socket", answers, detail=self._log)
        wayland = [name for name in sockets("wayland-") if not name.endswith(".lock")]
        if not wayland:
            raise Failure(f"sway answers but has no Wayland socket: {self._log()}")
        self.env["WAYLAND_DISPLAY"] = wayland[0]
        # The seat's keyboard: a virtual keyboard that stays for the whole
        # run, as a person's does. Keys are then typed with short wtype calls,
        # each a keyboard of its own. Without this one, each of them would be
        # the seat's first keyboard: a program learns of it only after the
        # compositor has taken the first press, gets that key as already held
        # when the keyboard enters its window, and sees its release alone,
        # which presses nothing.
        self.helper = processes.start(["wtype", "-s", "1800000"], env=self.env)

        def keyboard():
            if self.helper.poll() is not None:
                raise Failure("the seat's virtual keyboard (wtype) ended at start")
            inputs = json.loads(self._run(["swaymsg", "-t", "get_inputs", "--raw"]).stdout)
            return any(device.get("type") == "keyboard" for device in inputs)

        wait_for("a keyboard on the seat", keyboard)

    def _log(self):
        with open(self.log_path, errors="replace") as log:
            return "sway said: " + (log.read()[-3000:].strip() or "nothing")

    def _run(self, command, check=True, what=None, seconds=30, **options):
        return run(command, env=self.env, check=check, what=what, seconds=seconds, **options)

    def tree(self):
        return json.loads(self._run(["swaymsg", "-t", "get_tree", "--raw"], what="reading sway's tree").stdout)

    def record(self, window):
        """The compositor's record of WINDOW, or None once it is gone."""
        return next((node for node in _nodes(self.tree()) if node.get("id") == window), None)

    def _record_of(self, window):
        record = self.record(window)
        if record is None:
            raise Failure(f"window {window} is gone; {self.describe()}")
        return record

    # --- the primitives

    def windows(self, title):
        return [node["id"] for node in _nodes(self.tree())
                if node.get("type") in ("con", "floating_con") and node.get("name") == title
                and node.get("visible")]

    def windows_anywhere(self, title):
        """The windows titled TITLE, also those on a workspace out of sight."""
        return [node["id"] for node in _nodes(self.tree())
                if node.get("type") in ("con", "floating_con") and node.get("name") == title]

    def show_workspace(self, name):
        """Brings workspace NAME into sight, and the focus onto it: the
        windows of the others are out of sight and lose the focus."""
        self._run(["swaymsg", "workspace", name], what=f"showing workspace {name}")

    def geometry(self, window):
        # The container's place, the window inside it.
        record = self._record_of(window)
        rect, inner = record["rect"], record["window_rect"]
        return rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"]

    def focused(self):
        return next((node["id"] for node in _nodes(self.tree()) if node.get("focused")), None)

    def request_focus(self, window):
        self._run(["swaymsg", f"[con_id={window}] focus"], what=f"focusing window {window}")

    def press(self, *keys):
        """Each KEY is an xkb key name, or MODIFIER+NAME with MODIFIER shift,
        ctrl or alt held; typed one after the other."""
        arguments = []
        for key in keys:
            modifier, _, name = key.rpartition("+")
            arguments += ["-M", modifier, "-k", name, "-m", modifier] if modifier else ["-k", key]
        self._run(["wtype", *arguments], what=f"typing {' '.join(keys)}")

    def clipboard_put(self, text):
        # wl-copy holds the text from a process of its own until another
        # program takes the clipboard or the next text is put there.
        previous = getattr(self, "_clipboard_holder", None)
        if previous is not None:
            self.processes.stop(previous)
        self._clipboard_holder = self.processes.start(["wl-copy", "--foreground", text], env=self.env,
                                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def clipboard_bytes(self):
        result = self._run(["wl-paste", "--no-newline"], check=False)
        return result.stdout if result.returncode == 0 else None

    def is_native(self, window):
        """A Wayland window of its own (xdg_shell), not one drawn through X."""
        return self._record_of(window).get("shell") == "xdg_shell"

    def app_id(self, window):
        """The name by which the desktop finds the window's entry and icon."""
        return self._record_of(window).get("app_id")

    def _focused_area(self):
        record = next((node for node in _nodes(self.tree()) if node.get("focused")), None)
        if record is None:
            return None
        rect, inner = record["rect"], record["window_rect"]
        return f"{rect['x'] + inner['x']},{rect['y'] + inner['y']} {inner['width']}x{inner['height']}"

    def focused_picture(self):
        area = self._focused_area()
        if area is None:
            return None
        return self._run(["grim", "-g", area, "-"], check=False).stdout

    def screenshot(self, path):
        self.await_painted()
        self._run(["grim", path], what=f"taking a screenshot to {path}")

    def describe(self):
        shown = [f"{node['id']} \"{node.get('name')}\"{' (focused)' if node.get('focused') else ''}"
                 for node in _nodes(self.tree())
                 if node.get("type") in ("con", "floating_con") and node.get("visible")]
        return "shown windows: " + (", ".join(shown) or "none")
