"""What the package checks share: building a package workflow, reading a
build's cache, and the desks a packaged program is started at (the Linux
program on a private X server, the Windows one under Wine in a prefix of the
check's own)."""

import contextlib
import os
import re
import shutil
import subprocess

import psutil

from .desk import Desk
from .expected import EXPECTED
from .pins import pins
from .processes import command_environment, run
from .programs import Program
from .waits import Failure
from .wine import Wine, WineView
from .x11 import X11Display

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
WINE_RUN = os.path.join(SOURCE_DIR, "cmake", "wine-run.sh")
# The umask of the first build, not the usual one, so that a mode the umask
# gives never passes unseen.
FIRST_UMASK = 0o002
# The environment changes of a build with no network: a proxy nothing
# listens at.
NO_NETWORK = {"http_proxy": "http://127.0.0.1:9", "https_proxy": "http://127.0.0.1:9",
              "HTTP_PROXY": None, "HTTPS_PROXY": None}


def need(*tools):
    """Each of TOOLS is on the PATH, or the check cannot be made."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    assert not missing, f"{', '.join(missing)} not installed (scripts/install-deps.sh test installs it)"


def cache_value(build, name):
    """A variable of the CMake cache of the build tree BUILD."""
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            key, _, value = line.rstrip("\n").partition("=")
            if key.split(":")[0] == name:
                return value
    raise Failure(f"{name} is not in the cache of {build}")


def third_party_cache(build):
    """The third-party cache the build tree BUILD was built from: where the
    entries of the libraries it linked are."""
    entries = cache_value(build, "WORDBENCH_THIRD_PARTY_ENTRIES").split(";")
    return os.path.dirname(os.path.dirname(entries[0]))


def pinned_sources(build, library):
    """The unpacked sources of the pinned LIBRARY in the third-party cache
    of the build tree BUILD."""
    pin = pins()[library]
    return os.path.join(third_party_cache(build), "sources", f"{pin.package}-{pin.version}")


def cpack_value(build, name):
    """A variable of the CPack configuration of the build tree BUILD."""
    with open(os.path.join(build, "CPackConfig.cmake")) as config:
        found = re.search(rf'^set\({name} "([^"]*)"\)$', config.read(), re.MULTILINE)
    assert found is not None, f"{name} is not in {build}/CPackConfig.cmake"
    return found.group(1)


def tail(path, lines=40):
    with open(path, errors="replace") as log:
        return "".join(log.readlines()[-lines:])


def build_workflow(source, preset, log, env=None, umask=FIRST_UMASK, wrapper=(), configure_wrapper=(), user=None,
                   configured=None):
    """Configures, builds and packages PRESET in the tree SOURCE, as `cmake
    --workflow --preset PRESET` does, with the environment changes ENV (None
    removes a name), under UMASK and, with USER (uid, gid), as that user. The
    build and the packaging run through the command prefix WRAPPER, the
    configure step through CONFIGURE_WRAPPER. The output goes to LOG. The
    function CONFIGURED, where given, is called once the configure step has
    succeeded."""
    environment = command_environment(env)

    def prepare():
        os.umask(umask)
        if user is not None:
            os.setgroups([])
            os.setgid(user[1])
            os.setuid(user[0])

    steps = [[*configure_wrapper, "cmake", "--preset", preset],
             [*wrapper, "cmake", "--build", "--preset", preset],
             [*wrapper, "cpack", "--preset", preset]]
    with open(log, "w") as out:
        for step in steps:
            out.write(f"$ {' '.join(step)}\n")
            out.flush()
            status = subprocess.run(step, cwd=source, env=environment, stdout=out, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, preexec_fn=prepare).returncode
            if status != 0:
                raise Failure(f"{' '.join(step)} failed in {source} with status {status}:\n{tail(log)}")
            if step is steps[0] and configured is not None:
                configured()


class Packages:
    """The packages a workflow made in the build tree BUILD."""

    def __init__(self, build):
        self.build = build
        self.version = cache_value(build, "CMAKE_PROJECT_VERSION")

    def path(self, name):
        path = os.path.join(self.build, name)
        assert os.path.isfile(path), f"no package {path}"
        return path


def installed(package):
    """Whether the Debian package PACKAGE is installed on this machine."""
    result = run(["dpkg-query", "-W", "-f=${Status}", package], check=False)
    return b"install ok installed" in result.stdout


def apt_get(*arguments):
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    return run([*sudo, "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y", "-q",
                "-o", "DPkg::Lock::Timeout=300", "-o", "Dpkg::Use-Pty=0", *arguments],
               seconds=600, what=f"apt-get {' '.join(arguments)}")


def wine_processes(prefix, name):
    """The running processes of the Wine prefix PREFIX whose command line
    names NAME."""
    found = []
    for process in psutil.process_iter(["cmdline", "environ", "status"]):
        environ = process.info["environ"] or {}
        if environ.get("WINEPREFIX") != prefix or process.info["status"] == psutil.STATUS_ZOMBIE:
            continue
        if any(name in argument for argument in process.info["cmdline"] or ()):
            found.append(process)
    return found


def linux_desk(processes, program, shots):
    """The Linux PROGRAM on a private X server with a window manager."""
    display = X11Display(processes)

    def make():
        return Program(processes, display, [program], os.path.basename(program))

    return Desk("linux-x11", display, make, display, 96, shots)


@contextlib.contextmanager
def wine_desk(processes, prefix, bin_dir, shots):
    """wordbench.exe of BIN_DIR under Wine in PREFIX, on a private X server;
    the prefix's Wine server is ended afterwards, before the display."""
    display = X11Display(processes)
    wine = Wine(processes, display, WINE_RUN, prefix, bin_dir)
    try:
        yield Desk("windows-wine", display, wine.program, wine, wine.dpi, shots,
                   view=WineView(wine, EXPECTED), wine=wine)
    finally:
        wine.stop()


def shows_its_window_and_ends(desk, shot):
    """The program of DESK shows its window, and ends by itself once it is
    closed the way a person closes it."""
    desk.start()
    desk.shot(shot)
    print(f"window {desk.expected.title} ({desk.window}) shown")
    desk.close(20)
