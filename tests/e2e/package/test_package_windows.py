"""The Windows zip: one folder holding exactly the two programs, the user
text, the licence and the notices of the third-party code linked into the
programs; the programs stripped, self-contained, with their manifests and
version resources; the zip recording no owner. Then the programs from the
unpacked zip under Wine. And the companion is never left out of a package."""

import datetime
import os
import re
import stat
import subprocess
import zipfile

import pytest

from harness.packages import SOURCE_DIR, WINE_RUN, need, shows_its_window_and_ends, wine_desk
from harness.pins import pins
from harness.processes import run

PROGRAMS = {"wordbench.exe": "GUI", "wordbench-bench.exe": "console"}
OBJDUMP = "x86_64-w64-mingw32-objdump"
WINDRES = "x86_64-w64-mingw32-windres"
# Info-ZIP's extra fields that record the packer's user and group.
OWNER_FIELDS = {0x7875: "Unix uid/gid (ux)", 0x7855: "Unix uid/gid (Ux)", 0x5855: "Unix (UX)"}


def user_text_crlf():
    with open(os.path.join(SOURCE_DIR, "packaging", "README.user.txt"), "rb") as text:
        return text.read().replace(b"\n", b"\r\n")


def test_the_zip_holds_exactly_the_programs_and_their_documents(windows_packages):
    with zipfile.ZipFile(windows_packages.zip) as archive:
        names = sorted(name for name in archive.namelist() if not name.endswith("/"))
    top = windows_packages.top
    assert names == sorted(f"{top}/{name}" for name in [
        *PROGRAMS, "README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"])


def extra_fields(extra):
    """The ids of a zip member's extra fields."""
    ids = []
    while len(extra) >= 4:
        ident, size = int.from_bytes(extra[0:2], "little"), int.from_bytes(extra[2:4], "little")
        ids.append(ident)
        extra = extra[4 + size:]
    return ids


def test_the_zip_records_no_owner_and_the_modes_and_time_of_a_package(windows_packages):
    # Built as another user, a zip that records its packer is other bytes.
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH") or
                run(["git", "-C", SOURCE_DIR, "log", "-1", "--format=%ct"]).stdout.decode())
    with zipfile.ZipFile(windows_packages.zip) as archive:
        for member in archive.infolist():
            owners = [OWNER_FIELDS[ident] for ident in extra_fields(member.extra) if ident in OWNER_FIELDS]
            assert not owners, f"{member.filename} records its packer: {owners}"
            mode = stat.S_IMODE(member.external_attr >> 16)
            assert mode == (0o755 if member.filename.endswith(".exe") else 0o644), \
                f"{member.filename} has mode {mode:04o}"
            # In UTC; DOS times are in steps of two seconds.
            dated = datetime.datetime(*member.date_time, tzinfo=datetime.timezone.utc).timestamp()
            assert abs(dated - epoch) < 2, f"{member.filename} dated {member.date_time}, the commit {epoch}"


@pytest.mark.parametrize("program", PROGRAMS)
def test_the_program_passes_the_check_of_the_windows_binaries_and_is_stripped(program, zip_tree, windows_packages):
    resources = ["--resources", windows_packages.version] if program == "wordbench.exe" else []
    result = run([os.path.join(SOURCE_DIR, "tests", "win32", "check-exe.sh"), OBJDUMP, WINDRES,
                  str(zip_tree / program), "--kind", PROGRAMS[program], "--stripped", *resources], check=False)
    print(result.stdout.decode())
    assert result.returncode == 0, result.stderr.decode()


@pytest.mark.parametrize("program", PROGRAMS)
def test_the_program_carries_no_time_of_its_own_build(program, zip_tree):
    # None from the linker, or the commit's from cpack's strip, which writes
    # SOURCE_DATE_EPOCH: any other makes every build another file.
    header = run([OBJDUMP, "-p", str(zip_tree / program)], env={"TZ": "UTC"}).stdout.decode()
    stamp = re.search(r"^Time/Date\s+(.*)$", header, re.MULTILINE).group(1).strip()
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH") or
                run(["git", "-C", SOURCE_DIR, "log", "-1", "--format=%ct"]).stdout.decode())
    commit = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
    allowed = {"Thu Jan  1 00:00:00 1970", f"{commit:%a %b} {commit.day:2d} {commit:%H:%M:%S %Y}"}
    assert stamp in allowed


@pytest.mark.parametrize("program", PROGRAMS)
def test_the_version_resource_names_the_maker_and_the_copyright(program, zip_tree, windows_packages):
    resources = run([WINDRES, "-i", str(zip_tree / program), "-O", "rc"]).stdout.decode(errors="replace")
    values = dict(re.findall(r'VALUE "(\w+)", "([^"]*)"', resources))
    with open(os.path.join(SOURCE_DIR, "packaging", "copyright")) as copyright_file:
        years, holder = re.search(r"^Copyright: ([0-9, -]+) (.+)$", copyright_file.read(), re.MULTILINE).groups()
    for name, wanted in [("CompanyName", holder), ("LegalCopyright", f"Copyright {years} {holder}"),
                         ("ProductName", "wordbench"), ("FileVersion", windows_packages.version),
                         ("ProductVersion", windows_packages.version), ("OriginalFilename", program)]:
        assert values.get(name) == wanted, f"{name}: {values.get(name)!r}"
    assert re.search(r"^1 24 ", resources, re.MULTILINE), "no application manifest"


