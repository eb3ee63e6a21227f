"""The Windows installer as a Windows user meets it, under Wine in a prefix of
its own: a silent install for the current user (no administrator rights asked
for) puts the programs, the user text, the licence, the notices and the
uninstaller into %LOCALAPPDATA%\\Programs\\wordbench, a shortcut into the
user's Start menu and an entry under Apps (name, version, publisher, icon,
size, uninstaller); the program started from there shows Form1. While it runs,
neither an upgrade nor the uninstaller goes ahead: silently they fail and
change nothing, otherwise they ask to close it, also when it was started
while the pages were shown. The pages of an install by hand read right for a
per-user install; the uninstall in place and the silent uninstall leave
nothing behind, in the folder or in %TEMP%, and neither does a refused one.
The tests run in this file's order; the uninstall is last. In a prefix of
their own: an upgrade from an earlier commit's installer, with a file more,
leaves exactly this version's files; a downgrade is asked for, in words that
name each version once, or refused; an install into a second folder moves
the one installation there, and where the installed version's uninstaller
stops at a file held open, from the previous release or from this one, the
installation stays where it was; another program's uninstaller in the folder
chosen is neither run nor overwritten."""

import contextlib
import hashlib
import os
import re
import subprocess

import pytest

from harness.packages import SOURCE_DIR, WINE_RUN, need, shows_its_window_and_ends, wine_desk, wine_processes
from harness.processes import command_environment, run
from harness.waits import Failure, wait_for
from harness.wine import Probe

OBJDUMP = "x86_64-w64-mingw32-objdump"
WINDRES = "x86_64-w64-mingw32-windres"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\wordbench"
# The installer's and the uninstaller's exit codes, as docs/packaging.md gives them.
FAILED = 2
RUNNING = 3
NEWER_INSTALLED = 4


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

    def uninstall_in_place(self, env=None):
        """Uninstall.exe /S _?=<folder>, as a script runs it to wait for it."""
        return self.wine(os.path.join(self.folder, "Uninstall.exe"), "/S", f"_?={self.windows_folder}", env=env)

    def quiet_uninstall(self, env=None):
        """The Apps entry's QuietUninstallString, as a deployment tool runs it."""
        command = (self.entry() or {}).get("QuietUninstallString")
        assert command, "no QuietUninstallString"
        program, arguments = re.fullmatch(r'"([^"]+)"\s*(.*)', command).groups()
        return self.wine(program, *arguments.split(), env=env)

    def uninstaller_leftovers(self):
        """What the uninstaller leaves in %TEMP%: the folders it copies
        itself into (~nsu*.tmp), the scripts that remove what it cannot
        while it runs (*.cmd)."""
        if not os.path.isdir(self.temp):
            return []
        return sorted(name for name in os.listdir(self.temp) if name.startswith("~nsu") or name.endswith(".cmd"))

    def await_no_leftovers(self, folder=None):
        """Within a minute, nothing of the uninstaller left in %TEMP%, nor
        FOLDER: what it cannot remove while it runs goes once it has
        ended."""
        wait_for("the uninstaller's leftovers to go" + (f" and {folder} with them" if folder else ""),
                 lambda: not self.uninstaller_leftovers() and not (folder and os.path.exists(folder)), 60,
                 lambda: f"left in %TEMP%: {self.uninstaller_leftovers()}"
                 + (f"; in {folder}: {os.listdir(folder)}" if folder and os.path.isdir(folder) else ""))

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


def new_prefix(windows_packages, tmp_path_factory, name, install=True):
    """An Installation in a new prefix, the installer run silently in it
    where INSTALL; the prefix's Wine server ended afterwards."""
    need("wineserver", "file", "strings")
    prefix = str(tmp_path_factory.mktemp(name) / "wineprefix")
    # wine-run.sh, through which every program here starts, keeps Wine's
    # menu builder from turning the Start-menu shortcut into a menu entry of
    # this machine's desktop.
    try:
        run([WINE_RUN, prefix, "cmd", "/c", "exit"], env={"DISPLAY": None}, seconds=300, what="making a prefix")
        made = Installation(windows_packages, prefix)
        if install:
            result = made.wine(made.setup, "/S")
            assert result.returncode == 0, f"the silent install ended with status {result.returncode}"
            made.settle(120)
        yield made
    finally:
        run(["wineserver", "-k"], env={"WINEPREFIX": prefix}, check=False)


