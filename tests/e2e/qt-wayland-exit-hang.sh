#!/usr/bin/env bash
# qt-wayland-exit-hang.sh PID: true if the Qt program PID, whose windows are
# all closed, hangs in the teardown of Qt's Wayland connection, and false for
# any other reason it may still run. Prints the evidence.
#
# Qt 6.4's Wayland plugin can deadlock at exit: when its reading thread is told
# to stop right after the GUI thread has prepared a read for it, the thread
# ends without cancelling that read, and the other reading thread then waits in
# wl_display_read_events for ever, while the GUI thread waits for it to end.
# The program has done everything by then (its window is gone); nothing of
# ours runs. The threads' stacks tell this hang from any other.
set -euo pipefail

pid=$1
command -v gdb >/dev/null || { echo "gdb is not installed: cannot tell why $pid still runs"; exit 1; }
stacks=$(gdb -p "$pid" -batch -ex 'thread apply all bt' 2>/dev/null) || true
if grep -q 'QWaylandDisplay::~QWaylandDisplay' <<<"$stacks" \
    && grep -q 'wl_display_read_events' <<<"$stacks"; then
    echo "KNOWN QT DEFECT: process $pid hangs in the teardown of Qt's Wayland connection:"
    grep -E '^Thread |~QWaylandDisplay|wl_display_read_events|QThread::wait' <<<"$stacks" || true
    exit 0
fi
echo "process $pid still runs, not in the known teardown hang of Qt's Wayland plugin:"
printf '%s\n' "$stacks" | grep -E '^(Thread |#)' | head -n 60 || true
exit 1
