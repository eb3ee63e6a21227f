"""The third-party cache as a build engineer meets it, with no network at all
(an unreachable proxy): a tree and a cache at paths with spaces, seeded with
nothing but the downloads the package build fetched; a build that keeps to
its cache when it configures itself again without being told where it is; a
cache entry or an unpacked source that changed, made again from what is
verified; a home that cannot be written; a build that must have every
feature and cannot."""

import os
import re
import shutil
import subprocess

import pytest

from harness.packages import NO_NETWORK, SOURCE_DIR, cache_value, pinned_sources, tail
from harness.pins import pins
from harness.processes import command_environment

OFFLINE = {**NO_NETWORK, "no_proxy": None}
# The companion alone: the window needs more than the third-party cache.
BENCH_ONLY = ["-DWORDBENCH_BUILD_GUI=OFF", "-DWORDBENCH_BUILD_TESTS=OFF", "-DWORDBENCH_REQUIRE_BENCH=ON"]
SETTING = r"WORDBENCH_CACHE_DIR \(-DWORDBENCH_CACHE_DIR=<folder> or the environment variable\)"


def cmake(arguments, log, env=None, wrapper=(), check=True):
    """cmake ARGUMENTS, offline, with the environment changes ENV, through the
    command prefix WRAPPER; its status and output (also in LOG)."""
    environment = command_environment({**OFFLINE, **(env or {})})
    os.makedirs(os.path.dirname(log), exist_ok=True)
    with open(log, "w") as out:
        status = subprocess.run([*wrapper, "cmake", *arguments], env=environment, stdout=out,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=1200).returncode
    with open(log, errors="replace") as out:
        output = out.read()
    assert not check or status == 0, f"cmake {' '.join(arguments)} failed with status {status}:\n{tail(log)}"
    return status, output


def read_only(folder):
    """A command prefix under which FOLDER cannot be written: a read-only
    mount of it in a namespace of the command's own where this check runs as
    root (whom modes do not stop), its modes otherwise."""
    if os.geteuid() == 0:
        return ["unshare", "--mount", "sh", "-c", 'mount --bind -o ro "$0" "$0" && exec "$@"', str(folder)]
    os.chmod(folder, 0o555)
    return []


def one_line_error(output):
    """The text of the configure's error, its lines joined."""
    match = re.search(r"CMake Error at [^\n]*:\n(.*?)\n(Call Stack|-- Configuring incomplete)", output, re.S)
    assert match, f"no error in:\n{output[-3000:]}"
    return " ".join(match.group(1).split())


@pytest.fixture(scope="module")
def place(linux_packages, tmp_path_factory):
    """A copy of this tree, and a third-party cache holding only the
    downloads of the companion's libraries (as fetched by the package
    build), both under a folder whose name holds a space."""
    top = tmp_path_factory.mktemp("cache") / "with space"
    tree = top / "word bench"
    files = subprocess.run(["git", "-C", SOURCE_DIR, "ls-files", "-z"], capture_output=True,
                           check=True).stdout.decode().split("\0")
    for name in filter(None, files):
        if os.path.isfile(os.path.join(SOURCE_DIR, name)):
            os.makedirs(tree / os.path.dirname(name), exist_ok=True)
            shutil.copy2(os.path.join(SOURCE_DIR, name), tree / name)
    machine = cache_value(linux_packages.build, "WORDBENCH_CACHE_DIR")
    cache = top / "third party cache"
    for name in os.listdir(os.path.join(machine, "sources", "download")):
        if not name.startswith("wlroots"):
            shutil.copytree(os.path.join(machine, "sources", "download", name), cache / "sources" / "download" / name)
    yield tree, cache
    shutil.rmtree(top, ignore_errors=True)


@pytest.fixture(scope="module")
def built(place):
    """The companion configured and built in the copy, from the cache."""
    tree, cache = place
    build = tree / "build" / "bench"
    cmake(["-S", str(tree), "-B", str(build), *BENCH_ONLY], f"{build}.configure.log",
          env={"WORDBENCH_CACHE_DIR": str(cache)})
    cmake(["--build", str(build), "--target", "wordbench-bench"], f"{build}.build.log")
    return build