@pytest.fixture(scope="module")
def installation(windows_packages, tmp_path_factory):
    yield from new_prefix(windows_packages, tmp_path_factory, "installer")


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


def test_the_installers_version_resource_gives_its_name_and_a_copyright_line(windows_packages):
    resources = run([WINDRES, "-i", windows_packages.setup, "-O", "rc"]).stdout.decode(errors="replace")
    values = dict(re.findall(r'VALUE "(\w+)", "([^"]*)"', resources))
    assert re.fullmatch(r"Copyright [0-9, -]+ the wordbench developers", values.get("LegalCopyright", "")), values
    assert values.get("CompanyName") == "the wordbench developers"
    assert values.get("ProductVersion") == windows_packages.version
    assert values.get("OriginalFilename") == os.path.basename(windows_packages.setup), values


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


def test_the_uninstallers_version_resource_does_not_call_it_setup(installation):
    """It is the installer's own (makensis writes the uninstaller from the
    installer's stub), so it describes both."""
    resources = run([WINDRES, "-i", os.path.join(installation.folder, "Uninstall.exe"), "-O", "rc"]
                    ).stdout.decode(errors="replace")
    values = dict(re.findall(r'VALUE "(\w+)", "([^"]*)"', resources))
    assert values.get("FileDescription") == "wordbench installer and uninstaller", values
    assert values.get("FileVersion") == installation.packages.version, values


def test_the_start_menu_shortcut_starts_the_program(installation):
    with open(installation.shortcut, "rb") as shortcut:
        assert b"wordbench.exe" in shortcut.read()


