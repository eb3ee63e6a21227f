#!/usr/bin/env bash
# with-sway.sh COMMAND...: runs COMMAND on a private Wayland compositor (sway,
# headless, one 1280x800 output) that has a keyboard on its seat, and exits
# with COMMAND's status. WAYLAND_DISPLAY, SWAYSOCK and XDG_RUNTIME_DIR (a
# private folder) are set for COMMAND; DISPLAY is unset, so nothing falls back
# to an X server. The ids of the compositor and of the seat's keyboard are in
# WORDBENCH_SWAY_PID and WORDBENCH_KEYBOARD_PID. Whatever happens, and also
# when the compositor is gone before COMMAND ends, both are ended and nothing
# of this script is left behind.
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

require_tools sway swaymsg wtype jq
make_tempdir workdir
chmod 700 "$workdir"

# give_up MESSAGE: the compositor did not come up; its output says why.
give_up() {
    echo "--- output of sway" >&2
    tail -n 40 "$workdir/sway.log" >&2 || true
    fatal "$@"
}

# Windows keep the size they ask for, as on a floating desktop, rather than
# being tiled over the whole screen; Alt+F4 closes the focused window, as on
# the desktops most people use.
cat >"$workdir/config" <<'CONFIG'
output HEADLESS-1 resolution 1280x800 position 0 0
for_window [app_id=".*"] floating enable
bindsym Mod1+F4 kill
# Only native Wayland clients: nothing falls back to X11 unnoticed.
xwayland disable
CONFIG

mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR=$workdir/runtime
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
# sway refuses to run as root; in a user namespace of its own it runs as an
# ordinary user, and what it creates still belongs to us outside.
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(unshare --user --map-user=1000 --map-group=1000)
# unshare without --fork execs, so that this id is the compositor's.
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_user[@]}" sway -c "$workdir/config" >"$workdir/sway.log" 2>&1 &
export WORDBENCH_SWAY_PID=$!
defer stop_process "$WORDBENCH_SWAY_PID"

# The compositor is up once it answers on its IPC socket.
deadline=$((SECONDS + 20))
until [ -n "${SWAYSOCK:-}" ] && swaymsg -t get_version >/dev/null 2>&1; do
    kill -0 "$WORDBENCH_SWAY_PID" 2>/dev/null || give_up "sway ended at start"
    [ $SECONDS -lt $deadline ] || give_up "sway did not come up within 20 s"
    sleep 0.05
    SWAYSOCK=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n 1)
    export SWAYSOCK
done
WAYLAND_DISPLAY=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
[ -n "$WAYLAND_DISPLAY" ] || give_up "sway answers but has no Wayland socket"
export WAYLAND_DISPLAY

# The seat's keyboard: a virtual keyboard that stays for the whole run, as a
# person's does. Keys are then typed with short wtype calls, each a keyboard
# of its own. Without this one, each of them would be the seat's first
# keyboard: a program learns of it only after the compositor has taken the
# first press, gets that key as already held when the keyboard enters its
# window, and sees its release alone, which presses nothing.
wtype -s 1800000 &
export WORDBENCH_KEYBOARD_PID=$!
defer stop_process "$WORDBENCH_KEYBOARD_PID"
until swaymsg -t get_inputs | jq -e 'any(.[]; .type == "keyboard")' >/dev/null; do
    kill -0 "$WORDBENCH_KEYBOARD_PID" 2>/dev/null || give_up "the virtual keyboard did not start"
    [ $SECONDS -lt $deadline ] || give_up "no keyboard on the seat within 20 s"
    sleep 0.05
done

run_command "$@"
