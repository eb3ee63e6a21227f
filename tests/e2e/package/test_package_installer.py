"""The Windows installer as a Windows user meets it, under Wine in a prefix of
its own: a silent install for the current user (no administrator rights asked
for) puts the programs, the user text, the licence, the notices and the
uninstaller into %LOCALAPPDATA%\\Programs\\wordbench, a shortcut into the
user's Start menu and an entry under Apps (name, version, publisher, icon,
size, uninstaller); the program started from there shows Form1. While it runs,
neither an upgrade nor the uninstaller goes ahead: silently they fail and
change nothing, otherwise they ask to close it. The pages of an install by
hand read right for a per-user install, and a silent uninstall leaves
nothing behind. The tests run in this file's order; the uninstall is last."""

import hashlib
import os
import re
import subprocess

import pytest

from harness.packages import WINE_RUN, need, shows_its_window_and_ends, wine_desk, wine_processes
from harness.processes import command_environment, run
from harness.waits import Failure, wait_for

OBJDUMP = "x86_64-w64-mingw32-objdump"
WINDRES = "x86_64-w64-mingw32-windres"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\wordbench"
# The installer's and the uninstaller's exit code when the program runs.
RUNNING = 3


class Installation:
    def __init__(self, packages, prefix):
        self.packages = packages
        self.prefix = prefix
        self.setup = packages.setup
        self.title = f"wordbench {packages.version} Setup"
        self.env = {"WINEPREFIX": prefix, "DISPLAY": None}
        users = os.path.join(prefix, "drive_c", "users")
        user = next(name for name in sorted(os.listdir(users)) if name != "Public")
        self.folder = os.path.join(users, user, "AppData", "Local", "Programs", "wordbench")
        self.temp = os.path.join(users, user, "Temp")
        self.windows_folder = "C:\\" + os.path.relpath(self.folder, os.path.join(prefix, "drive_c")).replace("/", "\\")
        self.shortcut = os.path.join(users, user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                                     "Programs", "wordbench.lnk")

    def wine(self, *command, seconds=180, env=None):
        """A Windows program run to its end; its CompletedProcess."""
        return run([WINE_RUN, self.prefix, *command], env={**self.env, **(env or {})}, seconds=seconds,
                   check=False)

    def settle(self, seconds):
        """Every Wine process of the prefix has ended within SECONDS: the
        uninstaller copies itself away and returns at once, the copy removes
        the rest."""
        result = run(["timeout", str(seconds), "wineserver", "-w"], env=self.env, seconds=seconds + 10, check=False)
        assert result.returncode == 0, f"Wine still runs {seconds} s on"

    def uninstaller_copies(self):
        """The folders (~nsu*.tmp in %TEMP%) the uninstaller copies itself
        into."""
        if not os.path.isdir(self.temp):
            return []
        return [name for name in os.listdir(self.temp) if name.startswith("~nsu")]

    def entry(self):
        """The Apps entry's values, as reg prints them, or None."""
        result = self.wine("reg", "query", UNINSTALL_KEY, seconds=60)
        if result.returncode != 0:
            return None
        text = result.stdout.decode(errors="replace").replace("\r", "")
        return dict(re.findall(r"^\s+(\w+)\s+REG_\w+\s+(.*)$", text, re.MULTILINE))

    def state(self):
        """Everything the installer made, to see that a step changed none of it."""
        files = {}
        if os.path.isdir(self.folder):
            for name in sorted(os.listdir(self.folder)):
                path = os.path.join(self.folder, name)
                with open(path, "rb") as file:
                    files[name] = (hashlib.sha256(file.read()).hexdigest(), os.stat(path).st_mtime_ns)
        return {"files": files, "shortcut": os.path.exists(self.shortcut), "entry": self.entry()}


