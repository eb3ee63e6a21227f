#!/usr/bin/env bash
# no-display.sh WORDBENCH: started where there is no graphical desktop at all,
# or where the display it is given cannot be reached, the program says so in
# one line and exits with status 1, instead of aborting in Qt's platform
# plugin. An empty variable names no display either. Given a platform, it
# starts as usual.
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

# expect_unreachable LABEL TEXT ENV...: one line holding TEXT, status 1.
expect_unreachable() {
    local label=$1 text=$2
    shift 2
    run "$label" "$@"
    [ "$status" -eq 1 ] || fail "$label: exit status $status, expected 1"
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$label: expected one line of output"
    grep -qF -- "$text" "$work/out" || fail "$label: the line does not say: $text"
    ! ls "$work"/core* >/dev/null 2>&1 || fail "$label: left a core dump"
}
# An X display number with no server behind it, as a stale DISPLAY names.
stale=99
while [ -e "/tmp/.X11-unix/X$stale" ] || [ -e "/tmp/.X$stale-lock" ]; do stale=$((stale + 1)); done
gone=$work/wayland-gone
expect_unreachable "stale DISPLAY" "the X display \":$stale\" (DISPLAY) cannot be reached" DISPLAY=:$stale
expect_unreachable "gone WAYLAND_DISPLAY" "the Wayland display \"$gone\" (WAYLAND_DISPLAY) cannot be reached" \
    WAYLAND_DISPLAY="$gone"
expect_unreachable "both gone" "\"$gone\" (WAYLAND_DISPLAY) cannot be reached; the X display \":$stale\"" \
    WAYLAND_DISPLAY="$gone" DISPLAY=:$stale
expect_unreachable "unknown QT_QPA_PLATFORM" 'Qt has no platform "no-such-platform" (QT_QPA_PLATFORM)' \
    QT_QPA_PLATFORM=no-such-platform

# With a platform named the window opens and the program keeps running until
# it is stopped.
run "offscreen platform" QT_QPA_PLATFORM=offscreen
[ "$status" -eq 137 ] || fail "offscreen platform: exit status $status, expected to be still running"
! grep -q 'needs a graphical desktop' "$work/out" || fail "offscreen platform: refused to start"

[ "$failures" -eq 0 ] || exit 1
echo "ok: without a desktop, or with one it cannot reach, wordbench says so and exits with status 1"
