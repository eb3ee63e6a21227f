#!/usr/bin/env bash
# show-window.sh SCREENSHOT COMMAND...: run on a display (see
# tests/e2e/with-display.sh). Starts COMMAND, waits for its window "Form1",
# saves a screenshot of the screen to SCREENSHOT, closes the window the way a
# user does (Alt+F4 through the window manager) and expects COMMAND to end by
# itself with status 0. Fails when the window never shows or the program
# outlives its window.
set -euo pipefail

screenshot=$1
shift
show_timeout=${WORDBENCH_SHOW_TIMEOUT:-60}

"$@" &
program_pid=$!
stop_program() {
    if kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
}
trap stop_program EXIT

# Waits in short rounds, so that a program that dies on start (a missing
# library, say) fails at once and not after the whole wait.
window=
deadline=$((SECONDS + show_timeout))
while [ -z "$window" ] && [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$program_pid" 2>/dev/null; then
        status=0
        wait "$program_pid" || status=$?
        trap - EXIT
        echo "FAIL: the program ended with status $status before its window showed: $*" >&2
        exit 1
    fi
    window=$(timeout 1 xdotool search --sync --name '^Form1$' 2>/dev/null | head -n 1 || true)
done
if [ -z "$window" ]; then
    echo "FAIL: no window \"Form1\" within ${show_timeout}s from: $*" >&2
    exit 1
fi
# Let the window draw its buttons before the picture is taken.
sleep 1
import -window root "$screenshot"
echo "window Form1 ($window) shown; screenshot in $screenshot"

xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
    echo "FAIL: the program still runs 10s after its window was closed" >&2
    exit 1
fi
status=0
wait "$program_pid" || status=$?
trap - EXIT
if [ "$status" -ne 0 ]; then
    echo "FAIL: the program ended with status $status after its window was closed" >&2
    exit 1
fi
echo "window closed; the program ended with status 0"
