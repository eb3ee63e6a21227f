"""What wordbench-bench takes from the system at run time on Linux: libunwind
is linked into it, and C++ exceptions are still thrown by the C++ runtime's
own unwinder."""

import os
import re
import subprocess

import pytest

pytestmark = pytest.mark.needs("linux")


def _output(command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, timeout=60, **options).stdout


@pytest.fixture
def linux_program(companion):
    if companion.windows:
        pytest.skip("the Linux program")
    return companion.program


def test_no_library_of_libunwind_is_needed(linux_program):
    """None of libunwind's libraries, nor the liblzma that Debian's bring."""
    needed = re.findall(r"\(NEEDED\).*\[(.*)\]", _output(["readelf", "-d", linux_program]))
    assert needed, f"no NEEDED entries read from {linux_program}"
    assert not [name for name in needed if re.match(r"lib(unwind|lzma)", name)], \
        f"{linux_program} needs {', '.join(needed)}"


def test_the_cpp_runtime_throws(linux_program):
    """The program defines none of the unwinding interface (libunwind's, linked
    in, would take over every throw), and the C++ library's calls of it are
    bound to libgcc_s."""
    symbols = [line.split()[-1] for line in _output(["nm", "--defined-only", linux_program]).splitlines()]
    assert not [name for name in symbols if name.startswith("_Unwind_")], \
        f"{linux_program} defines the unwinding interface"
    # Every symbol bound at start, so that the binding of a throw is seen
    # without throwing.
    ran = subprocess.run([linux_program, "--benchmark_list_tests"], capture_output=True, text=True, timeout=60,
                         env=dict(os.environ, LD_BIND_NOW="1", LD_DEBUG="bindings"))
    assert ran.returncode == 0, ran.stderr
    bindings = re.findall(r"binding file (\S+) \[\d+\] to (\S+) \[\d+\]: normal symbol `_Unwind_RaiseException'",
                          ran.stderr)
    assert [by for by, _ in bindings if re.search(r"/libstdc\+\+\.so", by)], \
        "no binding of the C++ library's _Unwind_RaiseException seen"
    assert all(re.search(r"/libgcc_s\.so", to) for _, to in bindings), \
        f"_Unwind_RaiseException bound elsewhere than to libgcc_s: {bindings}"
