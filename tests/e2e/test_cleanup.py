"""A scenario, and a command run on a private display, leave nothing behind
whatever state they end in, and one that passed passes although its display
went away before it ended: afterwards no process they started may still run
and their temporary folders must be gone."""

import os
import signal
import subprocess
import sys

import psutil
import pytest

from harness.processes import group_running, running
from harness.waits import Failure, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
TERM_STATUS = 128 + signal.SIGTERM

# How a run ends, the status it must end with, and what runs: a scenario of
# cleanup_cases.py, or a shell command run by on_display.py.
CASES = [
    ("the helper beside the display ends early", 0, "test_the_helper_ends_early"),
    ("the display server ends early", 0, "test_the_server_ends_early"),
    ("both are killed by a signal nobody handles", 0, "test_both_are_killed"),
    ("a check fails", 1, "test_a_check_fails"),
    ("a program still runs at a failure", 1, "test_a_program_still_runs_at_a_failure"),
    ("the runner gives up (TERM)", TERM_STATUS, "test_the_runner_gives_up"),
    ("a command on the display fails", 3, 'echo $WORDBENCH_DISPLAY_PIDS $$ >>"$WORDBENCH_PIDS"; exit 3'),
    ("the runner of a command gives up (TERM)", TERM_STATUS,
     'sleep 600 & echo $WORDBENCH_DISPLAY_PIDS $$ $! >>"$WORDBENCH_PIDS"; echo ready >>"$WORDBENCH_PIDS"; wait'),
]


def recorded(path):
    try:
        with open(path) as file:
            return file.read().split()
    except FileNotFoundError:
        return []


def still_running(pids):
    return [pid for pid in pids if running(pid)]


def command_line(pid):
    try:
        return " ".join(psutil.Process(pid).cmdline())
    except psutil.NoSuchProcess:
        return f"{pid}, gone"


@pytest.mark.desks("linux-x11", "linux-wayland")
@pytest.mark.parametrize("name, expected, body", CASES, ids=[case[0] for case in CASES])
def test_nothing_is_left_behind(request, processes, name, expected, body):
    desk = request.config.getoption("desk")
    work = processes.folder("cleanup")
    tmpdir = os.path.join(work, "tmp")
    os.mkdir(tmpdir)
    pids = os.path.join(work, "pids")
    log_path = os.path.join(work, "out")
    if body.startswith("test_"):
        command = [sys.executable, "-m", "pytest", f"cleanup_cases.py::{body}", f"--desk={desk}"]
    else:
        command = [sys.executable, "on_display.py", "wayland" if desk.endswith("wayland") else "x11",
                   "bash", "-c", body]
    with open(log_path, "w") as log:
        runner = processes.start(command, cwd=HERE,
                                 env={"TMPDIR": tmpdir, "WORDBENCH_PIDS": pids, "WORDBENCH_NO_SAFETY_NET": "1"},
                                 stdout=log, stderr=subprocess.STDOUT)
    if expected == TERM_STATUS:
        wait_for(f"{name}: the run to start what it leaves running", lambda: "ready" in recorded(pids), 60)
        runner.send_signal(signal.SIGTERM)
    try:
        status = runner.wait(timeout=120)
    except subprocess.TimeoutExpired:
        raise Failure(f"{name}: the run did not end within 120 s")
    with open(log_path, errors="replace") as log:
        output = log.read()
    assert status == expected, f"{name}: exit status {status}, expected {expected}; output:\n{output}"
    print(f"{name}: exit status {status}")
    started = [int(pid) for pid in recorded(pids) if pid.isdigit()]
    assert len(started) >= 3, f"{name}: the run recorded only {started}; output:\n{output}"
    # The processes end a moment after the signal that ended them.
    wait_for(f"{name}: every process of the run to end", lambda: not still_running(started), 10,
             lambda: "still running: " + ", ".join(command_line(pid) for pid in still_running(started)))
    assert not group_running(runner.pid), f"{name}: a process of the run's group still runs"
    print(f"{name}: every process ended")
    leftover = os.listdir(tmpdir)
    assert not leftover, f"{name}: left behind: {leftover}"
    print(f"{name}: temporary files removed")
