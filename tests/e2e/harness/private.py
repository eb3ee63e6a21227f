"""A home and a temporary folder of a test run's own, so that nothing a test
or a program it starts writes there (a window manager's cache, a desktop
database, Wine's or a lint tool's scratch files, pytest's own folders) is
left behind: a new folder of the system's temporary folder, removed when the
run ends. A run started inside such a run keeps its parent's."""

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


def _user_cache():
    """The third-party cache a build of this user takes by default
    (cmake/ThirdPartyCache.cmake), or None where it could not be written."""
    base = os.environ.get("XDG_CACHE_HOME") or (os.environ.get("HOME") and os.path.join(os.environ["HOME"], ".cache"))
    if not base:
        return None
    cache = os.path.join(base, "wordbench")
    existing = cache
    while not os.path.exists(existing):
        existing = os.path.dirname(existing)
    return cache if os.access(existing, os.W_OK) else None


def make():
    """Makes the folders and points this process's environment at them; the
    folder, removed when this process ends (or by remove() before), or None
    where this run has its parent's."""
    if os.environ.get(_MARK):
        return None
    # In the system's temporary folder, not the build tree: the sockets made
    # in it (a compositor's, a browser's, at times two scenarios deep) must
    # fit a socket's path of 108 bytes.
    folder = tempfile.mkdtemp(prefix="wb-run.")
    # The builds of the run (the package workflows) keep to the user's
    # third-party and compiler cache, as any other build of the machine does:
    # the run's own home would give them an empty one, to fetch and build
    # everything into again.
    cache = None if os.environ.get("WORDBENCH_CACHE_DIR") else _user_cache()
    if cache:
        os.environ["WORDBENCH_CACHE_DIR"] = cache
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
