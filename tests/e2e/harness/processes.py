"""The processes and folders a test starts and makes, owned by one Processes
object that ends and removes them all, whatever state the test is in."""

import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

import psutil

from .waits import Failure

_PR_SET_PDEATHSIG = 1
# The cleanup test turns the safety net below off, so that it sees whether the
# cleanup itself ends everything.
_SAFETY_NET = os.environ.get("WORDBENCH_NO_SAFETY_NET") != "1"


def _end_with_parent():
    # Should the test's own process be killed outright, which no cleanup
    # survives, what it started is killed with it by the kernel.
    if _SAFETY_NET:
        ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def running(pid):
    """Whether process PID still runs: it exists and is no zombie."""
    try:
        return psutil.Process(pid).status() != psutil.STATUS_ZOMBIE
    except psutil.NoSuchProcess:
        return False


def group_running(group):
    """Whether a process of process group GROUP still runs (zombies aside)."""
    for process in psutil.process_iter():
        try:
            if os.getpgid(process.pid) == group and running(process.pid):
                return True
        except ProcessLookupError:
            continue
    return False


def _group_ends(process, group, seconds):
    """Whether the group of PROCESS ends within SECONDS; reaps PROCESS."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        process.poll()
        if not group_running(group):
            return True
        time.sleep(0.05)
    return False


def command_environment(changes):
    """The test's environment with CHANGES: a value of None removes a name."""
    environment = dict(os.environ)
    for name, value in (changes or {}).items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    return environment


class Processes:
    """Each process is started in a process group of its own, so that what it
    starts in turn (daemons, the Wine loader's children) ends with it."""

    def __init__(self):
        self._started = []
        self._folders = []

    def start(self, command, env=None, **options):
        """Starts COMMAND with the environment changes ENV (see
        command_environment); OPTIONS go to subprocess.Popen."""
        options.setdefault("stdin", subprocess.DEVNULL)
        try:
            process = subprocess.Popen(command, env=command_environment(env), start_new_session=True,
                                       preexec_fn=_end_with_parent, **options)
        except FileNotFoundError as missing:
            raise Failure(f"{missing.filename} is not installed (scripts/install-deps.sh test installs it)")
        self._started.append(process)
        return process

    def folder(self, purpose):
        """A new temporary folder, removed with everything else. Its name is
        short: sockets are made in such folders, nested at times, and a
        socket's path is at most 108 bytes."""
        path = tempfile.mkdtemp(prefix=f"{purpose}.")
        self._folders.append(path)
        return path

    @staticmethod
    def stop(process, grace=5.0):
        """Ends PROCESS and its group: TERM, then KILL once GRACE seconds have
        passed. Never fails, also for a process that ended long ago."""
        group = process.pid
        for number in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(group, number)
            except (ProcessLookupError, PermissionError):
                break
            if _group_ends(process, group, grace):
                break
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass

    def stop_all(self):
        """Ends every process, newest first, and removes every folder."""
        while self._started:
            self.stop(self._started.pop())
        while self._folders:
            shutil.rmtree(self._folders.pop(), ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop_all()


def run(command, env=None, seconds=60, check=True, what=None, **options):
    """Runs a short helper COMMAND to its end, at most SECONDS, and returns its
    CompletedProcess (output as bytes). With CHECK, a failed helper fails the
    test, saying what it could not do (WHAT) and what the helper said."""
    # The output goes through files, not pipes: a helper may leave a daemon
    # behind (a Wine program its Wine server), which would hold a pipe open.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        try:
            status = subprocess.run(command, env=command_environment(env), stdout=out, stderr=err,
                                    timeout=seconds, stdin=subprocess.DEVNULL, **options).returncode
        except FileNotFoundError as missing:
            raise Failure(f"{missing.filename} is not installed (scripts/install-deps.sh test installs it)")
        except subprocess.TimeoutExpired:
            raise Failure(f"{what or command[0]}: {' '.join(command)} did not end within {seconds} s")
        out.seek(0)
        err.seek(0)
        result = subprocess.CompletedProcess(command, status, out.read(), err.read())
    if check and result.returncode != 0:
        said = (result.stderr or result.stdout).decode(errors="replace").strip()
        raise Failure(f"{what or 'a helper failed'}: {' '.join(command)} exited with "
                      f"{result.returncode}: {said}")
    return result