def test_the_companions_manifest_runs_it_with_the_users_rights(zip_tree):
    text = (zip_tree / "wordbench-bench.exe").read_bytes()
    assert b'requestedExecutionLevel level="asInvoker"' in text
    assert b'name="wordbench-bench"' in text


@pytest.mark.parametrize("program", PROGRAMS)
def test_the_program_carries_the_stack_protector(program, zip_tree):
    """Linked in statically: libssp's handler of a smashed canary is in the
    program, which links it only where a function checks one."""
    text = (zip_tree / program).read_bytes()
    assert b"*** stack smashing detected ***" in text, f"{program} is built without the stack protector"


def test_the_licence_notices_and_user_text(zip_tree):
    with open(os.path.join(SOURCE_DIR, "LICENSE"), "rb") as licence:
        assert (zip_tree / "LICENSE.txt").read_bytes() == licence.read()
    # Every program carries MinGW-w64's runtime, the companion also Google
    # Benchmark and Capstone: their licences ask for their notices.
    notices = (zip_tree / "THIRD-PARTY-NOTICES.txt").read_text(errors="replace")
    for what in ("MinGW-w64 runtime", "Google Benchmark", "Capstone"):
        assert re.search(rf"^==== {re.escape(what)}", notices, re.MULTILINE), f"no notices of {what}"
    # Each with the version of the Debian source it is built from.
    with open(os.path.join(SOURCE_DIR, "cmake", "third-party-pins.txt")) as pins:
        pinned = dict(line.split()[1:3] for line in pins if line.split() and not line.startswith("#"))
    for package in ("benchmark", "capstone"):
        assert f"Debian's source package {package}, version {pinned[package]}." in notices.replace("\r\n", "\n")
    # The short text for the user, with the line ends of Windows' editors.
    assert (zip_tree / "README.txt").read_bytes() == user_text_crlf()


def test_the_unzipped_program_shows_its_window_under_wine_and_ends_when_it_is_closed(processes, zip_tree,
                                                                                    zip_prefix, shots):
    with wine_desk(processes, zip_prefix, str(zip_tree), shots) as desk:
        shows_its_window_and_ends(desk, "from-package-windows")


def test_the_unzipped_companion_runs_under_wine_and_prints_its_table(zip_tree, zip_prefix):
    # A short run of one comparison still ends in its table.
    result = run([WINE_RUN, zip_prefix, "./wordbench-bench.exe", "--benchmark_filter=PowersOfTwo/",
                  "--benchmark_min_time=0.01", "--benchmark_repetitions=1"],
                 cwd=str(zip_tree), env={"DISPLAY": None}, seconds=240, check=False)
    out = (result.stdout + result.stderr).decode(errors="replace").replace("\r", "")
    run(["wineserver", "-w"], env={"WINEPREFIX": zip_prefix}, seconds=60, check=False)
    assert re.search(r"^Powers of Two \(median of 1 repetitions", out, re.MULTILINE), out
    assert re.search(r"BitSetByLookup .* ms$", out, re.MULTILINE), out


@pytest.mark.parametrize("required", [True, False], ids=["package preset", "a build of the program alone"])
def test_without_the_companions_sources_a_package_build_stops_and_another_goes_on_saying_so(required, tmp_path):
    """The cross build fetches Google Benchmark's pinned Debian source
    package into an empty cache; here the apt configuration it derives its
    sources from has none."""
    need("x86_64-w64-mingw32-g++")
    (tmp_path / "apt").mkdir()
    result = subprocess.run(
        ["cmake", "--preset", "package-windows", "-B", str(tmp_path / "build"),
         f"-DWORDBENCH_REQUIRE_BENCH={'ON' if required else 'OFF'}"],
        cwd=SOURCE_DIR, env=dict(os.environ, WORDBENCH_APT_ETC=str(tmp_path / "apt"),
                                 WORDBENCH_CACHE_DIR=str(tmp_path / "cache")),
        capture_output=True, text=True, stdin=subprocess.DEVNULL)
    said = " ".join(result.stderr.split())
    version = pins()["google-benchmark"].version
    line = (rf"benchmark {re.escape(version)}, the version cmake/third-party-pins.txt pins, cannot be had: "
            rf"there are no apt source entries in {re.escape(str(tmp_path / 'apt'))} to derive deb-src entries "
            rf"from\. Supply it either from a "
            rf"folder holding benchmark_{re.escape(version)}\.dsc and the archives it names "
            r"\(-DWORDBENCH_THIRD_PARTY_ARCHIVES=<folder>\), or from another source of packages that serves it "
            r"\(WORDBENCH_APT_ETC=")
    if required:
        assert result.returncode != 0, "a package build went on without the companion"
        assert re.search(rf"wordbench-bench cannot be built: {line}", said), said
    else:
        assert result.returncode == 0, said
        assert re.search(rf"wordbench-bench is not built: {line}", said), said