@pytest.mark.parametrize("name, pattern", [
    ("DisplayName", r"wordbench"),
    ("DisplayVersion", r"{version}"),
    ("Publisher", r"the wordbench developers"),
    ("DisplayIcon", r".*\\Programs\\wordbench\\wordbench\.exe"),
    ("UninstallString", r'".*\\Programs\\wordbench\\Uninstall\.exe"'),
    ("QuietUninstallString", r'".*\\Programs\\wordbench\\Uninstall\.exe" /S _\?=.*\\Programs\\wordbench'),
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

@pytest.mark.parametrize("step", ["upgrade", "uninstall in place", "quiet uninstall string", "uninstall"])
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
            result = installation.uninstall_in_place(env=env)
            assert result.returncode == RUNNING
        elif step == "quiet uninstall string":
            result = installation.quiet_uninstall(env=env)
            assert result.returncode == RUNNING
        else:
            # It returns at once, its copy in a temporary folder (~nsu*.tmp)
            # doing the work. The copy can come and go between two looks at
            # the processes (on a loaded machine one look takes longer than
            # the copy lives), so its end is read from the output both hold:
            # the copy inherits the uninstaller's, which ends when the last
            # of them has.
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
        assert desk.program.running(), "the program ended"
        assert installation.state() == before
        # A refused uninstall leaves nothing of its own either.
        installation.await_no_leftovers()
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


def test_the_program_started_while_the_folder_page_is_shown_stops_the_install_before_it_writes(
        processes, installation, shots):
    """Install looks again: the question to close the program, and Cancel
    leaves the installed version as it was."""
    before = installation.state()
    with wine_desk(processes, installation.prefix, installation.folder, shots) as desk:
        setup = processes.start([WINE_RUN, installation.prefix, installation.setup], env=desk.wine.env)
        wizard = desk.display.find_window(installation.title, 90)
        shown = None
        for page, key in PAGES[:3]:
            desk.display.activate(wizard)
            shown = wait_for(f"the {page} page", lambda: settled(desk.display, wizard, shown), 60)
            if page != "folder":
                desk.display.press(key)
        desk.start()
        desk.display.activate(wizard)
        # Return is Install.
        desk.display.press("Return")
        box = wait_for("the question to close the program",
                       lambda: next((window for window in desk.display.windows(installation.title)
                                     if window != wizard), None), 60, detail=desk.display.describe)
        desk.display.activate(box)
        desk.shot("installer-started-meanwhile")
        desk.display.press("Escape")
        wait_for("the installer to end", lambda: setup.poll() is not None, 30)
        assert setup.returncode == RUNNING
        assert desk.program.running(), "the program ended"
        desk.close(20)
    installation.settle(60)
    assert installation.state() == before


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


# --- uninstalled by a script, in place

@pytest.mark.parametrize("form", ["uninstall in place", "quiet uninstall string"])
def test_an_uninstall_a_script_waits_for_says_so_and_leaves_nothing_behind(form, installation):
    """Run in place, its exit code is the uninstall's: everything but the
    uninstaller itself is gone when it returns, and the uninstaller and
    its folder once it has ended. Installed again after."""
    result = installation.uninstall_in_place() if form == "uninstall in place" else installation.quiet_uninstall()
    assert result.returncode == 0
    assert set(os.listdir(installation.folder)) <= {"Uninstall.exe"}
    assert not os.path.exists(installation.shortcut)
    assert installation.entry() is None, f"the Apps entry {UNINSTALL_KEY} is still there"
    installation.await_no_leftovers(installation.folder)
    result = installation.wine(installation.setup, "/S")
    assert result.returncode == 0
    installation.settle(60)
    assert sorted(os.listdir(installation.folder)) == expected_files()


# --- uninstalled: last

def test_the_silent_uninstall_leaves_nothing_behind(installation):
    result = installation.wine(os.path.join(installation.folder, "Uninstall.exe"), "/S")
    assert result.returncode == 0
    installation.settle(120)
    left = [os.path.join(folder, name) for folder, _, names in os.walk(installation.folder) for name in names]
    assert not os.path.exists(installation.folder), f"left after uninstalling: {left}"
    assert not os.path.exists(installation.shortcut)
    assert installation.entry() is None, f"the Apps entry {UNINSTALL_KEY} is still there"
    installation.await_no_leftovers()


# --- upgrades, downgrades and a second folder, in a prefix of their own

# The commit whose installer the upgrade starts from: the last one whose
# uninstaller knew only its own files and whose installer left an earlier
# version's.
EARLIER_COMMIT = "8a9b00e868f091b872c507e6216b6564c981b1d8"
EARLIER_FILE = "EARLIER.txt"
EARLIER_VERSION = "0.9.0"
# The release before this one, whose installed uninstaller an upgrade runs.
PREVIOUS_RELEASE = "5e164426e47133552ad594db4ab07029c101c6b9"
PREVIOUS_VERSION = "1.0.0"
NEWER_VERSION = "9.0.0"


def another_installer(windows_packages, folder, version, commit=None, extra=None):
    """An installer of VERSION of this build's programs, made by cpack in
    FOLDER from the packaging of COMMIT (by default this tree's), with the
    file EXTRA more."""
    options = ["-D", f"CPACK_PACKAGE_VERSION={version}", "-D", f"CPACK_PACKAGE_FILE_NAME=wordbench-{version}-win64"]
    if commit is not None:
        source = folder / "source"
        source.mkdir()
        archive = run(["git", "-C", SOURCE_DIR, "archive", commit, "packaging/windows", "cmake"]).stdout
        subprocess.run(["tar", "x", "-C", str(source)], input=archive, check=True)
        scripts = ";".join(str(source / "cmake" / name) for name in
                           ("CPackStagedModes.cmake", "CPackStagedTimes.cmake", "CPackUninstallList.cmake"))
        options += ["-D", f"CPACK_MODULE_PATH={source / 'packaging' / 'windows'}",
                    "-D", f"CPACK_PRE_BUILD_SCRIPTS={scripts}", "-D", "CPACK_POST_BUILD_SCRIPTS="]
    if extra is not None:
        files = folder / "extra"
        files.mkdir()
        (files / extra).write_text(f"A file of wordbench {version} alone.\n")
        options += ["-D", f"CPACK_INSTALLED_DIRECTORIES={files};."]
    run(["cpack", "-G", "NSIS64", "--config", "CPackConfig.cmake", "-B", str(folder / "out"), *options],
        cwd=windows_packages.build, seconds=300, what=f"making an installer of {version}")
    return str(folder / "out" / f"wordbench-{version}-win64.exe")


@pytest.fixture(scope="module")
def upgrades(windows_packages, tmp_path_factory):
    """A prefix with nothing installed, and an installer of an earlier
    version, from an earlier commit, with a file more, one of the previous
    release, from its commit, and one of a newer version."""
    made = tmp_path_factory.mktemp("other-installers")
    for prepared in new_prefix(windows_packages, tmp_path_factory, "upgrades", install=False):
        (made / "earlier").mkdir()
        (made / "newer").mkdir()
        prepared.earlier = another_installer(windows_packages, made / "earlier", EARLIER_VERSION,
                                             commit=EARLIER_COMMIT, extra=EARLIER_FILE)
        prepared.newer = another_installer(windows_packages, made / "newer", NEWER_VERSION)
        (made / "previous").mkdir()
        prepared.previous = another_installer(windows_packages, made / "previous", PREVIOUS_VERSION,
                                              commit=PREVIOUS_RELEASE)
        yield prepared


def install(installation, setup, *options, status=0):
    result = installation.wine(setup, "/S", *options)
    assert result.returncode == status, f"{os.path.basename(setup)} /S {' '.join(options)}: {result.returncode}"
    installation.settle(120)


def test_an_upgrade_from_an_earlier_commit_leaves_exactly_this_versions_files(upgrades):
    install(upgrades, upgrades.earlier)
    assert EARLIER_FILE in os.listdir(upgrades.folder)
    install(upgrades, upgrades.setup)
    assert sorted(os.listdir(upgrades.folder)) == expected_files()
    assert upgrades.entry()["DisplayVersion"] == upgrades.packages.version


def contents(folder):
    """Each file of FOLDER with a hash of its bytes."""
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as file:
            found[name] = hashlib.sha256(file.read()).hexdigest()
    return found


def test_an_upgrade_that_fails_part_way_puts_the_installed_version_back(upgrades, processes):
    """A file another program holds open (a console's command writing its
    output into the README, waiting for a line that never comes): the
    earlier version's own uninstaller stops at it, this installer cannot
    write it, and the earlier version's files come back."""
    install(upgrades, upgrades.earlier, "/D=" + upgrades.windows_folder)
    held = "README.txt"
    with held_open(upgrades, processes, upgrades.windows_folder, held):
        before = contents(upgrades.folder)
        # Not waited for to the end of Wine, in which cmd still runs.
        result = upgrades.wine(upgrades.setup, "/S")
        assert result.returncode == FAILED
        after = contents(upgrades.folder)
    assert_same_but_the_held(after, before, held)
    assert upgrades.entry()["DisplayVersion"] == EARLIER_VERSION
    install(upgrades, upgrades.setup)
    assert sorted(os.listdir(upgrades.folder)) == expected_files()


def test_a_silent_downgrade_is_refused_and_changes_nothing_unless_allowed(upgrades):
    install(upgrades, upgrades.newer)
    before = upgrades.state()
    assert before["entry"]["DisplayVersion"] == NEWER_VERSION
    install(upgrades, upgrades.setup, status=NEWER_INSTALLED)
    assert upgrades.state() == before
    install(upgrades, upgrades.setup, "/ALLOWDOWNGRADE")
    assert sorted(os.listdir(upgrades.folder)) == expected_files()
    assert upgrades.entry()["DisplayVersion"] == upgrades.packages.version


@pytest.fixture(scope="module")
def winprobe(tmp_path_factory):
    """tests/win32's winprobe, which reads a window's texts inside Wine,
    built here: the package builds build no tests."""
    need("x86_64-w64-mingw32-g++")
    program = str(tmp_path_factory.mktemp("winprobe") / "winprobe.exe")
    run(["x86_64-w64-mingw32-g++", "-std=c++20", "-O2", "-municode", "-static", "-DUNICODE", "-D_UNICODE",
         "-DWIN32_LEAN_AND_MEAN", "-DNOMINMAX", os.path.join(SOURCE_DIR, "tests", "win32", "winprobe.cpp"),
         "-o", program], seconds=300, what="building winprobe")
    return program


def test_a_downgrade_by_hand_is_asked_for_and_no_changes_nothing(processes, upgrades, shots, winprobe):
    install(upgrades, upgrades.newer)
    before = upgrades.state()
    with wine_desk(processes, upgrades.prefix, upgrades.folder, shots) as desk:
        setup = processes.start([WINE_RUN, upgrades.prefix, upgrades.setup], env=desk.wine.env)
        box = desk.display.find_window(upgrades.title, 90)
        desk.display.activate(box)
        desk.shot("installer-downgrade")
        probe = run([WINE_RUN, upgrades.prefix, winprobe, upgrades.title], env=desk.wine.env, seconds=60,
                    what="winprobe on the downgrade question")
        text = Probe(probe.stdout.decode(errors="replace").replace("\r", "")).static_text or ""
        said = " ".join(text.replace("\\r\\n", " ").split())
        assert (f"wordbench {NEWER_VERSION}, a newer version, is installed. "
                f"Install the older {upgrades.packages.version} in its place?") in said, said
        desk.display.press("n")
        wait_for("the installer to end", lambda: setup.poll() is not None, 30)
        assert setup.returncode == NEWER_INSTALLED
    upgrades.settle(60)
    assert upgrades.state() == before
    install(upgrades, upgrades.setup, "/ALLOWDOWNGRADE")


def test_an_install_into_a_second_folder_moves_the_one_installation_there(upgrades):
    first = upgrades.folder
    second = os.path.join(upgrades.prefix, "drive_c", "Tools", "wordbench")
    install(upgrades, upgrades.setup, "/D=C:\\Tools\\wordbench")
    assert not os.path.exists(first), f"left in the first folder: {os.listdir(first)}"
    assert sorted(os.listdir(second)) == expected_files()
    entry = upgrades.entry()
    assert entry["InstallLocation"] == "C:\\Tools\\wordbench", entry
    with open(upgrades.shortcut, "rb") as shortcut:
        assert b"Tools" in shortcut.read()
    # The upgrade after it goes to where the installation now is.
    install(upgrades, upgrades.setup)
    assert not os.path.exists(first)
    assert sorted(os.listdir(second)) == expected_files()
    upgrades.folder = second
    upgrades.windows_folder = "C:\\Tools\\wordbench"
    result = upgrades.quiet_uninstall()
    assert result.returncode == 0
    assert upgrades.entry() is None
    upgrades.await_no_leftovers(second)


# --- another program's uninstaller, and a move that cannot finish

OTHER_PROGRAM = """Target amd64-unicode
Name "another program"
OutFile "{setup}"
RequestExecutionLevel user
InstallDir "C:\\Other"
SilentInstall silent
Section
  SetOutPath "$INSTDIR"
  FileOpen $0 "$INSTDIR\\other.txt" w
  FileWrite $0 "another program's file"
  FileClose $0
  WriteUninstaller "$INSTDIR\\Uninstall.exe"
SectionEnd
Section "Uninstall"
  Delete "$INSTDIR\\other.txt"
  Delete "$INSTDIR\\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
"""


def test_another_programs_uninstaller_in_the_folder_is_neither_run_nor_overwritten(upgrades, tmp_path):
    """Another NSIS program in C:\\Other, with its Uninstall.exe, which would
    ignore /UPGRADE and uninstall that program: wordbench installed there
    stops before it writes anything, with or without a wordbench installed
    elsewhere."""
    need("makensis")
    setup = tmp_path / "other-setup.exe"
    script = tmp_path / "other.nsi"
    script.write_text(OTHER_PROGRAM.format(setup=setup))
    run(["makensis", "-V2", str(script)], env={"LC_ALL": "C"}, what="making another program's installer")
    install(upgrades, str(setup))
    other = os.path.join(upgrades.prefix, "drive_c", "Other")
    before = contents(other)
    assert sorted(before) == ["Uninstall.exe", "other.txt"]
    # Where no wordbench is installed, and where one is, elsewhere.
    if upgrades.entry() is not None:
        assert upgrades.quiet_uninstall().returncode == 0
    for step in ("none installed", "installed elsewhere"):
        if step == "installed elsewhere":
            install(upgrades, upgrades.setup, "/D=C:\\Tools\\elsewhere")
        entry = upgrades.entry()
        install(upgrades, upgrades.setup, "/D=C:\\Other", status=FAILED)
        assert contents(other) == before, step
        assert upgrades.entry() == entry, step


@contextlib.contextmanager
def held_open(upgrades, processes, folder, name):
    """FOLDER\\NAME held open by another program while the block runs, as a
    console's command holds the file its output goes into: cmd waiting for
    a line that never comes. It and the prefix's Wine server, in which cmd
    still runs, are ended after the block."""
    path = os.path.join(upgrades.prefix, "drive_c", *folder[len("C:\\"):].split("\\"), name)
    with open(path, "rb") as file:
        installed = file.read()
    holder = processes.start([WINE_RUN, upgrades.prefix, "cmd", "/c", f"set /p line= > {folder}\\{name}"],
                             env={"WINEPREFIX": upgrades.prefix, "DISPLAY": None},
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def holds():
        # cmd empties the file as it opens it for the command's output.
        with open(path, "rb") as file:
            return file.read() != installed

    wait_for(f"cmd to hold {folder}\\{name} open", lambda: wine_processes(upgrades.prefix, "set /p") and holds(), 60)
    try:
        yield
    finally:
        processes.stop(holder)
        run(["wineserver", "-k"], env={"WINEPREFIX": upgrades.prefix}, check=False)


def assert_same_but_the_held(after, before, held):
    """AFTER, the hashes of a folder's files, has the files of BEFORE, each
    as it was but the file HELD: what cmd writes into it is its own."""
    assert sorted(after) == sorted(before)
    assert {name: sum for name, sum in after.items() if name != held} == \
        {name: sum for name, sum in before.items() if name != held}


@pytest.mark.parametrize("installed", ["previous release", "this version"])
def test_a_move_whose_uninstall_stops_at_a_file_held_open_keeps_the_installation_where_it_was(
        installed, upgrades, processes):
    """The installed version's uninstaller stops at the held file and leaves
    it and the files after it, the programs among them: the installer puts
    back what it removed and ends with exit code 2, rather than install
    elsewhere and leave those files without an uninstaller."""
    held, moved = "C:\\Tools\\held", "C:\\Tools\\moved"
    first = os.path.join(upgrades.prefix, "drive_c", "Tools", "held")
    second = os.path.join(upgrades.prefix, "drive_c", "Tools", "moved")
    setup = upgrades.previous if installed == "previous release" else upgrades.setup
    version = PREVIOUS_VERSION if installed == "previous release" else upgrades.packages.version
    install(upgrades, setup, "/ALLOWDOWNGRADE", "/D=" + held)
    with held_open(upgrades, processes, held, "README.txt"):
        before = contents(first)
        result = upgrades.wine(upgrades.setup, "/S", "/D=" + moved)
        after = contents(first)
        moved_files = sorted(os.listdir(second)) if os.path.isdir(second) else []
    assert result.returncode == FAILED
    assert_same_but_the_held(after, before, "README.txt")
    assert sorted(after) == expected_files()
    assert moved_files == [], f"installed into {moved} all the same: {moved_files}"
    entry = upgrades.entry()
    assert (entry["InstallLocation"], entry["DisplayVersion"]) == (held, version), entry
    # Once the file is free, the move goes through.
    install(upgrades, upgrades.setup, "/D=" + moved)
    assert not os.path.exists(first), f"left in {held}: {os.listdir(first)}"
    assert sorted(os.listdir(second)) == expected_files()
