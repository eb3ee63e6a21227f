#!/usr/bin/env bash
# with-display.sh COMMAND...: runs COMMAND on a private X server (Xvfb) with
# the openbox window manager, then shuts both down. DISPLAY is set for COMMAND.
set -euo pipefail

screen=${WORDBENCH_SCREEN:-1280x800x24}
workdir=$(mktemp -d)
# Xvfb picks the first free display number and writes it to the file.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb_pid=$!
wm_pid=
command_pid=
cleanup() {
    [ -n "$command_pid" ] && kill "$command_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$workdir"
}
trap cleanup EXIT
# A test runner that gives up on us sends TERM: the X server and the window
# manager must not outlive this script.
trap 'exit 143' TERM INT HUP
for _ in $(seq 200); do
    [ -s "$workdir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$workdir/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
export DISPLAY=":$(head -n 1 "$workdir/display")"

openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
# Wait for the window manager to take the screen.
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

# In the background, so that a signal reaches the traps at once.
"$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=
exit "$status"
