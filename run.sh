#!/usr/bin/env bash
# run.sh [ARGUMENT...]: builds wordbench (optimised) and starts it with the
# ARGUMENTs, installing what it needs first.
# run.sh bench [ARGUMENT...]: the same for the companion benchmark,
# wordbench-bench, which gets the ARGUMENTs (Google Benchmark's flags, for
# example).
# Each build has a directory of its own, build/run or build/run-bench, without
# the tests: every preset's build directory stays as its tests left it.
# Qt's Wayland plugin is among what the window's build installs, so that in a
# Wayland session the program runs natively.
# JOBS sets how many compilers run at once (default: all processors).
# Standard output is the program's alone (./run.sh bench
# --benchmark_format=json | jq . works): what is installed is told on
# standard error, and the build's output goes to build/PRESET.log, shown on
# standard error when the build fails.
set -euo pipefail
# The program runs where it was started from, so that a file it is told to
# write (--benchmark_out=run.json) lands there.
here=$PWD
source_dir=$(cd "$(dirname "$0")" && pwd)
cd "$source_dir"

preset=run program=wordbench
if [ "${1:-}" = bench ]; then
    shift
    preset=run-bench program=wordbench-bench
fi
scripts/install-deps.sh "$preset" >&2
log=build/$preset.log
mkdir -p build
echo "run.sh: building $program (its output in $log)" >&2
if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "run.sh: the build of $program failed; its output is above, and in $source_dir/$log" >&2
    exit 1
fi
cd "$here"
exec "$source_dir/build/$preset/bin/$program" "$@"
