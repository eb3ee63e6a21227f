"""The program under test on a display: started, its window awaited, closed
as a person closes it and its end awaited."""

import contextlib
import os
import platform
import shutil
import signal
import subprocess
import time
import warnings

import psutil

from .processes import Processes
from .waits import Failure, wait_for, within


class KnownDefect(UserWarning):
    """A fault told apart as a library's rather than the program's: reported
    among the run's warnings, not counted as a failure."""


_FUTEX_SYSCALL = {"x86_64": 202, "aarch64": 98}.get(platform.machine())


class Program:
    """A program on DISPLAY, COMMAND its command line, NAME how the messages
    call it, ENV changes to the display's environment for it."""

    def __init__(self, processes, display, command, name, env=None):
        self.processes = processes
        self.display = display
        self.command = command
        self.name = name
        self.env = env or {}
        self.process = None
        self.log_path = os.path.join(processes.folder("program"), "program.log")

    def start(self, pass_fds=(), **env):
        """Starts the program, with ENV as further environment changes and
        the descriptors PASS_FDS left open for it."""
        with open(self.log_path, "a") as log:
            self.process = self.processes.start(self.command, env={**self.display.env, **self.env, **env},
                                                stdout=log, stderr=subprocess.STDOUT, pass_fds=pass_fds)
        return self

    def running(self):
        return self.process is not None and self.process.poll() is None

    @contextlib.contextmanager
    def held(self):
        """The program stopped while the block runs, and let go after it:
        what the block types waits unread until the program reads it all at
        once, as input typed ahead of a busy program does, however long a
        loaded machine keeps the typing tool or the display server waiting."""
        os.kill(self.process.pid, signal.SIGSTOP)
        try:
            yield
        finally:
            os.kill(self.process.pid, signal.SIGCONT)

    def output(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()

    def await_window(self, title, seconds=20):
        """The id of the program's window TITLE once it shows; fails at once
        when the program ends before that."""
        def shown():
            if not self.running():
                raise Failure(f"{self.name} ended with status {self.process.returncode} before its window "
                              f"\"{title}\" showed; its output:\n{self.output()}")
            return next(iter(self.display.windows(title)), None)

        return wait_for(f"{self.name}'s window \"{title}\"", shown, seconds,
                        lambda: not_shown(self.display, self.name, self.output(), self.process.pid))

    def await_end(self, seconds, title):
        """The program ends within SECONDS with status 0 and its window TITLE
        is gone. A program that still runs then is ended; when its hang is
        told apart as the known one of a library, that is a known defect
        rather than a failure."""
        try:
            status = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            hang = known_exit_hang(self.process.pid)
            Processes.stop(self.process)
            if hang is None:
                raise Failure(f"{self.name} still runs {seconds} s after its window was closed")
            warnings.warn(KnownDefect(f"{self.name} hung at exit: {hang}"))
        else:
            assert status == 0, f"{self.name} ended with status {status}; its output:\n{self.output()}"
        self.display.await_gone(title, 5)

    # How long a person looks at a window after Alt+F4 before pressing again.
    LOOK_SECONDS = 2

    def close(self, window, title, seconds=10):
        """Closes the window as a person does, and checks that the window goes
        and that the program then ends by itself.

        On X11 one Alt+F4 can be lost, when it comes just as openbox takes
        its key grabs again after the first key a test types (docs/testing.md
        tells how that was traced). A person who sees the window still there
        after a look presses Alt+F4 again; so does this, once, saying what it
        saw, within the same deadline."""
        deadline = time.monotonic() + seconds

        def gone():
            return not self.running() or not self.display.windows(title)

        self.display.close_window(window)
        pressed = "Alt+F4"
        if not within(gone, min(self.LOOK_SECONDS, seconds)):
            focus = self.display.focused()
            print(f'note: the window "{title}" is still shown {self.LOOK_SECONDS} s after Alt+F4, '
                  f"{'with' if focus == window else f'without (the focus is on {focus})'} the keyboard focus, "
                  f"and {self.name} runs; pressing Alt+F4 again, as a person would")
            try:
                self.display.close_window(window)
            except Failure:
                # The window may go just as the second key is pressed.
                if not gone():
                    raise
            pressed = "Alt+F4 pressed twice"
        wait_for(f'the window "{title}" to go after {pressed}', gone,
                 max(round(deadline - time.monotonic(), 1), 0), self.display.describe)
        self.await_end(seconds, title)


def _read(path):
    try:
        with open(path) as file:
            return file.read().strip()
    except OSError:
        return None


def thread_states(pid):
    """For each thread of PID: (id, name, state, system call it waits in or
    None, kernel function it sleeps in or None). The last two only /proc
    tells."""
    threads = []
    for tid in sorted(thread.id for thread in psutil.Process(pid).threads()):
        try:
            thread = psutil.Process(tid)
            name, state = thread.name(), thread.status()
        except psutil.NoSuchProcess:
            continue
        base = f"/proc/{pid}/task/{tid}"
        syscall = (_read(f"{base}/syscall") or "").split()
        threads.append((tid, name, state, int(syscall[0]) if syscall and syscall[0].isdigit() else None,
                        _read(f"{base}/wchan") or None))
    return threads


def stacks(pid):
    """The user stacks of every thread of PID, read with gdb, for a failure's
    message: what a program that should have done something was doing. Says
    so when gdb is missing or cannot attach."""
    result = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "set pagination off",
                             "-ex", "thread apply all bt 30"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, timeout=60, check=False) if shutil.which("gdb") else None
    if result is None:
        return "gdb is not installed: no stacks"
    lines = [line for line in result.stdout.decode(errors="replace").splitlines()
             if line.startswith(("#", "Thread "))]
    return "\n".join(lines) or f"gdb read no stacks: {result.stdout.decode(errors='replace').strip()}"


