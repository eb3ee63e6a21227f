#!/usr/bin/env bash
# linux-x11.sh PROGRAM SHOTDIR: drives the Linux program on the X display in
# DISPLAY (with a window manager running) as a person would: the mouse on the
# buttons, Return on the Results box, Alt+F4 on the window. Reads the reports
# from the system clipboard and leaves a screenshot of every Results box in
# SHOTDIR.
set -euo pipefail
here=$(dirname "$0")
# shellcheck source=lib.sh
. "$here/lib.sh"
# shellcheck source=x11.sh
. "$here/x11.sh"

program=$1
shots=$2
mkdir -p "$shots"
rm -f "$shots"/*.png
make_tempdir work
dpi=96

# start SHOT: starts the program, checks its window and takes a screenshot.
start() {
    start_program "$work/program.log" "$program"
    window=$(await_window "$window_title" 20) || fatal "Form1 did not show"
    check_client_size "$window" $dpi
    has_icon "$window" "16 x 16" || fail "the window has no 16x16 icon"
    screenshot "$shots/$1.png"
}

# click_beside BOX: a left click on the part of a button that BOX leaves
# uncovered, since a click on the box itself proves nothing.
click_beside() {
    local x y x0 y0 x1 y1 i left top width height px py
    read -r x y _ < <(geometry "$window")
    read -r x0 y0 x1 y1 < <(frame "$1")
    for i in 0 1 2; do
        read -r left top width height < <(button_rect "$i" $dpi)
        for ((py = y + top + 4; py < y + top + height - 4; py += 4)); do
            for ((px = x + left + 4; px < x + left + width - 4; px += 4)); do
                if ((px < x0 || px >= x1 || py < y0 || py >= y1)); then
                    note "clicking ${button_names[$i]} at $px,$py beside the Results box"
                    click_at "$px" "$py"
                    return
                fi
            done
        done
    done
    fail "the Results box covers every button"
}

# run_button INDEX SHOT: clicks button INDEX, checks the Results box and the
# clipboard, tries to start a second run while the box is open, and dismisses
# the box with Return.
run_button() {
    local name=${button_names[$1]} box open
    clipboard_marker
    # shellcheck disable=SC2046 # X and Y
    click_at $(button_centre "$window" "$1" $dpi)
    box=$(find_window "$results_title" 20) || fatal "$name: no Results box within 20 s"
    screenshot "$shots/$2.png"
    check_report "$1" "$name"

    click_beside "$box"
    sleep 1
    open=$(visible_windows "$results_title" | wc -l)
    [ "$open" -eq 1 ] || fail "$name: $open Results boxes open after a click on the blocked window"

    press_on "$box" Return
    window_gone "$results_title" 5 || fatal "$name: the Results box is still open 5 s after Return"
    sleep 1
    [ -z "$(visible_windows "$results_title")" ] || fail "$name: a Results box opened after the first was dismissed"
    program_running || fatal "the program ended after $name's run"
}

# Every button in turn, then the window is closed.
start 0-first-start
run_button 0 1-powers-of-two
run_button 1 2-sign-test-1
run_button 2 3-sign-test-2
close_program "$window" 5

# The second of two runs leaves its report on the clipboard.
start 4-second-start
run_button 1 5-second-start-sign-test-1
run_button 2 6-second-start-sign-test-2
close_program "$window" 5

summary
