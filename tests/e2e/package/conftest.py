"""The packages, built once for the whole run, and what the checks share:
where they unpack, the tools they read them with, a Wine prefix to start the
Windows programs in. Run from tests/e2e (the harness's folder), for example

    python3 -m pytest --desk=linux-x11 package

(--desk is the harness's; the scenarios here pick their desks themselves).
The Linux packages are built by the `package` workflow into build/package,
the Windows ones by `package-windows` into build/package-windows, under umask
002 so that a mode the umask gives never passes unseen; the reproducibility
check builds them once more elsewhere with another umask.

WORDBENCH_INSTALL_CHECK=1, or CI=true, also installs the .deb on this
machine, and removes it again whatever happens.

Run by several processes at once (pytest-xdist, `-n auto --dist loadgroup`),
the first process to ask for a workflow builds it and the others wait for
it; the tests that share a resource of which the run has one, the .deb
installed or a Wine prefix, run in one process, one after the other.
"""

import concurrent.futures
import fcntl
import json
import os
import re

import pytest

from harness.packages import SOURCE_DIR, Packages, apt_get, build_workflow, installed
from harness.processes import run
from harness.waits import Failure, wait_for

# Each workflow with the names of the packages it makes.
WORKFLOWS = {"package": [r"wordbench_.*\.deb", r"wordbench-.*\.tar\.gz"],
             "package-windows": [r"wordbench-.*\.zip", r"wordbench-.*\.exe"]}


# The workflows whose configure step this process has seen succeed, where it
# is the run's only one.
_configured = set()


def _configured_marker(preset, shared):
    return None if shared is None else shared / f"{preset}.configured"


def _build(preset, shared=None):
    build = os.path.join(SOURCE_DIR, "build", preset)
    # Packages of an earlier version would otherwise be found next to the new ones.
    if os.path.isdir(build):
        for name in os.listdir(build):
            if any(re.fullmatch(pattern, name) for pattern in WORKFLOWS[preset]):
                os.remove(os.path.join(build, name))
    os.makedirs(build, exist_ok=True)
    marker = _configured_marker(preset, shared)
    build_workflow(SOURCE_DIR, preset, os.path.join(build, "workflow.log"),
                   configured=lambda: marker.touch() if marker else _configured.add(preset))
    return Packages(build)


# How long a process waits for another one's build of a workflow: far longer
# than a build takes on a loaded machine.
WORKFLOW_SECONDS = 1800


def _locked(lock):
    """Whether this process now holds LOCK, which it does not wait for."""
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        return False
    return True


def _built_once(preset, shared):
    """The packages of PRESET, built by the first process of the run to ask
    for them; the others wait for that build under a lock in SHARED, the
    run's own folder, and take its outcome, a failure's message too. Without
    SHARED, this process is the run's only one."""
    if shared is None:
        return _build(preset)
    record = shared / f"{preset}.built.json"
    with open(shared / f"{preset}.lock", "w") as lock:
        wait_for(f"the {preset} workflow, which another process of the run builds", lambda: _locked(lock),
                 WORKFLOW_SECONDS, interval=0.5)
        if not record.exists():
            try:
                _build(preset, shared)
                failure = None
            except Failure as error:
                failure = str(error)
            record.write_text(json.dumps({"failure": failure}))
    failure = json.loads(record.read_text())["failure"]
    if failure is not None:
        raise Failure(failure)
    return Packages(os.path.join(SOURCE_DIR, "build", preset))


def _shared(tmp_path_factory):
    # pytest-xdist's processes share the parent of their temporary folders.
    return tmp_path_factory.getbasetemp().parent if "PYTEST_XDIST_WORKER" in os.environ else None


@pytest.fixture(scope="session")
def workflows(tmp_path_factory):
    """Both workflows, started together when the first package is asked
    for: they build in folders of their own, and one waits less for the
    other's serial steps (configure, packaging) than for its own."""
    shared = _shared(tmp_path_factory)
    with concurrent.futures.ThreadPoolExecutor(len(WORKFLOWS)) as pool:
        builds = {preset: pool.submit(_built_once, preset, shared) for preset in WORKFLOWS}
        yield builds


