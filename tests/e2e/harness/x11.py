"""A private X server (Xvfb) with a window manager (openbox), and the display
interface on it: windows found with xdotool and measured with xwininfo, keys
and clicks from xdotool, the clipboard through xclip, pictures with import."""

import os
import re
import select
import shlex
import subprocess
import time

from .display import Display
from .processes import run
from .waits import Failure, wait_for

_ERE_SPECIAL = re.compile(r"([][.^$*+?(){}|\\])")


def _ere(text):
    """TEXT as a POSIX extended regular expression that matches only itself."""
    return _ERE_SPECIAL.sub(r"\\\1", text)


class X11Display(Display):
    kind = "x11"

    def __init__(self, processes, screen="1280x800x24", cookie=False, max_clients=None):
        """With COOKIE, the server admits only clients with its cookie, which
        the display's env names (XAUTHORITY); MAX_CLIENTS limits how many it
        admits at once."""
        self.processes = processes
        workdir = processes.folder("x11")
        self.log_path = os.path.join(workdir, "xvfb.log")
        options = ["-maxclients", str(max_clients)] if max_clients else []
        self.cookie = os.path.join(workdir, "cookie") if cookie else None
        if cookie:
            options += ["-auth", self.cookie]
        read_end, write_end = os.pipe()
        with open(self.log_path, "w") as log:
            self.server = processes.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                                           "-nolisten", "tcp", *options], pass_fds=(write_end,), stdout=log,
                                          stderr=log)
        os.close(write_end)
        # Xvfb picks the first free display number and writes it to the pipe.
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or self.server.poll() is not None:
                os.close(read_end)
                raise Failure(f"Xvfb gave no display number within 20 s: {self._log()}")
            if select.select([read_end], [], [], remaining)[0]:
                chunk = os.read(read_end, 64)
                if not chunk:
                    os.close(read_end)
                    raise Failure(f"Xvfb ended without a display number: {self._log()}")
                number += chunk
        os.close(read_end)
        self.env = {"DISPLAY": ":" + number.decode().strip(), "WAYLAND_DISPLAY": None}
        if cookie:
            # The server reads its cookies when a client connects.
            run(["xauth", "-f", self.cookie, "add", self.env["DISPLAY"], ".", os.urandom(16).hex()],
                what="making the X server's cookie")
            self.env["XAUTHORITY"] = self.cookie
        self.wm_log_path = os.path.join(workdir, "openbox.log")
        self._wm_ready_path = os.path.join(workdir, "openbox-ready")
        self._wm_failures = []
        self._start_wm()
        wait_for("the window manager (openbox) to start", self._managed,
                 detail=lambda: "; ".join(self._wm_failures) or "openbox runs but has not finished starting")

    # openbox can fail to open a display the server has just reported ready,
    # on a loaded machine; it is started again then, saying so, within the
    # same deadline, at most this often.
    _WM_ATTEMPTS = 3

    # The display is ready only once openbox runs its startup command, which
    # it does once it listens for other programs' requests: a window mapped
    # before would wait unmapped in openbox's own queue (docs/testing.md).
    def _start_wm(self):
        if os.path.exists(self._wm_ready_path):
            os.remove(self._wm_ready_path)
        with open(self.wm_log_path, "w") as log:
            self.helper = self.processes.start(
                ["openbox", "--sm-disable", "--startup", f"touch {shlex.quote(self._wm_ready_path)}"],
                env=self.env, stdout=log, stderr=log)

    @staticmethod
    def _read(path):
        with open(path, errors="replace") as log:
            return log.read().strip() or "no output"

    def _log(self):
        return self._read(self.log_path)

    def _managed(self):
        if self.helper.poll() is not None:
            running = "runs" if self.server.poll() is None else f"ended with status {self.server.returncode}"
            self._wm_failures.append(f"openbox ended at start with status {self.helper.returncode}: "
                                     f"{self._read(self.wm_log_path)} (the X server {running}; it said: "
                                     f"{self._log()})")
            print(f"note: {self._wm_failures[-1]}")
            if self.server.poll() is not None or len(self._wm_failures) >= self._WM_ATTEMPTS:
                raise Failure("; ".join(self._wm_failures))
            self._start_wm()
            return False
        return os.path.exists(self._wm_ready_path)

    def _run(self, command, check=True, what=None, seconds=30):
        return run(command, env=self.env, check=check, what=what, seconds=seconds)

    # --- the primitives

    def windows(self, title):
        result = self._run(["xdotool", "search", "--onlyvisible", "--name", f"^{_ere(title)}$"], check=False)
        return [int(word) for word in result.stdout.split()]

    def geometry(self, window):
        info = self._run(["xwininfo", "-id", str(window)], what=f"measuring window {window}").stdout.decode()
        values = {}
        for key, pattern in (("x", r"Absolute upper-left X:\s*(-?\d+)"), ("y", r"Absolute upper-left Y:\s*(-?\d+)"),
                             ("width", r"^\s*Width:\s*(\d+)"), ("height", r"^\s*Height:\s*(\d+)")):
            match = re.search(pattern, info, re.MULTILINE)
            if match is None:
                raise Failure(f"xwininfo gave no {key} for window {window}: {info}")
            values[key] = int(match.group(1))
        return values["x"], values["y"], values["width"], values["height"]

    def frame(self, window):
        """(x0, y0, x1, y1), the screen rectangle of WINDOW with its decorations."""
        x, y, width, height = self.geometry(window)
        extents = self._run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], check=False).stdout.decode()
        match = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", extents)
        left, right, top, bottom = (int(value) for value in match.groups()) if match else (0, 0, 0, 0)
        return x - left, y - top, x + width + right, y + height + bottom

    def focused(self):
        # The window the keys go to, which the X server holds, not the one the
        # window manager has made active: a program that takes the focus
        # itself (Wine's windows, told so by WM_TAKE_FOCUS) is made active at
        # once, but has the keys only once it has read the message, which a
        # loaded machine can delay; keys typed in between are lost.
        result = self._run(["xdotool", "getwindowfocus"], check=False)
        return int(result.stdout) if result.returncode == 0 and result.stdout.strip().isdigit() else None

    def request_focus(self, window):
        self._run(["xdotool", "windowactivate", str(window)], what=f"activating window {window}")

    def press(self, *keys):
        # Without xdotool's pause between keys (12 ms, much longer when a
        # loaded machine keeps xdotool waiting), as wtype types them on
        # Wayland: keys typed ahead reach the program while it is busy.
        self._run(["xdotool", "key", "--clearmodifiers", "--delay", "0", *keys], what=f"pressing {' '.join(keys)}")

    def send_keys(self, window, *keys, check=True):
        """KEYS sent to WINDOW as automation tools send them (xdotool key
        --window): each press and release on its own, the release failing
        when the press closed WINDOW."""
        self._run(["xdotool", "key", "--window", str(window), *keys], check=check,
                  what=f"sending {' '.join(keys)} to window {window}")

    def click_at(self, x, y):
        # xdotool's --sync waits for the pointer to move, which it never does
        # when it is there already: a second click at one place would wait
        # some 15 s, while the program has nothing to do.
        where = self._run(["xdotool", "getmouselocation", "--shell"],
                          what="asking where the pointer is").stdout.decode()
        move = [] if f"X={x}\nY={y}\n" in where else ["mousemove", "--sync", str(x), str(y)]
        self._run(["xdotool", *move, "click", "1"], what=f"clicking at {x},{y}")

    def resize(self, window, width, height):
        self._run(["xdotool", "windowsize", "--sync", str(window), str(width), str(height)],
                  what=f"resizing window {window}")

    def clipboard_put(self, text):
        # xclip serves the clipboard from a process of its own, in the group
        # of the one started here, until another program takes it.
        holder = self.processes.start(["xclip", "-selection", "clipboard", "-i"], env=self.env,
                                      stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        holder.communicate(text.encode())

    def clipboard_bytes(self):
        result = self._run(["xclip", "-o", "-selection", "clipboard"], check=False)
        return result.stdout if result.returncode == 0 else None

    def has_icon(self, window, size=None):
        """Whether WINDOW shows an icon (of SIZE, e.g. "16 x 16")."""
        icon = self._run(["xprop", "-id", str(window), "_NET_WM_ICON"], check=False).stdout.decode()
        return f"Icon ({size or ''}" in icon

    def focused_picture(self):
        window = self.focused()
        if window is None:
            return None
        return self._run(["import", "-window", str(window), "png:-"], check=False).stdout

    def screenshot(self, path):
        window = self.focused()
        if window is not None:
            self.await_painted(f"window {window}")
        self._run(["import", "-window", "root", path], what=f"taking a screenshot to {path}")

    def describe(self):
        def named(*options):
            found = self._run(["xdotool", "search", *options, "--name", "."], check=False).stdout.decode().split()
            return {window: self._run(["xdotool", "getwindowname", window], check=False).stdout.decode().strip()
                    for window in found}

        shown = named("--onlyvisible")
        hidden = {window: name for window, name in named().items() if window not in shown}

        def listed(windows):
            return ", ".join(f'{window} "{name}"' for window, name in windows.items()) or "none"

        manager = ("openbox runs" if self.helper.poll() is None
                   else f"openbox ended with status {self.helper.returncode}: {self._read(self.wm_log_path)}")
        return f"shown windows: {listed(shown)}; named but not shown: {listed(hidden)}; {manager}"