def version(build):
    result = subprocess.run([str(build / "bin" / "wordbench-bench"), "--version"], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return result.stdout


def rebuild(tree, build, log):
    """The build of the companion after CMakeLists.txt changed, so that it
    configures itself again, with no WORDBENCH_CACHE_DIR and a home of its
    own; its output."""
    (tree / "CMakeLists.txt").touch()
    home = tree.parent / "another home"
    home.mkdir(exist_ok=True)
    return cmake(["--build", str(build), "--target", "wordbench-bench"], log,
                 env={"WORDBENCH_CACHE_DIR": None, "XDG_CACHE_HOME": None, "HOME": str(home)})[1]


def test_a_tree_and_a_cache_at_paths_with_spaces_build_offline(place, built):
    tree, cache = place
    assert cache_value(built, "WORDBENCH_CACHE_DIR") == str(cache)
    libunwind = re.escape(pins()["libunwind"].upstream_version)
    assert re.search(rf"libunwind {libunwind} \(Debian [^)]*\)", version(built)), version(built)
    for library in os.listdir(cache / "builds"):
        if not library.endswith(".lock"):
            assert os.path.getsize(cache / "builds" / library / ".complete") > 0, library


def test_a_build_configuring_itself_again_keeps_to_its_cache(place, built):
    tree, cache = place
    output = rebuild(tree, built, f"{built}.again.log")
    assert f"-- Third-party cache: {cache}\n" in output, output
    assert "building it" not in output, output
    assert not (tree.parent / "another home" / ".cache").exists(), "the build moved to the default cache"


@pytest.mark.parametrize("change", ["a truncated archive of an entry", "an edited source of a missing entry"])
def test_what_changed_in_the_cache_is_made_again_from_what_is_verified(change, place, built):
    tree, cache = place
    [entry] = [cache / "builds" / name for name in os.listdir(cache / "builds")
               if name.startswith("libunwind-") and not name.endswith(".lock")]
    pinned = f"libunwind {pins()['libunwind'].version}"
    if change == "a truncated archive of an entry":
        with open(entry / "lib" / "libunwind.a", "r+b") as archive:
            archive.truncate(1000)
        remark = f"{pinned}: the files in {entry} differ from those built; built again, from the verified sources"
    else:
        sources = pinned_sources(built, "libunwind")
        assert os.path.dirname(os.path.dirname(sources)) == str(cache), sources
        with open(os.path.join(sources, "src", "mi", "init.c"), "a") as source:
            source.write("#error an edit\n")
        shutil.rmtree(entry)
        remark = f"{pinned}: the files in {sources} differ from those unpacked; unpacked again"
    output = rebuild(tree, built, f"{built}.{change.replace(' ', '-')}.log")
    assert f"-- {remark}\n" in output, output
    assert "libunwind" in version(built)


def test_a_home_that_cannot_be_written_gives_a_cache_in_the_build_tree(place, tmp_path):
    tree, _ = place
    home = tmp_path / "read-only home"
    home.mkdir()
    build = tmp_path / "build"
    _, output = cmake(["-S", str(tree), "-B", str(build), "-DWORDBENCH_BUILD_GUI=OFF", "-DWORDBENCH_BUILD_BENCH=OFF",
                       "-DWORDBENCH_BUILD_TESTS=OFF"], tmp_path / "configure.log",
                      env={"WORDBENCH_CACHE_DIR": None, "XDG_CACHE_HOME": None, "HOME": str(home)},
                      wrapper=read_only(home))
    assert f"-- Third-party cache: not {home}/.cache/wordbench (this user cannot write in {home}/.cache/wordbench), " \
           f"but {build}/_deps/cache; " in output, output
    assert cache_value(build, "WORDBENCH_CACHE_DIR") == f"{build}/_deps/cache"


def test_a_chosen_cache_that_cannot_be_written_stops_naming_the_setting(place, tmp_path):
    tree, _ = place
    cache = tmp_path / "another's cache"
    (cache / "builds").mkdir(parents=True)
    status, output = cmake(["-S", str(tree), "-B", str(tmp_path / "build"), *BENCH_ONLY], tmp_path / "configure.log",
                           env={"WORDBENCH_CACHE_DIR": str(cache)}, wrapper=read_only(cache), check=False)
    assert status != 0
    assert re.fullmatch(rf"The third-party cache {re.escape(str(cache))} cannot be used: this user cannot write in "
                        rf"{re.escape(str(cache))}; name another with {SETTING}", one_line_error(output)), output


def test_a_build_that_must_have_every_feature_stops_where_one_would_be_left_out(place, tmp_path):
    """Copying through data control needs wlroots' sources, which the cache
    lacks and which cannot be fetched offline."""
    tree, cache = place
    status, output = cmake(["-S", str(tree), "-B", str(tmp_path / "build"), "-DWORDBENCH_BUILD_BENCH=OFF",
                            "-DWORDBENCH_BUILD_TESTS=OFF", "-DWORDBENCH_REQUIRE_EVERY_FEATURE=ON"],
                           tmp_path / "configure.log", env={"WORDBENCH_CACHE_DIR": str(cache)}, check=False)
    assert status != 0
    assert re.fullmatch(r"Copying through data control on Wayland is left out: wlroots \S+, the version "
                        r"cmake/third-party-pins\.txt pins, cannot be had: .*; this build must have every feature "
                        r"\(WORDBENCH_REQUIRE_EVERY_FEATURE\)", one_line_error(output)), output
