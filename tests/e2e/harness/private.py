"""A home and a temporary folder of a test run's own, so that nothing a test
or a program it starts writes there (a window manager's cache, a desktop
database, Wine's or a lint tool's scratch files, pytest's own folders) is
left behind: a new folder of WORDBENCH_TEST_TMPDIR (the build tree's, as the
test presets and check.sh give it), or of the system's temporary folder,
removed when the run ends. A run started inside such a run keeps its
parent's."""

import atexit
import contextlib
import os
import shutil
import tempfile

# The names that lead a program to the user's home or temporary folders,
# each set to a folder of the run's own; the XDG ones default to the new home.
_PLACES = {"HOME": "home", "TMPDIR": "tmp", "TMP": "tmp", "TEMP": "tmp", "XDG_RUNTIME_DIR": "runtime"}
_UNSET = ("XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME")
_MARK = "WORDBENCH_PRIVATE_HOME"


def make():
    """Makes the folders and points this process's environment at them; the
    folder, removed when this process ends (or by remove() before), or None
    where this run has its parent's."""
    if os.environ.get(_MARK):
        return None
    base = os.environ.get("WORDBENCH_TEST_TMPDIR") or None
    if base:
        os.makedirs(base, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="test-run.", dir=base)
    # The tests' own folders are no part of the repository the build tree
    # may lie in: git, run in one, finds no commit.
    ceilings = os.environ.get("GIT_CEILING_DIRECTORIES")
    os.environ["GIT_CEILING_DIRECTORIES"] = os.pathsep.join(filter(None, (ceilings, os.path.realpath(folder))))
    # Sockets are made in these folders (a compositor's, a browser's), and
    # a socket's path is short (108 bytes); tools take paths with spaces
    # badly: where the build tree's path is long or holds a space, they are
    # reached through a short link in the system's temporary folder,
    # removed with them.
    if base and (len(folder) > 40 or any(character.isspace() for character in folder)):
        link = _short_link(folder)
        if link is not None:
            atexit.register(_unlink, link)
            folder = link
    # The third-party cache stays the user's: a package build in a new home
    # would fetch and build every library again.
    if not os.environ.get("WORDBENCH_CACHE_DIR"):
        cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
        os.environ["WORDBENCH_CACHE_DIR"] = os.path.join(cache, "wordbench")
    for name, place in _PLACES.items():
        path = os.path.join(folder, place)
        os.makedirs(path, mode=0o700, exist_ok=True)
        os.environ[name] = path
    for name in _UNSET:
        os.environ.pop(name, None)
    os.environ[_MARK] = folder
    tempfile.tempdir = None
    # At the very end: what pytest tidies in it at its exit comes first.
    atexit.register(remove, folder)
    return folder


def _short_link(folder):
    """A new symbolic link to FOLDER in the system's temporary folder."""
    for _ in range(100):
        link = os.path.join(tempfile.gettempdir(), f"wb-{os.urandom(4).hex()}")
        try:
            os.symlink(folder, link)
            return link
        except FileExistsError:
            continue
    return None


def _unlink(link):
    with contextlib.suppress(FileNotFoundError):
        os.unlink(link)


def remove(folder):
    if folder is None:
        return
    if os.path.islink(folder):
        target = os.path.realpath(folder)
        _unlink(folder)
        folder = target
    shutil.rmtree(folder, ignore_errors=True)


@contextlib.contextmanager
def private_home():
    """make() for the time of the block, then remove()."""
    folder = make()
    try:
        yield
    finally:
        remove(folder)
