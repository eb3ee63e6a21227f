"""The third-party sources a package is built from are exactly the pinned
ones: cmake/debian-source.sh, which the configure step fetches them with,
against a local archive that apt reads as a source of packages (a file: URI
the deb-src entries are derived from), and against a local folder of source
packages. A small native source package made here stands in for the
libraries; a pin that asks for another version, or another checksum, than
what comes stops the fetch with the one line that says what is needed and
how to supply it."""

import hashlib
import os
import re
import shutil
import subprocess
import urllib.parse

import pytest

from harness.packages import SOURCE_DIR, need
from harness.processes import run

FETCH = os.path.join(SOURCE_DIR, "cmake", "debian-source.sh")
PACKAGE = "wordbench-pin-probe"
VERSION = "1.0-1"
SUPPLY = (r"Supply it either from a folder holding {package}_{version}\.dsc and the archives it names "
          r"\(-DWORDBENCH_THIRD_PARTY_ARCHIVES=<folder>\), or from another source of packages that serves it "
          r"\(WORDBENCH_APT_ETC=<folder with a sources\.list naming it>\)$")


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    """A folder holding the source package PACKAGE at VERSION (a .dsc and its
    archives) with the Sources index apt reads, and an apt configuration
    whose one entry names it."""
    need("dpkg-source", "dpkg-scansources", "apt-get")
    top = tmp_path_factory.mktemp("archive")
    tree = top / "tree"
    (tree / "debian" / "source").mkdir(parents=True)
    (tree / "debian" / "source" / "format").write_text("3.0 (quilt)\n")
    (tree / "debian" / "control").write_text(
        f"Source: {PACKAGE}\nMaintainer: Nobody <nobody@localhost>\n\n"
        f"Package: {PACKAGE}\nArchitecture: all\nDescription: probe\n probe\n")
    (tree / "debian" / "changelog").write_text(
        f"{PACKAGE} ({VERSION}) unstable; urgency=low\n\n  * Probe.\n\n"
        " -- Nobody <nobody@localhost>  Thu, 01 Jan 2026 00:00:00 +0000\n")
    (tree / "README").write_text("the probe's source\n")
    upstream = VERSION.rsplit("-", 1)[0]
    run(["tar", "-C", str(top), "--transform", f"s,^tree,{PACKAGE}-{upstream},", "--exclude", "tree/debian",
         "-czf", str(top / f"{PACKAGE}_{upstream}.orig.tar.gz"), "tree"], what="packing the upstream sources")
    run(["dpkg-source", "-b", "tree"], cwd=str(top), what="building the probe's source package")
    pool = top / "pool"
    pool.mkdir()
    for name in os.listdir(top):
        if name.startswith(f"{PACKAGE}_"):
            shutil.move(str(top / name), str(pool / name))
    index = run(["dpkg-scansources", "."], cwd=str(pool), what="indexing the archive").stdout
    (pool / "Sources").write_bytes(index)
    etc = top / "etc"
    etc.mkdir()
    # A URI: a space in the temporary folder's path is written %20.
    (etc / "sources.list").write_text(f"deb [trusted=yes] file:{urllib.parse.quote(str(pool))} ./\n")
    return pool, etc


