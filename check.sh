#!/usr/bin/env bash
# Builds everything and runs every test, installing what it needs first: the
# Linux program and its tests (window tests on a private X server), built with
# GCC and with Clang, and with Clang over the optimiser barriers MSVC uses; the
# unit tests under the sanitizers; the Windows program with its tests under
# Wine; the packages.
set -euo pipefail
cd "$(dirname "$0")"
cmake/install-deps.sh test

jobs=$(nproc)
for preset in ci clang portable-barriers sanitize windows; do
    echo "=== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs" --timeout 600
done

# The packages, built and checked; the .deb is installed, started and removed.
echo "=== packages"
tests/package/check-linux-package.sh
tests/package/check-windows-package.sh
