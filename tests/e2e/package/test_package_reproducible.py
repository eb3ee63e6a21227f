"""The packages (.deb, .tar.gz, .zip and the Windows installer) are the same
bytes when the same commit is built again in another environment: another
folder of another depth and name, on another kind of file system where it
can (tmpfs, which lists a folder's files in another order than ext4), another
umask, a Turkish locale, another user (where this check runs as root), fewer
processors, another time zone and a year later, under faketime, so that
nothing in the build may read the clock. The first build is the one the other
package checks made in build/; the second is made from a fresh clone. With
uncommitted changes in the tree both are made from clones of the commit.
The two workflows of a build run at the same time. The second build takes
the third-party libraries from a copy of the cache entries the first linked,
and the sources it read itself, in a folder of its own, with no network: they
are built once per toolchain and flag set on a machine, with the folders they
are built in mapped away, as every other build takes them; what varies here
is everything the project's own build and packaging could read.
Where files differ, the failure names them and says why, from diffoscope."""

import concurrent.futures
import os
import pwd
import shutil
import subprocess
import tempfile

import pytest

from harness.packages import NO_NETWORK, SOURCE_DIR, build_workflow, cache_value, need
from harness.processes import run

WORKFLOWS = ("package", "package-windows")
PACKAGE_SUFFIXES = (".deb", ".tar.gz", ".zip", ".exe")
# What the second build differs in beyond its folder.
LOCALE = "tr_TR.UTF-8"
TIME_ZONE = "Pacific/Kiritimati"
LATER = "+365d"
SECOND_UMASK = 0o022
OTHER_USER = "nobody"


def packages_of(tree):
    """The package files a build in TREE made, relative to TREE."""
    found = []
    for preset in WORKFLOWS:
        folder = os.path.join(tree, "build", preset)
        if os.path.isdir(folder):
            found += [os.path.join("build", preset, name) for name in sorted(os.listdir(folder))
                      if name.endswith(PACKAGE_SUFFIXES) and os.path.isfile(os.path.join(folder, name))]
    return found


def clone(destination):
    run(["git", "clone", "--quiet", "--no-hardlinks", SOURCE_DIR, destination], what="cloning the commit")
    head = run(["git", "-C", SOURCE_DIR, "rev-parse", "HEAD"]).stdout.decode().strip()
    run(["git", "-C", destination, "checkout", "--quiet", head], what="checking out the commit")


def turkish_locale(folder):
    """LOCPATH for a Turkish locale compiled into FOLDER, since the machine
    need not have one generated."""
    need("localedef")
    locales = os.path.join(folder, "locales")
    os.makedirs(locales)
    run(["localedef", "-i", "tr_TR", "-f", "UTF-8", os.path.join(locales, LOCALE)], check=False,
        what="compiling the Turkish locale")
    assert os.path.isdir(os.path.join(locales, LOCALE)), "localedef could not compile tr_TR.UTF-8"
    return locales


@pytest.fixture(scope="module")
def second_place():
    """A new folder for the second build, on tmpfs where this tree is not;
    removed afterwards."""
    base = tempfile.gettempdir()
    if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) \
            and run(["stat", "-f", "-c", "%T", "/dev/shm"]).stdout.strip() == b"tmpfs" \
            and run(["stat", "-f", "-c", "%T", SOURCE_DIR]).stdout.strip() != b"tmpfs":
        base = "/dev/shm"
    folder = tempfile.mkdtemp(prefix="wordbench-second.", dir=base)
    os.chmod(folder, 0o755)
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def uncommitted():
    return bool(run(["git", "-C", SOURCE_DIR, "status", "--porcelain", "--untracked-files=no"]).stdout)


@pytest.fixture(scope="module")
def first_build(linux_packages, windows_packages, tmp_path_factory):
    """The tree of the first build: this one, or, with uncommitted changes, a
    clone of the commit built the same way."""
    if not uncommitted():
        return SOURCE_DIR
    tree = str(tmp_path_factory.mktemp("first") / "wordbench")
    print("note: uncommitted changes: both builds are made from clones of the commit")
    clone(tree)
    both(lambda preset: build_workflow(tree, preset, f"{tree}.{preset}.log"))
    return tree


def both(build):
    """BUILD(preset) for each workflow, at the same time: their build folders
    are apart."""
    with concurrent.futures.ThreadPoolExecutor(len(WORKFLOWS)) as pool:
        for done in [pool.submit(build, preset) for preset in WORKFLOWS]:
            done.result()


def lent_cache(first_build, folder):
    """A third-party cache in FOLDER holding the entries the first build
    linked and the sources it read itself, copied: the libraries are built
    once per toolchain and flag set on a machine, and the second build takes
    them as another build would, from a cache that lies elsewhere and belongs
    to its user, with nothing to fetch."""
    cache = os.path.join(folder, "third-party-cache")
    for preset in WORKFLOWS:
        build = os.path.join(first_build, "build", preset)
        for name, kind in (("WORDBENCH_THIRD_PARTY_ENTRIES", "builds"), ("WORDBENCH_THIRD_PARTY_SOURCES", "sources")):
            for entry in filter(None, cache_value(build, name).split(";")):
                target = os.path.join(cache, kind, os.path.basename(entry))
                if not os.path.isdir(target):
                    shutil.copytree(entry, target, symlinks=True)
    return cache


