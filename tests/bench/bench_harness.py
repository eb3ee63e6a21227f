"""wordbench-bench run as a person runs it from a shell, or as a script reads
its output: the command line as typed, stdout and stderr apart, and stderr on
a terminal where a test needs one; and what the tests of it share."""

import os
import pty
import re
import select
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass

from harness.expected import EXPECTED
from harness.processes import Processes, run
from harness.waits import Failure, wait_for

# A run as short as the library allows while every loop still runs: what is
# checked is the form of the output, never its figures.
SHORT = ("--benchmark_min_time=0.01",)

# The exit statuses, as the manual page names them.
BAD_COMMAND_LINE = 2
NOTHING_MATCHED = 3
WRITE_FAILED = 4


@dataclass
class Ran:
    status: int
    out: str
    err: str

    def said(self):
        return f"exit status {self.status}\n--- stdout\n{self.out}\n--- stderr\n{self.err}"


def _text(data):
    # The Windows program ends its lines in CR LF.
    return data.decode(errors="replace").replace("\r\n", "\n")


def _as_drawn(text):
    """What Wine's console draws on a terminal, as the characters it puts
    there: it hides and shows the cursor around each character, and draws a
    blank at the end of a line by erasing the rest and stepping over it."""
    text = re.sub(r"\x1b\[\?25[lh]", "", text)
    text = text.replace("\x1b[K\x1b[1C", " ")
    return re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", text)


@dataclass
class Shown:
    """A run in a terminal window: its status and stdout, the window's rows
    once it has ended (its scrollback too), and everything the terminal was
    sent, as it drew it."""
    status: int
    out: str
    rows: list
    sent: str

    def said(self):
        screen = "\n".join(self.rows)
        return f"exit status {self.status}\n--- the window\n{screen}\n--- sent to it\n{self.sent!r}"


# How a shell hands the program a standard output that takes no writes.
STDOUTS = {
    "full": 'exec "$@" >/dev/full',  # a disk that is full
    "closed": 'exec "$@" >&-',       # none at all
}


@dataclass(frozen=True)
class Comparison:
    """One of the window's buttons as the companion names it."""
    caption: str
    id: str           # the caption's words capitalised, the spaces left out
    labels: tuple     # the window's labels without their ": "
    routines: tuple


COMPARISONS = tuple(
    Comparison(button.caption, "".join(word[0].upper() + word[1:] for word in button.caption.split()),
               tuple(label.removesuffix(": ") for label in button.labels), button.routines)
    for button in EXPECTED.buttons)

# The loops of a whole run: a comparison has three, its empty loop and one for
# each routine.
LOOPS = 3 * len(COMPARISONS)

# One loop, twice: a run that writes all its output and ends at once.
ONE_LOOP = (*SHORT, "--benchmark_repetitions=2", f"--benchmark_filter={COMPARISONS[0].id}/EmptyLoop")


def said_alone(ran, start="wordbench-bench: "):
    """The one line on stderr that says what went wrong, in the program's own
    words; the library's description of the machine may come before it."""
    lines = [line for line in ran.err.splitlines() if line.startswith(start)]
    assert len(lines) == 1, f"not one line starting {start!r}:\n{ran.said()}"
    return lines[0]


def host_path(companion, path):
    """PATH as the program under test names it: under Wine, on the drive
    that holds the whole file system."""
    return "Z:" + str(path).replace("/", "\\") if companion.windows else str(path)


def leftovers(folder):
    """The temporary files left beside the files written into FOLDER."""
    return [p.name for p in folder.iterdir() if p.name.endswith(".part")]


