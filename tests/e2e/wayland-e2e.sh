#!/usr/bin/env bash
# wayland-e2e.sh PROGRAM SHOTDIR: drives the program natively on the Wayland
# compositor (sway) given by WAYLAND_DISPLAY and SWAYSOCK, from the keyboard as
# a person would: Space on the focused button, Tab and Shift+Tab between the
# buttons, Return on the Results box, Alt+F4 on the window. Reads each report
# from the clipboard and leaves a screenshot of the window and of every
# Results box in SHOTDIR.
set -euo pipefail
here=$(dirname "$0")
# shellcheck source=lib.sh
. "$here/lib.sh"
# shellcheck source=wayland.sh
. "$here/wayland.sh"

program=$1
shots=$2
require_tools swaymsg wtype jq grim identify wl-copy wl-paste
if [ -z "${WAYLAND_DISPLAY:-}" ] || [ -z "${SWAYSOCK:-}" ]; then
    fatal "no sway session (run under with-sway.sh)"
fi
mkdir -p "$shots"
rm -f "$shots"/*.png
make_tempdir work
# Qt on Wayland takes the scale of the output, 1 on sway's headless one.
dpi=96

# start SHOT ENV-ARGUMENT...: starts the program under env with ENV-ARGUMENT...
# (VARIABLE=VALUE, -u VARIABLE), checks its window and takes a screenshot.
start() {
    local shot=$1
    shift
    start_program "$work/program.log" env "$@" "$program"
    window=$(await_window "$window_title" 20) || fatal "$window_title did not show"
    has_focus "$window" 5 || fail "$window_title does not have the keyboard focus at start"
    is_native "$window" || fail "$window_title is not a native Wayland window: $(window_record "$window")"
    # The desktop finds the program's entry and icon by this name.
    local id
    id=$(app_id "$window")
    [ "$id" = org.wordbench.wordbench ] || fail "app_id is \"$id\", not the desktop entry's name org.wordbench.wordbench"
    check_client_size "$window" $dpi
    screenshot "$shots/$shot.png"
}

# run INDEX WHAT SHOT KEY...: types KEY... on the window, which must start the
# run of button INDEX; checks the Results box and the clipboard, and dismisses
# the box with Return, after which the window has the focus again.
run() {
    local index=$1 what=$2 shot=$3 box open
    shift 3
    clipboard_marker
    press "$@"
    box=$(find_window "$results_title" 20) || fatal "$what: no Results box within 20 s"
    open=$(visible_windows "$results_title" | wc -l)
    [ "$open" -eq 1 ] || fail "$what: $open Results boxes open"
    is_native "$box" || fail "$what: the Results box is not a native Wayland window"
    has_focus "$box" 5 || fatal "$what: the Results box does not have the keyboard focus"
    screenshot "$shots/$shot.png"
    check_report "$index" "$what"
    press Return
    window_gone "$results_title" 5 || fatal "$what: the Results box is still open 5 s after Return"
    has_focus "$window" 5 || fatal "$what: $window_title does not have the focus back after Return"
    program_running || fatal "the program ended after $what"
}

# The captions of the buttons Space presses, for the names of the runs.
caption() { echo "${button_captions[$1]}"; }

# Command1 has the focus at start; Tab walks Command2, Command3 and back to
# Command1; Shift+Tab goes back from Command1 to Command3. The two sign runs
# give reports of the same form; which button holds the focus after each Tab
# is checked through the accessibility tree (atspi-e2e.py).
note "started for Wayland"
start 0-start QT_QPA_PLATFORM=wayland
run 0 "Space at start ($(caption 0))" 1-powers-of-two space
run 1 "Tab, Space ($(caption 1))" 2-sign-test-1 Tab space
run 2 "Tab, Space ($(caption 2))" 3-sign-test-2 Tab space
run 0 "Tab, Space on the last button ($(caption 0))" 4-powers-of-two-again Tab space
run 2 "Shift+Tab, Space ($(caption 2))" 5-sign-test-2-backwards shift+Tab space
close_program "$window" 5

# Started from a Wayland desktop session, which names no Qt platform, the
# program is native there too.
note "started in a Wayland session, no Qt platform named"
start 6-session-start -u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland
run 1 "Tab, Space in a session ($(caption 1))" 7-session-sign-test-1 Tab space
close_program "$window" 5

summary