@pytest.fixture(scope="module")
def first_configured(request):
    """The tree of the first build once it is configured, which is all the
    second build takes from it (the cache entries it links, the sources it
    reads): this one, whose workflows go on building meanwhile, or, with
    uncommitted changes, the clone first_build makes, built."""
    if uncommitted():
        return request.getfixturevalue("first_build")
    request.getfixturevalue("workflows_configured")
    return SOURCE_DIR


@pytest.fixture(scope="module")
def second_build(second_place, first_configured):
    """The second build, in another environment in every way listed above,
    made while the first one's workflows still build."""
    need("faketime", "taskset")
    tree = os.path.join(second_place, "build-place", "wb")
    clone(tree)
    jobs = int(os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or os.cpu_count())
    processors = sorted(os.sched_getaffinity(0))[:max(1, jobs - 1)]
    env = {
        "TZ": TIME_ZONE, "LOCPATH": turkish_locale(second_place), "LC_ALL": LOCALE, "LANG": LOCALE,
        "LANGUAGE": None, "CMAKE_BUILD_PARALLEL_LEVEL": str(len(processors)),
        # The clock a year later, and the files' times as they are:
        # faketime would shift the times some programs read and not others.
        "NO_FAKE_STAT": "1",
        "WORDBENCH_CACHE_DIR": lent_cache(first_configured, second_place),
        # With no network: the lent cache holds all it needs.
        **NO_NETWORK,
        # Every object compiled afresh, not taken from the compiler cache the
        # first build's objects came from, so that the packages cannot
        # depend on what it holds.
        "CCACHE_DISABLE": "1",
    }
    user = None
    if os.geteuid() == 0:
        entry = pwd.getpwnam(OTHER_USER)
        user = (entry.pw_uid, entry.pw_gid)
        home = os.path.join(second_place, "home")
        temporary = os.path.join(second_place, "tmp")
        os.makedirs(home)
        os.makedirs(temporary)
        # Its own home and temporary folder: this run's are this user's.
        env.update(HOME=home, USER=OTHER_USER, LOGNAME=OTHER_USER, TMPDIR=temporary, TMP=temporary, TEMP=temporary,
                   XDG_RUNTIME_DIR=None)
        run(["chown", "-R", f"{entry.pw_uid}:{entry.pw_gid}", second_place], what="handing the clone over")
    else:
        print("note: not root, so the second build is made by the same user")
    print(f"second build in {tree} ({run(['stat', '-f', '-c', '%T', second_place]).stdout.decode().strip()}): "
          f"umask {SECOND_UMASK:03o}, {LOCALE}, {TIME_ZONE}, {LATER}, {len(processors)} processors"
          + (f", user {OTHER_USER}" if user else ""))
    cpus = ["taskset", "-c", ",".join(map(str, processors))]
    # The build and the packaging a year later. The configure step, which
    # fetches Debian's sources, keeps the real clock: apt checks the
    # archive's signatures and validity against it, and dpkg-source fails
    # under faketime, which passes a time set to "now" broken.
    both(lambda preset: build_workflow(tree, preset, os.path.join(second_place, f"{preset}.log"), env=env,
                                       umask=SECOND_UMASK, wrapper=[*cpus, "faketime", "-f", LATER],
                                       configure_wrapper=cpus, user=user))
    return tree


def why(first, second):
    """diffoscope's account of how FIRST and SECOND differ, its first lines."""
    if shutil.which("diffoscope") is None:
        return "(diffoscope, when installed, says why)"
    result = subprocess.run(["diffoscope", "--text", "-", "--max-report-size", "40000", first, second],
                            capture_output=True, text=True, errors="replace")
    return "\n".join(result.stdout.splitlines()[:80])


# The second build first: it needs only the first's configure steps.
def test_a_second_build_in_another_environment_makes_the_same_packages(second_build, first_build):
    files = packages_of(first_build)
    assert len(files) >= 4, f"expected four packages in {first_build}/build, found {files}"
    assert packages_of(second_build) == files, "the two builds made different packages"
    differing = []
    # The archives first: diffoscope says more of them than of an installer.
    for name in sorted(files, key=lambda name: name.endswith(".exe")):
        with open(os.path.join(first_build, name), "rb") as one, open(os.path.join(second_build, name), "rb") as other:
            same = one.read() == other.read()
        print(f"{os.path.basename(name)}: {'the same bytes' if same else 'differs'}")
        if not same:
            differing.append(name)
    assert not differing, "\n\n".join(f"{name} differs between the builds:\n"
                                      f"{why(os.path.join(first_build, name), os.path.join(second_build, name))}"
                                      for name in differing[:1]) + \
        (f"\n\nand {', '.join(differing[1:])}" if differing[1:] else "")
