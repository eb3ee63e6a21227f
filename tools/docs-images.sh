#!/bin/sh
# The pictures of the README, from the screenshots the end-to-end tests of the
# `ci` build leave behind (ctest --preset ci -R '^wordbench_e2e$'), trimmed of
# the empty desktop around the window.
set -eu
cd "$(dirname "$0")/.."
shots=build/ci/tests/e2e/screenshots
for pair in 0-start:form1 1-click-Command1:results; do
    from=$shots/${pair%%:*}.png
    [ -f "$from" ] || { echo "no $from: run ctest --preset ci -R '^wordbench_e2e\$' first" >&2; exit 1; }
    convert "$from" -trim +repage -strip "docs/images/${pair#*:}.png"
done