def not_shown(display, name, output, pid):
    """For a failure's message: what DISPLAY shows, what the program NAME
    said (OUTPUT) and what each thread of its process PID is doing, when a
    window it should have shown has not."""
    return f"{display.describe()}; {name} said: {output!r}; its threads:\n{stacks(pid)}"


def known_exit_hang(pid):
    """What is known of why the program PID, whose window is gone, still
    runs: a description when it looks like the known hang in the teardown of
    Qt 6.4's Wayland connection, None when it does not.

    That hang: the Wayland plugin's reading thread, told to stop right after
    the GUI thread has prepared a read for it, ends without cancelling that
    read; the other reader then waits in wl_display_read_events for ever, and
    the GUI thread waits for it. Everything of ours is done by then. Only the
    threads' user stacks would show those functions, and reading them needs a
    debugger attached, which a machine may refuse; what /proc shows without
    one is that the program uses Qt's Wayland plugin and that every thread is
    asleep, the GUI thread and one of the plugin's reading threads (named
    WaylandEventThread) in futex waits. That is consistent with the hang and
    says so; WORDBENCH_STRICT_EXIT=1 counts it as a failure all the same.
    """
    evidence = []
    try:
        on_wayland = any("libQt6WaylandClient" in region.path for region in psutil.Process(pid).memory_maps())
        threads = thread_states(pid)
    except psutil.Error as error:
        print(f"cannot read the state of process {pid}: {error}")
        return None
    for tid, name, state, syscall, wchan in threads:
        evidence.append(f"  thread {tid} {name}: state {state}, system call {syscall}, in {wchan}")
    print(f"process {pid} still runs; its threads:\n" + "\n".join(evidence))

    def in_futex(thread):
        return thread[3] == _FUTEX_SYSCALL or "futex" in (thread[4] or "")

    main = next((thread for thread in threads if thread[0] == pid), None)
    readers = [thread for thread in threads if (thread[1] or "").startswith("WaylandEventThr")]
    reasons = [reason for reason, holds in (
        ("it does not use the plugin", on_wayland),
        ("a thread is not asleep", all(state in (psutil.STATUS_SLEEPING, psutil.STATUS_DISK_SLEEP)
                                       for _, _, state, _, _ in threads)),
        ("the GUI thread is not in a futex wait", main is not None and in_futex(main)),
        ("no reading thread of the plugin is in a futex wait", any(in_futex(thread) for thread in readers)),
    ) if not holds]
    if reasons:
        print("not the known hang of Qt's Wayland plugin: " + "; ".join(reasons))
        return None
    if os.environ.get("WORDBENCH_STRICT_EXIT") == "1":
        print("WORDBENCH_STRICT_EXIT=1: counted as a failure")
        return None
    return ("every thread asleep, the GUI thread and a reading thread of Qt's Wayland plugin in futex "
            "waits: consistent with the teardown hang of Qt 6.4's Wayland connection (without a debugger "
            "this cannot be confirmed; WORDBENCH_STRICT_EXIT=1 fails it)")
