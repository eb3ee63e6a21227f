#!/bin/sh
# The pictures of the README, from the screenshots two end-to-end tests of the
# `ci` build leave behind (ctest --preset ci -R "$tests"), trimmed of the empty
# desktop around the window.
set -eu
cd "$(dirname "$0")/.."
shots=build/ci/tests/e2e/window-linux-x11-screenshots
tests='^e2e\.(the_keyboard_presses_each_button|a_click_on_each_button)\.linux-x11$'
for pair in 0-start:form1 1-click-Command1:results; do
    from=$shots/${pair%%:*}.png
    [ -f "$from" ] || { echo "no $from: run ctest --preset ci -R '$tests' first" >&2; exit 1; }
    convert "$from" -trim +repage -strip "docs/images/${pair#*:}.png"
done
