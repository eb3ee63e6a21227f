"""A home and a temporary folder of a test run's own, so that nothing a test
or a program it starts writes there (a window manager's cache, a desktop
database, Wine's or a lint tool's scratch files, pytest's own folders) is
left behind: a new folder of WORDBENCH_TEST_TMPDIR (the build tree's, as the
test presets and check.sh give it), or of the system's temporary folder
where there is none, or its path is too long for the sockets made in it or
holds a space; removed when the run ends. A run started inside such a run
keeps its parent's."""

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
# The longest WORDBENCH_TEST_TMPDIR under which the sockets still fit.
_LONGEST_BASE = 40


def make():
    """Makes the folders and points this process's environment at them; the
    folder, removed when this process ends (or by remove() before), or None
    where this run has its parent's."""
    if os.environ.get(_MARK):
        return None
    base = os.environ.get("WORDBENCH_TEST_TMPDIR") or None
    # Sockets are made in these folders (a compositor's, a browser's), and a
    # socket's path is short (108 bytes); tools take paths with spaces badly:
    # where the build tree's path is long or holds a space, the folders lie
    # in the system's temporary folder instead (pytest's own resolve links).
    if base and (len(base) > _LONGEST_BASE or any(character.isspace() for character in base)):
        base = None
    if base:
        os.makedirs(base, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="run.", dir=base)
    # The tests' own folders are no part of the repository the build tree
    # may lie in: git, run in one, finds no commit.
    ceilings = os.environ.get("GIT_CEILING_DIRECTORIES")
    os.environ["GIT_CEILING_DIRECTORIES"] = os.pathsep.join(filter(None, (ceilings, os.path.realpath(folder))))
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


def remove(folder):
    if folder is not None:
        shutil.rmtree(folder, ignore_errors=True)


@contextlib.contextmanager
def private_home():
    """make() for the time of the block, then remove()."""
    folder = make()
    try:
        yield
    finally:
        remove(folder)
