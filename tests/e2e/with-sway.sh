#!/usr/bin/env bash
# with-sway.sh COMMAND...: runs COMMAND on a private Wayland compositor (sway,
# headless, one 1280x800 output) that has a keyboard on its seat, then shuts it
# down. WAYLAND_DISPLAY, SWAYSOCK and XDG_RUNTIME_DIR (a private folder) are set
# for COMMAND; DISPLAY is unset, so nothing falls back to an X server.
set -euo pipefail

workdir=$(mktemp -d)
chmod 700 "$workdir"
sway_pid=
keyboard_pid=
command_pid=
cleanup() {
    [ -z "$command_pid" ] || kill "$command_pid" 2>/dev/null || true
    [ -z "$keyboard_pid" ] || kill "$keyboard_pid" 2>/dev/null || true
    [ -z "$sway_pid" ] || kill "$sway_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$workdir"
}
trap cleanup EXIT
# A test runner that gives up on us sends TERM: the compositor must not
# outlive this script.
trap 'exit 143' TERM INT HUP

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$workdir/sway.log" ]; then
        echo "--- sway output" >&2
        tail -n 40 "$workdir/sway.log" >&2
    fi
    exit 1
}

for tool in sway swaymsg wtype jq; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (cmake/install-deps.sh test installs it)"
done

# Windows keep the size they ask for, as on a floating desktop, rather than
# being tiled over the whole screen.
cat >"$workdir/config" <<'EOF'
output HEADLESS-1 resolution 1280x800 position 0 0
for_window [app_id=".*"] floating enable
# Only native Wayland clients: nothing falls back to X11 unnoticed.
xwayland disable
EOF

mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR=$workdir/runtime
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
# sway refuses to run as root; in a user namespace of its own it runs as an
# ordinary user, and what it creates still belongs to us outside.
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(unshare --user --map-user=1000 --map-group=1000)
# In a namespace of its own (unshare without --fork execs), so that its pid is
# the compositor's.
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_user[@]}" sway -c "$workdir/config" >"$workdir/sway.log" 2>&1 &
sway_pid=$!

# The compositor is up once it answers on its IPC socket.
deadline=$((SECONDS + 20))
until [ -n "${SWAYSOCK:-}" ] && swaymsg -t get_version >/dev/null 2>&1; do
    kill -0 "$sway_pid" 2>/dev/null || fail "sway ended at start"
    [ $SECONDS -lt $deadline ] || fail "sway did not come up within 20 s"
    sleep 0.05
    SWAYSOCK=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n 1)
    export SWAYSOCK
done
WAYLAND_DISPLAY=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
[ -n "$WAYLAND_DISPLAY" ] || fail "sway answers but has no Wayland socket"
export WAYLAND_DISPLAY

# The seat's keyboard: a virtual keyboard that stays for the whole run, as a
# person's does. Keys are then typed with short wtype calls, each a keyboard
# of its own. Without this one, each of them would be the seat's first
# keyboard: a program learns of it only after the compositor has taken the
# first press, gets that key as already held when the keyboard enters its
# window, and sees its release alone, which presses nothing.
wtype -s 1800000 &
keyboard_pid=$!
until swaymsg -t get_inputs | jq -e 'any(.[]; .type == "keyboard")' >/dev/null; do
    kill -0 "$keyboard_pid" 2>/dev/null || fail "the virtual keyboard did not start"
    [ $SECONDS -lt $deadline ] || fail "no keyboard on the seat within 20 s"
    sleep 0.05
done

# In the background, so that a signal reaches the traps at once.
"$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=
exit "$status"