class Companion:
    """wordbench-bench at PROGRAM, run under Wine through WINE_RUN in PREFIX
    when those are given; what a test expects of this build besides."""

    def __init__(self, program, wine_run=None, prefix=None, compiler="", strip=None, version=None):
        self.windows = wine_run is not None
        self.command = [wine_run, prefix, program] if self.windows else [program]
        self.program = program
        self.compiler = compiler
        self.strip = strip
        self.version = version

    def run(self, *args, env=None, seconds=120, command=None):
        """The program with ARGS, its output and status once it has ended."""
        result = run((command or self.command) + list(args), env=env, seconds=seconds, check=False)
        return Ran(result.returncode, _text(result.stdout), _text(result.stderr))

    def writing_into(self, stdout, *args, seconds=120):
        """The program with ARGS and a standard output that cannot be written,
        one of STDOUTS, as a shell gives it."""
        return self.run(*args, seconds=seconds, command=["sh", "-c", STDOUTS[stdout], "sh", *self.command])

    def in_window(self, columns, *args, seconds=120):
        """The program with ARGS in a terminal window COLUMNS wide (tmux, on a
        server of its own), its stderr there and its stdout in a file, as a
        person runs it; what the window shows once it has ended."""
        with tempfile.TemporaryDirectory() as folder:
            socket, go, out = (os.path.join(folder, name) for name in ("tmux", "go", "out"))
            sent = os.path.join(folder, "sent")
            os.mkfifo(go)
            tmux = ["tmux", "-S", socket, "-f", os.devnull]
            # The program waits until everything the terminal is sent is
            # recorded; the window stays open after it, until told.
            script = 'read _ < "$0"; out=$1; shift; "$@" > "$out"; echo "ended with $?"; read _ < "$0"'
            run(tmux + ["new-session", "-d", "-x", str(columns), "-y", "50", "sh", "-c", script, go, out,
                        *self.command, *args], what="tmux")
            try:
                run(tmux + ["pipe-pane", "-o", f"cat >> '{sent}'"], what="tmux")
                with open(go, "w") as fifo:
                    fifo.write("go\n")

                def screen():
                    return run(tmux + ["capture-pane", "-p", "-S", "-"], what="tmux").stdout.decode(errors="replace")

                ended = wait_for(f"{' '.join(self.command + list(args))} to end in the window",
                                 lambda: re.search(r"^ended with (\d+)$", screen(), re.MULTILINE), seconds=seconds,
                                 detail=lambda: "it shows:\n" + screen())
                rows = screen().splitlines()
                with open(go, "w") as fifo:
                    fifo.write("end\n")
            finally:
                subprocess.run(tmux + ["kill-server"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(out, "rb") as written:
                stdout = _text(written.read())
            with open(sent, "rb") as received:
                drawn = received.read().decode(errors="replace")
        return Shown(int(ended[1]), stdout, rows, _as_drawn(drawn) if self.windows else drawn)

    def on_terminal(self, *args, seconds=120, interrupt=None):
        """The program with ARGS and its stderr on a terminal, as in a shell;
        stdout goes to a file. stderr comes back as the terminal got it, with
        every carriage return. With INTERRUPT, a pattern, the program is sent
        SIGINT (as by Ctrl-C) once stderr has shown it."""
        master, slave = pty.openpty()
        chunks = []
        try:
            with Processes() as owned, tempfile.TemporaryFile() as out:
                process = owned.start(self.command + list(args), stdout=out, stderr=slave)
                os.close(slave)
                slave = None
                deadline = time.monotonic() + seconds
                while True:
                    if time.monotonic() > deadline:
                        raise Failure(f"{' '.join(self.command + list(args))} did not end within {seconds} s")
                    ready, _, _ = select.select([master], [], [], 0.1)
                    if ready:
                        try:
                            data = os.read(master, 65536)
                        except OSError:  # every end of the terminal is closed
                            data = b""
                        if not data:
                            break
                        chunks.append(data)
                        if interrupt and re.search(interrupt, b"".join(chunks).decode(errors="replace")):
                            process.send_signal(signal.SIGINT)
                            interrupt = None
                    elif process.poll() is not None:
                        # Ended, and nothing more is on its way: a Wine server
                        # left behind may hold the terminal open. What it
                        # wrote just before it ended, after the look above,
                        # is read first.
                        if not select.select([master], [], [], 0)[0]:
                            break
                status = process.wait(timeout=seconds)
                out.seek(0)
                stdout = out.read()
        finally:
            os.close(master)
            if slave is not None:
                os.close(slave)
        err = b"".join(chunks).decode(errors="replace")
        if self.windows:
            err = _as_drawn(err)
        return Ran(status, _text(stdout), err)
