#!/usr/bin/env bash
# show-window.sh SCREENSHOT COMMAND...: run on a display (see
# tests/e2e/with-display.sh). Starts COMMAND, waits for its window "Form1",
# saves a screenshot of the screen to SCREENSHOT, closes the window the way a
# user does (Alt+F4 through the window manager) and expects COMMAND to end by
# itself with status 0. Fails when the window never shows or the program
# outlives its window.
set -euo pipefail
e2e=$(dirname "$0")/../e2e
# shellcheck source=../e2e/lib.sh
. "$e2e/lib.sh"
# shellcheck source=../e2e/x11.sh
. "$e2e/x11.sh"

screenshot=$1
shift
make_tempdir work

start_program "$work/program.log" "$@"
# A program that dies on start (a missing library, say) fails at once.
window=$(await_window "$window_title" "${WORDBENCH_SHOW_TIMEOUT:-60}") || fatal "no window from: $*"
# Let the window draw its buttons before the picture is taken.
sleep 0.5
screenshot "$screenshot"
pass "window $window_title ($window) shown"
close_program "$window" 10
summary
