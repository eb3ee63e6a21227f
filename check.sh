#!/usr/bin/env bash
# check.sh [PART...]: builds and runs the tests of each PART named, or of every
# part when none is, installing what those parts need first. The parts:
#   style     the house rules (.clang-format, .flake8) on the lines changed
#             since the merge base with main (scripts/check-style.py)
#   ci        the Linux program and its tests with GCC, warnings as errors:
#             unit tests, the proof that the timed work runs, the window tests
#             and the end-to-end tests on X11, on Wayland and with a screen
#             reader; the companion's tests and the docs' examples of its output
#   clang     the same with Clang
#   portable-barriers  the same with Clang over the volatile-store optimiser
#             barriers that Visual C++ builds use
#   sanitize  the unit tests, the companion's verdicts, rank sums and JSON
#             among them, under AddressSanitizer and UndefinedBehaviorSanitizer
#   windows   the Windows program, cross-built with MinGW-w64, its tests under Wine
#   packages  the .deb, .tar.gz, .zip and Windows installer built and checked,
#             then built again in another environment and compared byte for
#             byte
# The parts build in folders of their own, so they run at the same time; each
# one's output goes to build/check/PART.log and is shown when it ends, with how
# long its steps took. CHECK_ONE_AT_A_TIME=1 runs them one after the other,
# in the order given, their output as it comes.
# JOBS sets how many compilers and tests each part runs at once (default: all
# processors).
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

scripts/install-deps.sh "${parts[@]}"
jobs=${JOBS:-$(nproc)}

# step WHAT COMMAND...: runs COMMAND, then says how long WHAT took.
step() {
    local what=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    if [ $status -eq 0 ]; then
        echo "--- $what: $((SECONDS - start)) s"
    else
        echo "--- $what: $((SECONDS - start)) s, failed with status $status"
    fi
    return $status
}

part() {
    case $1 in
        style)
            step "style" /usr/bin/python3 scripts/check-style.py
            ;;
        packages)
            # pytest tests on the end-to-end harness (tests/e2e/package), with
            # the options of tests/pytest.ini; the desk option is the
            # harness's, the package tests pick their own. They run in
            # several processes (pytest-xdist), those that share a resource
            # in one (tests/e2e/package/conftest.py).
            (cd tests/e2e && CMAKE_BUILD_PARALLEL_LEVEL=$jobs PYTHONDONTWRITEBYTECODE=1 \
                step "packages: build and test" /usr/bin/python3 -m pytest --desk=linux-x11 --durations=15 \
                -n "$jobs" --dist loadgroup package)
            ;;
        *)
            step "$1: configure" cmake --preset "$1"
            step "$1: build" cmake --build --preset "$1" -j "$jobs"
            step "$1: test" ctest --preset "$1" -j "$jobs" --timeout 600
            ;;
    esac
}

if [ "${CHECK_ONE_AT_A_TIME:-}" = 1 ] || [ ${#parts[@]} -eq 1 ]; then
    for name in "${parts[@]}"; do
        echo "=== $name"
        part "$name"
    done
    exit 0
fi

logs=build/check
mkdir -p "$logs"
declare -A pids
for name in "${parts[@]}"; do
    rm -f "$logs/$name.log"
    part "$name" >"$logs/$name.log" 2>&1 </dev/null &
    pids[$name]=$!
done
# Each part's end as it comes; a failed part's log ends with what failed.
failed=()
start=$SECONDS
while [ ${#pids[@]} -gt 0 ]; do
    status=0
    wait -n -p ended "${pids[@]}" || status=$?
    for name in "${!pids[@]}"; do
        [ "${pids[$name]}" = "$ended" ] || continue
        unset "pids[$name]"
        if [ $status -eq 0 ]; then
            echo "=== $name passed after $((SECONDS - start)) s ($logs/$name.log):"
            grep '^--- ' "$logs/$name.log" || true
        else
            failed+=("$name")
            echo "=== $name FAILED after $((SECONDS - start)) s: the end of $logs/$name.log"
            tail -n 80 "$logs/$name.log"
        fi
    done
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "check.sh: failed: ${failed[*]} (logs in $logs)" >&2
    exit 1
fi
echo "check.sh: all passed in $((SECONDS - start)) s: ${parts[*]}"