@pytest.fixture(scope="session")
def workflows_configured(workflows, tmp_path_factory):
    """Both workflows once their configure steps have succeeded (in
    build/PRESET, with the cache entries they link named there), while they
    go on building; a workflow that failed meanwhile fails this too."""
    shared = _shared(tmp_path_factory)
    for preset, build in workflows.items():
        marker = _configured_marker(preset, shared)

        def configured():
            return (marker.exists() if marker else preset in _configured) or build.done()

        wait_for(f"the configure step of the {preset} workflow", configured, WORKFLOW_SECONDS, interval=0.5)
        if build.done():
            build.result()
    return workflows


# The resources of which a run has one, each made and ended by the process
# that holds it: the tests that use one run in that process.
ONE_PER_RUN = ("installed_deb", "zip_prefix", "installation", "upgrades")


# Before pytest-xdist reads the groups.
@pytest.hookimpl(tryfirst=True)
def pytest_collection_modifyitems(config, items):
    if not config.pluginmanager.hasplugin("xdist"):
        return
    for item in items:
        held = [name for name in ONE_PER_RUN if name in item.fixturenames]
        assert len(held) <= 1, f"{item.nodeid} uses {held}: two resources of one process each"
        if held:
            item.add_marker(pytest.mark.xdist_group(held[0]))


@pytest.fixture(scope="session")
def linux_packages(workflows):
    """build/package after the package workflow: the .deb and the .tar.gz."""
    packages = workflows["package"].result()
    packages.arch = run(["dpkg", "--print-architecture"]).stdout.decode().strip()
    packages.deb = packages.path(f"wordbench_{packages.version}_{packages.arch}.deb")
    packages.top = f"wordbench-{packages.version}-Linux"
    packages.tgz = packages.path(f"{packages.top}.tar.gz")
    return packages


@pytest.fixture(scope="session")
def windows_packages(workflows):
    """build/package-windows after the package-windows workflow: the .zip and
    the installer."""
    packages = workflows["package-windows"].result()
    packages.top = f"wordbench-{packages.version}-win64"
    packages.zip = packages.path(f"{packages.top}.zip")
    packages.setup = packages.path(f"{packages.top}.exe")
    return packages


@pytest.fixture(scope="session")
def deb_tree(linux_packages, tmp_path_factory):
    """The .deb unpacked: its usr/ folder."""
    tree = tmp_path_factory.mktemp("deb")
    run(["dpkg-deb", "-x", linux_packages.deb, str(tree)], what="unpacking the .deb")
    return tree / "usr"


@pytest.fixture(scope="session")
def tgz_tree(linux_packages, tmp_path_factory):
    """The .tar.gz unpacked: its one folder."""
    tree = tmp_path_factory.mktemp("tgz")
    run(["tar", "xzf", linux_packages.tgz, "-C", str(tree)], what="unpacking the .tar.gz")
    return tree / linux_packages.top


@pytest.fixture(scope="session")
def zip_tree(windows_packages, tmp_path_factory):
    """The .zip unpacked: its one folder."""
    tree = tmp_path_factory.mktemp("zip")
    run(["unzip", "-q", windows_packages.zip, "-d", str(tree)], what="unpacking the .zip")
    return tree / windows_packages.top


@pytest.fixture(scope="session")
def installed_deb(linux_packages):
    """The .deb installed on this machine with apt, and removed again at the
    end; None where installing is not asked for, or a wordbench package is
    installed here already (it is left alone)."""
    if os.environ.get("CI") != "true" and os.environ.get("WORDBENCH_INSTALL_CHECK") != "1":
        print("note: not installing the .deb on this machine (CI=true or WORDBENCH_INSTALL_CHECK=1 does)")
        yield None
        return
    if installed("wordbench"):
        print("note: a wordbench package is installed here already; it is left alone and not replaced")
        yield None
        return
    try:
        apt_get("install", linux_packages.deb)
        yield linux_packages
    finally:
        apt_get("remove", "wordbench")
        assert not installed("wordbench") and not os.path.exists("/usr/bin/wordbench"), \
            "wordbench is still installed after apt-get remove"


@pytest.fixture(scope="session")
def zip_prefix(windows_packages):
    """The Wine prefix in which the programs from the zip run, kept in the
    build tree from one run to the next, since making one is slow."""
    prefix = os.path.join(windows_packages.build, "wineprefix")
    yield prefix
    run(["wineserver", "-k"], env={"WINEPREFIX": prefix}, check=False)


@pytest.fixture(scope="session")
def shots():
    """Where the package scenarios leave their screenshots."""
    folder = os.path.join(SOURCE_DIR, "build", "package-screenshots")
    os.makedirs(folder, exist_ok=True)
    return folder

