#!/usr/bin/env bash
# Builds wordbench (optimised) and starts it, installing what it needs first;
# Qt's Wayland plugin among it, so that in a Wayland session it runs natively.
set -euo pipefail
cd "$(dirname "$0")"
cmake/install-deps.sh run
cmake --preset default -DWORDBENCH_BUILD_TESTS=OFF
cmake --build --preset default --target wordbench -j "$(nproc)"
exec build/default/bin/wordbench "$@"
