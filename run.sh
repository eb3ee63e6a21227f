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
scripts/install-deps.sh "$preset"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}"
cd "$here"
exec "$source_dir/build/$preset/bin/$program" "$@"
