"""The Windows program under Wine on an X display, and the view of it from
inside Wine: the helpers of tests/win32, which lie next to the program, read
its windows (winprobe), the Windows clipboard (clipread, clipholder), play
Windows towards it (dpichange) or post it a message (winpost)."""

import os
import re
import subprocess

from .processes import run
from .programs import Program
from .waits import Failure, wait_for

# Window messages a test may post, by name.
MESSAGES = {"BM_CLICK": 0x00F5}


def _text(output):
    """A Windows program's output as text, without its CRs."""
    return output.decode(errors="replace").replace("\r", "")


def unescape(text):
    """The helpers' escapes (\\r, \\n, \\\\, \\uXXXX) turned back into the
    characters they stand for."""
    return re.sub(r"\\(r|n|\\|u[0-9A-Fa-f]{4})",
                  lambda match: {"r": "\r", "n": "\n", "\\": "\\"}.get(match.group(1))
                  or chr(int(match.group(1)[1:], 16)), text)


class Child:
    def __init__(self, line):
        fields = line.split(" ", 8)
        self.id = int(fields[1])
        self.rect = tuple(int(value) for value in fields[2:6])
        self.style = int(fields[6], 16)
        self.window_class = fields[7]
        self.text = unescape(fields[8]) if len(fields) > 8 else ""


class Probe:
    """What winprobe says of a top-level window and its children."""

    def __init__(self, output):
        self.output = output
        self.values = {}
        self.children = {}
        for line in output.splitlines():
            key, _, rest = line.partition(" ")
            if key == "child":
                child = Child(line)
                self.children[child.id] = child
            else:
                self.values[key] = rest

    def numbers(self, key):
        if key not in self.values:
            raise Failure(f"winprobe said nothing of the window's {key}:\n{self.output}")
        return tuple(int(value) for value in self.values[key].split())

    @property
    def window(self):
        return self.numbers("window")

    @property
    def client(self):
        return self.numbers("client")

    @property
    def dpi(self):
        return self.numbers("dpi")[0]

    @property
    def enabled(self):
        return self.numbers("enabled")[0] == 1

    @property
    def focus(self):
        return self.numbers("focus")[0]

    @property
    def foreground(self):
        return self.numbers("foreground")[0] == 1

    @property
    def static_text(self):
        """The text of a message box: its static control's."""
        return next((child.text for child in self.children.values()
                     if child.id == 65535 and child.window_class == "Static"), None)


