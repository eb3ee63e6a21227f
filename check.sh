#!/usr/bin/env bash
# check.sh [PART...]: builds and runs the tests of each PART named, or of every
# part when none is, installing what those parts need first. The parts are
# those of all_parts below, which docs/testing.md describes; check.sh --parts
# lists them.
# The parts build in folders of their own, so they run at the same time; each
# one's output goes to build/check/PART.log and is shown when it ends, with how
# long its steps took. CHECK_ONE_AT_A_TIME=1 runs them one after the other,
# in the order given, their output as it comes.
# JOBS sets how many compilers and tests each part runs at once (default: all
# processors).
# Told to stop (TERM, or Ctrl-C), it stops every part it started, and what
# they started, before it ends.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

all_parts=(style ci clang portable-barriers sanitize windows packages)
if [ "${1:-}" = --parts ]; then
    echo "${all_parts[*]}"
    exit 0
fi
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
            # The template of their Wine prefixes in the build tree, as the
            # test presets give it.
            (cd tests/e2e && CMAKE_BUILD_PARALLEL_LEVEL=$jobs PYTHONDONTWRITEBYTECODE=1 \
                WORDBENCH_WINE_TEMPLATE=$root/build/packages/wineprefix.template \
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

# Each part runs in a process group of its own (job control), so that a stop
# reaches everything it started: ctest and pytest, which end their tests and
# what those started.
set -m
declare -A pids
stop() {
    trap '' TERM INT
    echo "check.sh: stopped; stopping ${!pids[*]}" >&2
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || true
    done
    # The parts' shells end at once; their cleanups (pytest's, the
    # harness's) get a while, then whatever is left of a group is killed.
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    local deadline=$((SECONDS + 60))
    for pid in "${pids[@]}"; do
        while kill -0 -- "-$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
            sleep 0.2
        done
        if kill -KILL -- "-$pid" 2>/dev/null; then
            echo "check.sh: what was left of a part (process group $pid) was killed" >&2
        fi
    done
    exit 143
}
trap stop TERM INT

if [ "${CHECK_ONE_AT_A_TIME:-}" = 1 ] || [ ${#parts[@]} -eq 1 ]; then
    for name in "${parts[@]}"; do
        echo "=== $name"
        part "$name" </dev/null &
        pids[$name]=$!
        wait "${pids[$name]}"
        unset "pids[$name]"
    done
    exit 0
fi

logs=build/check
mkdir -p "$logs"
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
