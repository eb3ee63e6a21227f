#!/usr/bin/env bash
# no-display.sh WORDBENCH: started where there is no graphical desktop at all,
# the program says so in one line and exits with status 1, instead of aborting
# in Qt's platform plugin. An empty variable names no display either. Given a
# platform, it starts as usual.
set -euo pipefail
wordbench=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run LABEL ENV...: the program in an environment without any display but
# ENV, for at most 5 seconds; sets status and leaves its output in $work/out.
run() {
    local label=$1
    shift
    status=0
    (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM "$@" \
        timeout -s KILL 5 "$wordbench") >"$work/out" 2>&1 || status=$?
    echo "--- $label: status $status"
    cat "$work/out"
}

expect_refusal() {
    run "$@"
    [ "$status" -eq 1 ] || fail "$1: exit status $status, expected 1"
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$1: expected one line of output"
    grep -q 'needs a graphical desktop' "$work/out" || fail "$1: no word of a graphical desktop"
    ! ls "$work"/core* >/dev/null 2>&1 || fail "$1: left a core dump"
}
expect_refusal "no display"
expect_refusal "empty DISPLAY" DISPLAY=
expect_refusal "empty WAYLAND_DISPLAY" WAYLAND_DISPLAY=

# With a platform named the window opens and the program keeps running until
# it is stopped.
run "offscreen platform" QT_QPA_PLATFORM=offscreen
[ "$status" -eq 137 ] || fail "offscreen platform: exit status $status, expected to be still running"
! grep -q 'needs a graphical desktop' "$work/out" || fail "offscreen platform: refused to start"

[ "$failures" -eq 0 ] || exit 1
echo "ok: without a desktop wordbench says so and exits with status 1"