def sha256(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def fetch_process(tmp_path, etc, version, checksum, archives=None):
    """The fetch of PACKAGE at VERSION pinned with CHECKSUM into the cache
    folder of TMP_PATH, apt's entries derived from ETC, ended."""
    env = dict(os.environ, WORDBENCH_APT_ETC=str(etc), WORDBENCH_THIRD_PARTY_ARCHIVES=str(archives or ""))
    return subprocess.run([FETCH, str(tmp_path / "sources"), PACKAGE, version, checksum], env=env,
                          capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=120)


def fetch(tmp_path, etc, version, checksum, archives=None):
    """fetch_process's status, output and last line on stderr."""
    result = fetch_process(tmp_path, etc, version, checksum, archives)
    lines = result.stderr.strip().splitlines()
    return result.returncode, result.stdout, lines[-1] if lines else ""


def test_the_pinned_version_with_its_checksum_is_fetched_and_unpacked_once(archive, tmp_path):
    pool, etc = archive
    checksum = sha256(pool / f"{PACKAGE}_{VERSION}.dsc")
    status, out, last = fetch(tmp_path, etc, VERSION, checksum)
    assert status == 0, last
    tree = out.strip()
    assert tree == str(tmp_path / "sources" / f"{PACKAGE}-{VERSION}")
    with open(os.path.join(tree, "README")) as readme:
        assert readme.read() == "the probe's source\n"
    # Once there, it is taken as it is: no source of packages is asked again.
    status, again, last = fetch(tmp_path, tmp_path / "no-apt", VERSION, checksum)
    assert (status, again) == (0, out), last


def doctored(pool, tmp_path):
    """A copy of the archive's files whose upstream archive has other bytes
    than the .dsc's checksums say."""
    folder = tmp_path / "doctored"
    shutil.copytree(pool, folder)
    [orig] = [name for name in os.listdir(folder) if name.endswith(".orig.tar.gz")]
    with open(folder / orig, "ab") as archive_file:
        archive_file.write(b"\0")
    return folder


@pytest.mark.parametrize("case", ["another version", "another checksum", "an archive that differs",
                                  "a folder without it", "an apt that cannot fetch"])
def test_what_differs_from_the_pin_stops_the_fetch_with_one_line(case, archive, tmp_path):
    pool, etc = archive
    checksum = sha256(pool / f"{PACKAGE}_{VERSION}.dsc")
    version, archives, why, status_wanted = {
        "another version": ("2.0-1", None, r"the apt sources derived from .+ serve only 1\.0-1", 1),
        "another checksum": (VERSION, None, rf"the {PACKAGE}_{VERSION}\.dsc that came has the SHA-256 "
                                            rf"{checksum}, not the pinned 0{{64}}", 3),
        "an archive that differs": (VERSION, doctored(pool, tmp_path),
                                    rf"dpkg-source could not unpack {PACKAGE}_{VERSION}\.dsc: an archive it "
                                    r"names differs from its checksum, or is missing", 3),
        "a folder without it": ("2.0-1", pool, r"the apt sources derived from .+ serve only 1\.0-1", 1),
        # apt-get update ends with status 0 all the same.
        "an apt that cannot fetch": (VERSION, None, r"apt-get update failed for the deb-src entries derived "
                                                    r"from .+ \(Failed to fetch http://127\.0\.0\.1:9/\S+ .*\)", 1),
    }[case]
    if case == "an apt that cannot fetch":
        etc = tmp_path / "unreachable"
        etc.mkdir()
        (etc / "sources.list").write_text("deb [trusted=yes] http://127.0.0.1:9/debian ./\n")
    pinned = "0" * 64 if case == "another checksum" else checksum
    status, out, last = fetch(tmp_path, etc, version, pinned, archives)
    assert status == status_wanted, last
    assert out == "", "a tree was given for sources that are not the pinned ones"
    assert re.fullmatch(rf"{PACKAGE} {re.escape(version)}, the version cmake/third-party-pins\.txt pins, "
                        rf"cannot be had: {why}\. " + SUPPLY.format(package=PACKAGE, version=re.escape(version)),
                        last), last
    assert not (tmp_path / "sources" / f"{PACKAGE}-{version}").exists()


def test_a_folder_of_source_packages_supplies_the_pin_without_apt(archive, tmp_path):
    pool, _ = archive
    (tmp_path / "empty-apt").mkdir()
    status, out, last = fetch(tmp_path, tmp_path / "empty-apt", VERSION, sha256(pool / f"{PACKAGE}_{VERSION}.dsc"),
                              archives=pool)
    assert status == 0, last
    assert os.path.isfile(os.path.join(out.strip(), "README"))


def test_an_unpacked_tree_is_taken_only_as_it_was_unpacked(archive, tmp_path):
    """A file of the cached tree that changed (an edit, a disk's fault) gets
    its tree unpacked again, from the download kept beside it, with a note
    the configure shows; what an unpack ended midway left is removed."""
    pool, etc = archive
    checksum = sha256(pool / f"{PACKAGE}_{VERSION}.dsc")
    status, out, last = fetch(tmp_path, etc, VERSION, checksum)
    assert status == 0, last
    tree = out.strip()
    with open(os.path.join(tree, "README"), "a") as readme:
        readme.write("an edit\n")
    leftover = tmp_path / "sources" / f"{PACKAGE}-{VERSION}.unpacking.tmp-extract.Xy12"
    leftover.mkdir()
    # No source of packages this time: the download is all there is.
    result = fetch_process(tmp_path, tmp_path / "no-apt", VERSION, checksum)
    assert (result.returncode, result.stdout) == (0, out), result.stderr
    with open(os.path.join(tree, "README")) as readme:
        assert readme.read() == "the probe's source\n"
    assert f"note: {PACKAGE} {VERSION}: the files in {tree} differ from those unpacked; unpacked again" \
        in result.stderr.splitlines(), result.stderr
    assert not leftover.exists(), "the leftover of an unpack ended midway is still there"


def test_the_lists_apt_fetched_minutes_ago_serve_the_next_fetch(archive, tmp_path):
    """A configure fetches in more than one go, and a check's parts
    configure at once: one apt-get update serves them all."""
    pool, etc = archive
    checksum = sha256(pool / f"{PACKAGE}_{VERSION}.dsc")
    status, out, last = fetch(tmp_path, etc, VERSION, checksum)
    assert status == 0, last
    updated = tmp_path / "sources" / "apt" / "updated"
    before = updated.stat().st_mtime_ns
    shutil.rmtree(out.strip())
    shutil.rmtree(tmp_path / "sources" / "download")
    status, again, last = fetch(tmp_path, etc, VERSION, checksum)
    assert (status, again) == (0, out), last
    assert updated.stat().st_mtime_ns == before, "apt-get update ran again"
