"""./run.sh and ./run.sh bench as a fresh clone runs them, with the
installer and CMake stood in for: standard output holds the program's output
alone, so that ./run.sh bench --benchmark_format=json | jq . reads JSON;
the build's output is shown, on standard error, only when the build fails."""

import os
import shutil
import stat
from pathlib import Path

import pytest

from harness.processes import run

# run.sh is the Linux start; the programs it builds are stood in for.
pytestmark = pytest.mark.needs("linux")

SOURCE = Path(__file__).resolve().parents[2]

# Both say on stdout what the real ones say there, and more on stderr.
INSTALLER = """#!/bin/sh
echo "Installing: cmake g++"
"""
CMAKE = """#!/bin/sh
echo "-- The CXX compiler identification is GNU"
echo "-- Could NOT find XKB" >&2
if [ "$1" = --build ]; then
    [ -z "${BUILD_FAILS:-}" ] || { echo "Main.cpp:1: error: the build broke"; exit 2; }
    mkdir -p "build/$3/bin"
    for program in wordbench wordbench-bench; do
        printf '#!/bin/sh\\necho "{\\\\"%s\\\\": \\\\"$*\\\\"}"\\n' "$program" > "build/$3/bin/$program"
        chmod +x "build/$3/bin/$program"
    done
fi
"""


def _executable(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    path.chmod(path.stat().st_mode | stat.S_IXUSR)


@pytest.fixture
def clone(tmp_path):
    """run.sh in a folder of its own, with an installer and a cmake that
    only say things; the PATH that finds that cmake."""
    folder = tmp_path / "wordbench"
    folder.mkdir()
    shutil.copy2(SOURCE / "run.sh", folder / "run.sh")
    _executable(folder / "scripts" / "install-deps.sh", INSTALLER)
    _executable(tmp_path / "bin" / "cmake", CMAKE)
    return folder, f"{tmp_path / 'bin'}{os.pathsep}{os.environ['PATH']}"


@pytest.mark.parametrize("args, program", [
    (["bench", "--benchmark_format=json"], "wordbench-bench"),
    (["--version"], "wordbench"),
])
def test_stdout_is_the_programs_alone(clone, args, program):
    folder, path = clone
    ran = run([str(folder / "run.sh"), *args], env={"PATH": path}, check=False)
    out, err = ran.stdout.decode(), ran.stderr.decode()
    assert ran.returncode == 0, err
    given = " ".join(args[1:] if args[0] == "bench" else args)
    assert out == f'{{"{program}": "{given}"}}\n', f"--- stdout\n{out}--- stderr\n{err}"
    assert "Could NOT find XKB" not in err, "the build's output, though the build went well"


def test_a_failed_build_shows_its_output(clone):
    folder, path = clone
    ran = run([str(folder / "run.sh"), "bench"], env={"PATH": path, "BUILD_FAILS": "1"}, check=False)
    out, err = ran.stdout.decode(), ran.stderr.decode()
    assert ran.returncode != 0
    assert out == "", out
    assert "Main.cpp:1: error: the build broke" in err and "Could NOT find XKB" in err, err
