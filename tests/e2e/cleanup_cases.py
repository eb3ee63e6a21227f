"""Scenarios that end in each way a scenario can end, for test_cleanup.py,
which runs each in a pytest of its own and then looks for what is left. Each
writes to the file WORDBENCH_PIDS the ids of the processes it knows of."""

import os
import subprocess
import time

import pytest

from harness.programs import Program


def record(*pids):
    with open(os.environ["WORDBENCH_PIDS"], "a") as file:
        file.write(" ".join(str(pid) for pid in pids) + "\n")


def test_the_helper_ends_early(display):
    record(display.server.pid, display.helper.pid, os.getpid())
    display.helper.terminate()
    display.helper.wait()


def test_the_server_ends_early(display):
    record(display.server.pid, display.helper.pid, os.getpid())
    display.server.terminate()
    display.server.wait()


def test_both_are_killed(display):
    record(display.server.pid, display.helper.pid, os.getpid())
    for process in (display.helper, display.server):
        process.kill()
        process.wait()


def test_a_check_fails(display):
    record(display.server.pid, display.helper.pid, os.getpid())
    pytest.fail("on purpose")


def test_a_program_still_runs_at_a_failure(display, processes):
    program = Program(processes, display, ["sleep", "600"], "sleep").start()
    record(display.server.pid, display.helper.pid, os.getpid(), program.process.pid)
    pytest.fail("on purpose")


def test_the_runner_gives_up(display, processes):
    sleeper = processes.start(["sleep", "600"], stdout=subprocess.DEVNULL)
    record(display.server.pid, display.helper.pid, os.getpid(), sleeper.pid)
    record("ready")
    time.sleep(600)
