#!/usr/bin/env bash
# check.sh [PART...]: builds and runs the tests of each PART named, or of every
# part when none is, installing what the tests need first. The parts:
#   style     the house rules (.clang-format, .flake8) on the lines changed
#             since the merge base with main (scripts/check-style.py)
#   ci        the Linux program and its tests with GCC, warnings as errors:
#             unit tests, the proof that the timed work runs, the window tests
#             and the end-to-end tests on a private X server
#   clang     the same with Clang
#   portable-barriers  the same with Clang over the volatile-store optimiser
#             barriers that Visual C++ builds use
#   sanitize  the unit tests, the companion's verdicts, rank sums and JSON
#             among them, under AddressSanitizer and UndefinedBehaviorSanitizer
#   windows   the Windows program, cross-built with MinGW-w64, its tests under Wine
#   packages  the .deb, .tar.gz, .zip and Windows installer built and checked,
#             then built again in another environment and compared byte for
#             byte
# JOBS sets how many compilers and tests run at once (default: all processors).
set -euo pipefail
cd "$(dirname "$0")"

all_parts=(style ci clang portable-barriers sanitize windows packages)
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=("${all_parts[@]}")
for part in "${parts[@]}"; do
    case " ${all_parts[*]} " in
        *" $part "*) ;;
        *) echo "check.sh: no part '$part'; the parts are: ${all_parts[*]}" >&2; exit 2 ;;
    esac
done

scripts/install-deps.sh test
jobs=${JOBS:-$(nproc)}

for part in "${parts[@]}"; do
    echo "=== $part"
    case $part in
        style)
            /usr/bin/python3 scripts/check-style.py
            ;;
        packages)
            export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
            # pytest tests on the end-to-end harness (tests/e2e/package), with
            # the options of tests/pytest.ini; the desk option is the
            # harness's, the package tests pick their own.
            (cd tests/e2e && PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest --desk=linux-x11 package)
            ;;
        *)
            cmake --preset "$part"
            cmake --build --preset "$part" -j "$jobs"
            ctest --preset "$part" -j "$jobs" --timeout 600
            ;;
    esac
done
