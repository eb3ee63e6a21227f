#!/usr/bin/env bash
# Builds wordbench (optimised) and starts it, installing what it needs first.
# The build has a directory of its own, build/run, without the tests: every
# preset's build directory stays as its tests left it.
# Qt's Wayland plugin is among what it installs, so that in a Wayland session
# the program runs natively.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake --preset run
cmake --build --preset run --target wordbench -j "$(nproc)"
exec build/run/bin/wordbench "$@"