class Wine:
    """A Wine prefix PREFIX run with WINE_RUN (cmake/wine-run.sh), the
    programs in BIN_DIR and the helpers of tests/win32 in HELPERS_DIR, on
    DISPLAY. Each user of it has a Wine server of its own, since the
    clipboard and the desktop live there: stop() ends it."""

    def __init__(self, processes, display, wine_run, prefix, bin_dir, dpi=96, helpers_dir=None):
        self.processes = processes
        self.display = display
        self.wine_run = wine_run
        self.prefix = prefix
        self.bin_dir = bin_dir
        self.helpers_dir = helpers_dir
        self.dpi = dpi
        self.env = dict(display.env, WINEPREFIX=prefix)

    def path(self, program):
        """Where the Windows program PROGRAM is: BIN_DIR, or HELPERS_DIR for
        a helper."""
        if os.path.isfile(os.path.join(self.bin_dir, program)):
            return os.path.join(self.bin_dir, program)
        if self.helpers_dir is None:
            raise Failure(f"no {program} in {self.bin_dir}, and no folder of helpers (--helpers-dir) given")
        return os.path.join(self.helpers_dir, program)

    def has(self, program):
        """Whether PROGRAM is in BIN_DIR or HELPERS_DIR."""
        return any(folder is not None and os.path.isfile(os.path.join(folder, program))
                   for folder in (self.bin_dir, self.helpers_dir))

    def command(self, path, *arguments):
        """The command that runs the Windows program at PATH in the prefix."""
        return [self.wine_run, self.prefix, path, *arguments]

    def ran(self, program, *arguments, seconds=60, check=True, what=None):
        """A Windows program of BIN_DIR or HELPERS_DIR (or one of Wine's, such
        as reg), run to its end: its CompletedProcess."""
        path = self.path(program) if program.endswith(".exe") else program
        # A helper that fails says why, with Wine's own errors, even when it
        # never got to say anything itself.
        return run(self.command(path, *arguments), env=dict(self.env, WORDBENCH_WINE_REPORT="1"),
                   seconds=seconds, check=check, what=what or program)

    def run(self, program, *arguments, seconds=60, check=True, what=None):
        """As ran; the program's output without the CRs."""
        return _text(self.ran(program, *arguments, seconds=seconds, check=check, what=what).stdout)

    def stop(self):
        run(["wineserver", "-k"], env=self.env, seconds=30, check=False)

    def set_dpi(self):
        """Makes the DPI the prefix's screen resolution, once per prefix.
        Every Wine process reads it at start, so the Wine server is let go
        down before the first program starts with it."""
        marker = os.path.join(self.prefix, f".dpi-{self.dpi}")
        if os.path.exists(marker):
            return
        set_before = [name for name in os.listdir(self.prefix) if name.startswith(".dpi-")] \
            if os.path.isdir(self.prefix) else []
        if self.dpi == 96 and not set_before:
            return  # a new prefix's own
        for key in (r"HKCU\Control Panel\Desktop", r"HKCC\Software\Fonts"):
            self.run("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(self.dpi), "/f",
                     what=f"setting the DPI to {self.dpi}")
        run(["wineserver", "-w"], env=self.env, seconds=60, check=False)
        for name in os.listdir(self.prefix):
            if name.startswith(".dpi-"):
                os.remove(os.path.join(self.prefix, name))
        open(marker, "w").close()

    def program(self):
        self.set_dpi()
        return Program(self.processes, self.display,
                       self.command(os.path.join(self.bin_dir, "wordbench.exe")),
                       "wordbench.exe under Wine", env={"WINEPREFIX": self.prefix})

    def probe(self, title):
        return Probe(self.run("winprobe.exe", title, what=f'winprobe on "{title}"'))

    def clipboard_put(self, text):
        self.run("clipholder.exe", "0", text, what="putting a text on the Windows clipboard")

    def clipboard_text(self):
        """The Windows clipboard's text exactly as the program put it there,
        or None when it holds none."""
        read = self.ran("clipread.exe", check=False)
        if read.returncode == 0:
            return unescape(_text(read.stdout).rstrip("\n"))
        said = read.stderr.decode(errors="replace")
        if read.returncode == 1 and "no text on the clipboard" in said:
            return None
        # Not the clipboard's answer: the reader could not say.
        raise Failure(f"clipread exited with {read.returncode}: {said.strip()}")

    def hold_clipboard(self, milliseconds, text):
        """Another program puts TEXT on the clipboard and keeps it open for
        MILLISECONDS; returns that program once it holds it."""
        log_path = os.path.join(self.processes.folder("clipholder"), "holder.out")
        with open(log_path, "w") as log:
            holder = self.processes.start(self.command(self.path("clipholder.exe"), str(milliseconds), text),
                                          env=self.env, stdout=log, stderr=subprocess.STDOUT)

        def held():
            with open(log_path, errors="replace") as log:
                said = log.read()
            if "held" in said:
                return True
            if holder.poll() is not None:
                raise Failure(f"clipholder ended without holding the clipboard: {said}")
            return False

        wait_for("clipholder to hold the clipboard", held, 30)
        return holder

    def dpi_change(self, title, dpi, rect):
        """Sends the window WM_DPICHANGED to DPI with the suggested window
        rectangle RECT (left, top, right, bottom); what dpichange says."""
        return self.run("dpichange.exe", title, str(dpi), *(str(value) for value in rect),
                        what="dpichange sending WM_DPICHANGED")

    def post(self, title, control_id, message, wparam=0, lparam=0):
        """Posts MESSAGE (a name of MESSAGES or a number) to the control
        CONTROL_ID of the window TITLE, from another Windows process, and
        returns at once, as a program that does not wait for an answer."""
        number = MESSAGES.get(message, message)
        self.run("winpost.exe", title, str(control_id), str(number), str(wparam), str(lparam),
                 what=f"posting {message} to control {control_id} of \"{title}\"")


class WineView:
    """The program as seen from inside Wine, for the scenarios."""

    def __init__(self, wine, expected):
        self.wine = wine
        self.expected = expected
        # An installed program's desk has no helpers to ask.
        self.can_look_inside = wine.has("winprobe.exe")

    def attach(self, program):
        """Once Windows sends the keys to the window. The helpers find it by
        its title."""
        # The X focus on the window says only where the X server sends the
        # keys; Wine hands them on to the window Windows holds to be the
        # foreground one, which is checked here too, as a person sees the
        # window active before typing.
        if not self.can_look_inside:
            return
        wait_for(f'"{self.expected.title}" to be the foreground window inside Wine',
                 lambda: self.wine.probe(self.expected.title).foreground, 10, self.describe)

    def describe(self):
        if not self.can_look_inside:
            return "no helpers to look inside Wine"
        probe = self.wine.probe(self.expected.title)
        return (f'inside Wine "{self.expected.title}" is {"" if probe.foreground else "not "}the foreground window, '
                f'{"takes" if probe.enabled else "takes no"} input and has the focus on control {probe.focus}')

    def focused_button(self):
        focus = self.wine.probe(self.expected.title).focus
        return next((button.index for button in self.expected.buttons if button.control_id == focus), focus)

    def box_text(self, title):
        return self.wine.probe(title).static_text

    def takes_input(self):
        return self.wine.probe(self.expected.title).enabled