@pytest.fixture(scope="module")
def installation(windows_packages, tmp_path_factory):
    """The installer run silently in a new prefix; the prefix's Wine server
    ended afterwards."""
    need("wineserver", "file", "strings")
    prefix = str(tmp_path_factory.mktemp("installer") / "wineprefix")
    # Wine would otherwise turn the Start-menu shortcut into a menu entry of
    # this machine's desktop.
    saved = os.environ.get("WINEDLLOVERRIDES")
    os.environ["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"
    try:
        run([WINE_RUN, prefix, "cmd", "/c", "exit"], env={"DISPLAY": None}, seconds=300, what="making a prefix")
        made = Installation(windows_packages, prefix)
        result = made.wine(made.setup, "/S")
        assert result.returncode == 0, f"the silent install ended with status {result.returncode}"
        made.settle(120)
        yield made
    finally:
        run(["wineserver", "-k"], env={"WINEPREFIX": prefix}, check=False)
        if saved is None:
            os.environ.pop("WINEDLLOVERRIDES", None)
        else:
            os.environ["WINEDLLOVERRIDES"] = saved


def expected_files():
    return sorted(["LICENSE.txt", "README.txt", "THIRD-PARTY-NOTICES.txt", "Uninstall.exe", "wordbench.exe",
                   "wordbench-bench.exe"])


# --- the installer file

def test_the_installer_is_a_64bit_windows_program_that_runs_with_the_users_rights(windows_packages):
    assert run(["file", "-b", windows_packages.setup]).stdout.decode().startswith("PE32+ executable (GUI) x86-64")
    # Windows asks for administrator rights when the manifest says so.
    manifest = run(["strings", windows_packages.setup]).stdout.decode(errors="replace")
    levels = re.findall(r'requestedExecutionLevel level="(\w+)"', manifest)
    assert levels[:1] == ["asInvoker"], f"asks to run as {levels}"


def test_the_installers_version_resource_gives_a_copyright_line(windows_packages):
    resources = run([WINDRES, "-i", windows_packages.setup, "-O", "rc"]).stdout.decode(errors="replace")
    values = dict(re.findall(r'VALUE "(\w+)", "([^"]*)"', resources))
    assert re.fullmatch(r"Copyright [0-9, -]+ the wordbench developers", values.get("LegalCopyright", "")), values
    assert values.get("CompanyName") == "the wordbench developers"
    assert values.get("ProductVersion") == windows_packages.version


def test_the_installer_is_marked_for_aslr_that_its_stub_cannot_have(windows_packages):
    """The docs say that the stubs NSIS builds installers from carry no
    relocations, so the ASLR marks cannot take effect; when a later NSIS
    gives them relocations, the docs are to say so instead."""
    header = run([OBJDUMP, "-p", windows_packages.setup]).stdout.decode()
    assert re.search(r"^\s*DYNAMIC_BASE$", header, re.MULTILINE)
    assert "relocations stripped" in header


# --- installed

def test_the_silent_install_puts_exactly_the_files_into_the_users_programs_folder(installation):
    assert sorted(os.listdir(installation.folder)) == expected_files()


def test_the_start_menu_shortcut_starts_the_program(installation):
    with open(installation.shortcut, "rb") as shortcut:
        assert b"wordbench.exe" in shortcut.read()


@pytest.mark.parametrize("name, pattern", [
    ("DisplayName", r"wordbench"),
    ("DisplayVersion", r"{version}"),
    ("Publisher", r"the wordbench developers"),
    ("DisplayIcon", r".*\\Programs\\wordbench\\wordbench\.exe"),
    ("UninstallString", r'".*\\Programs\\wordbench\\Uninstall\.exe"'),
    ("QuietUninstallString", r'".*\\Programs\\wordbench\\Uninstall\.exe" /S'),
    ("InstallLocation", r".*\\Programs\\wordbench"),
])
def test_the_apps_entry(name, pattern, installation):
    value = (installation.entry() or {}).get(name)
    assert value is not None and re.fullmatch(pattern.format(version=re.escape(installation.packages.version)),
                                              value), f"{name}: {value!r}"


def test_the_apps_entry_gives_the_size_of_the_installed_files(installation):
    size = (installation.entry() or {}).get("EstimatedSize")
    assert size is not None, "no EstimatedSize"
    total = sum(os.path.getsize(os.path.join(installation.folder, name)) for name in os.listdir(installation.folder))
    kib = int(size, 16) if size.startswith("0x") else int(size)
    # In KiB, rounded either way.
    assert total // 1024 - 1 <= kib <= total // 1024 + len(expected_files()), f"{kib} KiB for {total} bytes"


def test_the_installed_program_shows_its_window_and_ends_when_it_is_closed(processes, installation, shots):
    with wine_desk(processes, installation.prefix, installation.folder, shots) as desk:
        shows_its_window_and_ends(desk, "from-installer-windows")
    installation.settle(60)


# --- while the program runs

@pytest.mark.parametrize("step", ["upgrade", "uninstall in place", "uninstall"])
def test_while_the_program_runs_a_silent_step_fails_and_changes_nothing(step, processes, installation, shots):
    with wine_desk(processes, installation.prefix, installation.folder, shots) as desk:
        desk.start()
        before = installation.state()
        env = desk.display.env
        if step == "upgrade":
            result = installation.wine(installation.setup, "/S", env=env)
            assert result.returncode == RUNNING
        elif step == "uninstall in place":
            # How the uninstaller runs its copy, and how a script waits for it.
            result = installation.wine(os.path.join(installation.folder, "Uninstall.exe"), "/S",
                                       f"_?={installation.windows_folder}", env=env)
            assert result.returncode == RUNNING
        else:
            # It returns at once, its copy in a temporary folder (~nsu*.tmp)
            # doing the work. The copy can come and go between two looks at
            # the processes (on a loaded machine one look takes longer than
            # the copy lives), so its end is read from the output both hold:
            # the copy inherits the uninstaller's, which ends when the last
            # of them has. Its new folder shows that there was a copy.
            earlier = installation.uninstaller_copies()
            with subprocess.Popen(
                    [WINE_RUN, installation.prefix, os.path.join(installation.folder, "Uninstall.exe"), "/S"],
                    env=command_environment({**installation.env, **env}), stdin=subprocess.DEVNULL,
                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT) as uninstaller:
                try:
                    uninstaller.communicate(timeout=60)
                except subprocess.TimeoutExpired:
                    uninstaller.kill()
                    running = "; ".join(" ".join(process.info["cmdline"] or ())
                                        for process in wine_processes(installation.prefix, ""))
                    raise Failure(f"the uninstaller or its copy still ran 60 s on; the prefix runs: {running}")
            made = set(installation.uninstaller_copies()) - set(earlier)
            assert made, "the uninstaller made no copy of itself to do the work"
        assert desk.program.running(), "the program ended"
        assert installation.state() == before
        desk.close(20)
    installation.settle(60)


def test_while_the_companion_runs_a_silent_upgrade_fails_and_changes_nothing(installation, processes):
    """wordbench-bench.exe has no window: its file, open while it runs,
    tells."""
    before = installation.state()
    bench = processes.start([WINE_RUN, installation.prefix, os.path.join(installation.folder, "wordbench-bench.exe"),
                             "--benchmark_min_time=30"], env={"WINEPREFIX": installation.prefix, "DISPLAY": None},
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("wordbench-bench.exe to run", lambda: wine_processes(installation.prefix, "wordbench-bench.exe"), 60)
    result = installation.wine(installation.setup, "/S")
    processes.stop(bench)
    run(["wineserver", "-k"], env={"WINEPREFIX": installation.prefix}, check=False)
    assert result.returncode == RUNNING
    assert installation.state() == before


def test_while_the_program_runs_the_installer_asks_to_close_it(processes, installation, shots):
    with wine_desk(processes, installation.prefix, installation.folder, shots) as desk:
        desk.start()
        setup = processes.start([WINE_RUN, installation.prefix, installation.setup], env=desk.wine.env)
        box = desk.display.find_window(installation.title, 60)
        desk.display.activate(box)
        desk.shot("installer-program-running")
        # Escape is Cancel: the installer ends and leaves everything as it is.
        desk.display.press("Escape")
        wait_for("the installer to end", lambda: setup.poll() is not None, 30)
        assert setup.returncode == RUNNING
        desk.close(20)
    installation.settle(60)


# --- by hand, over the installed one: an upgrade

def picture(display, window):
    """A signature of the pixels WINDOW shows."""
    png = run(["import", "-window", str(window), "png:-"], env=display.env, check=False).stdout
    return subprocess.run(["identify", "-format", "%#", "-"], input=png, capture_output=True).stdout or None


def settled(display, window, before):
    """The window's picture, when it is not BEFORE and stays as it is."""
    first = picture(display, window)
    if first is None or first == before:
        return None
    return first if picture(display, window) == first else None


PAGES = [("welcome", "Return"), ("licence", "Return"), ("folder", "Return"), ("finish", None)]


def test_the_installer_pages_read_right_for_a_per_user_install(processes, installation, shots):
    """Screenshots of each page, to be looked at: the title with the version,
    the welcome saying what the installer does (per user, where, no
    administrator rights), the licence for information with Next, the
    folder, the end. The finish page's Run box is cleared, so nothing starts."""
    with wine_desk(processes, installation.prefix, installation.folder, shots) as desk:
        setup = processes.start([WINE_RUN, installation.prefix, installation.setup], env=desk.wine.env)
        window = desk.display.find_window(installation.title, 90)
        shown = None
        for page, key in PAGES:
            desk.display.activate(window)
            # The next page once the window shows another picture, and the
            # same one twice: painted.
            shown = wait_for(f"the {page} page", lambda: settled(desk.display, window, shown), 60)
            desk.display.screenshot(os.path.join(shots, f"installer-{page}.png"))
            if key is not None:
                desk.display.press(key)
        # The finish page: Alt+R clears "Run wordbench", Return is Finish.
        desk.display.press("alt+r")
        desk.display.press("Return")
        wait_for("the installer to end", lambda: setup.poll() is not None, 60)
        assert setup.returncode == 0
    installation.settle(60)
    assert sorted(os.listdir(installation.folder)) == expected_files()


# --- a step that fails

def test_an_uninstall_step_that_fails_stops_the_uninstall_and_says_so(installation):
    """Run in place, the uninstaller cannot remove itself: that step fails,
    and the uninstall stops there, with exit code 2, leaving the shortcut
    and the Apps entry for another try."""
    result = installation.wine(os.path.join(installation.folder, "Uninstall.exe"), "/S",
                               f"_?={installation.windows_folder}")
    assert result.returncode == 2
    assert sorted(os.listdir(installation.folder)) == ["Uninstall.exe"]
    assert os.path.exists(installation.shortcut)
    assert installation.entry() is not None, "the Apps entry went, though the uninstall stopped"


# --- uninstalled: last

def test_the_silent_uninstall_leaves_nothing_behind(installation):
    result = installation.wine(os.path.join(installation.folder, "Uninstall.exe"), "/S")
    assert result.returncode == 0
    installation.settle(120)
    left = [os.path.join(folder, name) for folder, _, names in os.walk(installation.folder) for name in names]
    assert not os.path.exists(installation.folder), f"left after uninstalling: {left}"
    assert not os.path.exists(installation.shortcut)
    assert installation.entry() is None, f"the Apps entry {UNINSTALL_KEY} is still there"
