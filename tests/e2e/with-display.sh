#!/usr/bin/env bash
# with-display.sh COMMAND...: runs COMMAND on a private X server (Xvfb) with
# the openbox window manager and exits with COMMAND's status. DISPLAY is set
# for COMMAND, and the ids of the server and the window manager are in
# WORDBENCH_XVFB_PID and WORDBENCH_WM_PID. Whatever happens, and also when the
# window manager or the server is gone before COMMAND ends, both are ended and
# nothing of this script is left behind.
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

screen=${WORDBENCH_SCREEN:-1280x800x24}
make_tempdir workdir
# Xvfb picks the first free display number and writes it to the file.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" &
export WORDBENCH_XVFB_PID=$!
defer stop_process "$WORDBENCH_XVFB_PID"
for _ in $(seq 200); do
    [ -s "$workdir/display" ] && break
    kill -0 "$WORDBENCH_XVFB_PID" 2>/dev/null || { cat "$workdir/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
[ -s "$workdir/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$workdir/display")"
export DISPLAY

openbox --sm-disable >/dev/null 2>&1 &
export WORDBENCH_WM_PID=$!
defer stop_process "$WORDBENCH_WM_PID"
# Wait for the window manager to take the screen.
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

run_command "$@"
