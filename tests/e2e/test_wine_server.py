"""The programs of a Wine prefix share its one Wine server whatever temporary
folder each was started with, as ctest's unit tests and the companion's
tests, each pytest run with a temporary folder of its own, share the build
tree's prefix; and the harness's wineserver -k reaches that server."""

import os
import subprocess

import pytest

from harness.packages import wine_processes
from harness.waits import wait_for

# A Windows program of Wine's own that runs for a while and then ends.
WHILE = ["cmd", "/c", "ping -n 60 127.0.0.1 >nul"]


@pytest.mark.desks("windows-wine")
def test_programs_started_with_other_temporary_folders_share_the_prefixs_wine_server(desk, processes, tmp_path):
    wine = desk.wine
    for name in ("one", "other"):
        folder = tmp_path / name
        folder.mkdir()
        processes.start(wine.command(*WHILE), env=dict(wine.env, TMPDIR=str(folder)),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("two programs running under Wine in the prefix",
             lambda: len(wine_processes(wine.prefix, "cmd.exe")) >= 2, 90,
             lambda: f"{len(wine_processes(wine.prefix, 'cmd.exe'))} running")
    servers = wine_processes(wine.prefix, "wineserver")
    assert len(servers) == 1, f"{len(servers)} Wine servers on {wine.prefix}, in " + \
        ", ".join(sorted({os.readlink(f"/proc/{server.pid}/cwd") for server in servers}))
    wine.stop()
    wait_for("the prefix's Wine server to end after wineserver -k",
             lambda: not wine_processes(wine.prefix, "wineserver"), 30)


@pytest.mark.desks("windows-wine")
def test_a_prefix_given_as_a_relative_path_is_refused_and_nothing_is_made(desk, tmp_path):
    """As when a program's name is given where the prefix goes: no prefix
    of that name appears in the caller's folder."""
    result = subprocess.run([desk.wine.wine_run, "setup.exe", "/S"], cwd=tmp_path, capture_output=True, text=True)
    assert result.returncode == 2 and "absolute" in result.stderr, result
    assert os.listdir(tmp_path) == []
