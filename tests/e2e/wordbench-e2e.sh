#!/usr/bin/env bash
# wordbench-e2e.sh PROGRAM SHOTDIR: drives the program on the X display in
# DISPLAY (with a window manager running) as a person would: the mouse on the
# buttons, Return on the Results box, Alt+F4 on the window. Reads the reports
# from the system clipboard and leaves a screenshot of every Results box in
# SHOTDIR.
set -euo pipefail

program=$1
shots=$2
mkdir -p "$shots"
rm -f "$shots"/*.png
log=$(mktemp)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -f "$log"
}
trap cleanup EXIT
# shellcheck source=x11-lib.sh
. "$(dirname "$0")/x11-lib.sh"

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$log" ]; then
        echo "--- program output" >&2
        cat "$log" >&2
    fi
    exit 1
}

# The window's layout in pixels at 96 dots per inch: client area, then each
# button's left, top, width, height.
client_size="336x173"
declare -A button_rect=(
    [Command1]="28 20 113 33"
    [Command2]="28 64 113 33"
    [Command3]="28 108 113 33"
)
# Each button's index in the report table of x11-lib.sh.
declare -A button_index=([Command1]=0 [Command2]=1 [Command3]=2)

# visible_windows NAME: ids of the mapped windows titled exactly NAME.
visible_windows() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}

# wait_window NAME: waits up to 20 s for a window titled NAME and prints its id.
wait_window() {
    find_window "$1" 20 || fail "no window \"$1\" within 20 s"
}

# origin ID: the screen position of the window's client area, "x y".
origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
}

# frame ID: the screen rectangle of the window with its decorations, "x0 y0 x1 y1".
frame() {
    local x y w h left right top bottom
    read -r x y < <(origin "$1")
    w=$(xwininfo -id "$1" | awk '/Width:/ {print $2}')
    h=$(xwininfo -id "$1" | awk '/Height:/ {print $2}')
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS \
        | sed -n 's/.*= *//p' | tr -d ',') || true
    echo $((x - ${left:-0})) $((y - ${top:-0})) $((x + w + ${right:-0})) $((y + h + ${bottom:-0}))
}

# start SHOT: starts the program, checks its window and takes a screenshot.
start() {
    "$program" >>"$log" 2>&1 &
    pid=$!
    window=$(wait_window Form1)
    local size
    size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$size" = "$client_size" ] || fail "client area is $size, not $client_size"
    # Qt may set the icon property just after the window is mapped.
    local tries=100
    until xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (16 x 16)'; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "the window has no 16x16 icon"
        sleep 0.05
    done
    sleep 0.5 # let the window paint before the screenshot
    import -window root "$shots/$1.png"
}

# close: closes the window through the window manager and waits for the
# program to end.
close() {
    xdotool windowactivate --sync "$window" key alt+F4
    local tries=100
    while kill -0 "$pid" 2>/dev/null; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "the program is still running 5 s after its window was closed"
        sleep 0.05
    done
    local status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "the program exited with status $status"
    [ -z "$(visible_windows Form1)" ] || fail "Form1 is still shown after the program ended"
}

# clipboard_marker: puts a text of our own on the clipboard, so that a report
# found there afterwards must come from the run that followed.
clipboard_marker() {
    printf 'not a report' | xclip -selection clipboard -i
    # xclip takes the clipboard from a background process of its own; the
    # click must not come before that.
    local tries=100
    until [ "$(xclip -o -selection clipboard 2>/dev/null)" = 'not a report' ]; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "could not put a marker on the clipboard"
        sleep 0.05
    done
}

# check_report BUTTON: the clipboard holds a well-formed report of BUTTON's run.
check_report() {
    local content pattern
    # The x keeps command substitution from eating the final line end.
    content=$(xclip -o -selection clipboard; printf x)
    content=${content%x}
    pattern=$(report_pattern "${button_index[$1]}" $'\r\n')
    [[ $content =~ $pattern ]] || fail "$1: clipboard holds $(printf %q "$content")"
    echo "$1: report on the clipboard: $(printf %q "$content")"
}

# click_button BUTTON: a left click at the centre of BUTTON.
click_button() {
    local x y left top width height
    read -r x y < <(origin "$window")
    read -r left top width height <<<"${button_rect[$1]}"
    xdotool mousemove --sync $((x + left + width / 2)) $((y + top + height / 2)) click 1
}

# click_beside BOX: a left click on the part of a button that BOX leaves
# uncovered, since a click on the box itself proves nothing.
click_beside() {
    local x y x0 y0 x1 y1 name left top width height px py
    read -r x y < <(origin "$window")
    read -r x0 y0 x1 y1 < <(frame "$1")
    for name in Command1 Command2 Command3; do
        read -r left top width height <<<"${button_rect[$name]}"
        for ((py = y + top + 4; py < y + top + height - 4; py += 4)); do
            for ((px = x + left + 4; px < x + left + width - 4; px += 4)); do
                if ((px < x0 || px >= x1 || py < y0 || py >= y1)); then
                    echo "clicking $name at $px,$py beside the Results box"
                    xdotool mousemove --sync "$px" "$py" click 1
                    return
                fi
            done
        done
    done
    fail "the Results box covers every button"
}

# run_button BUTTON SHOT: clicks BUTTON, checks the Results box and the
# clipboard, tries to start a second run while the box is open, and dismisses
# the box with Return.
run_button() {
    clipboard_marker
    click_button "$1"
    local box
    box=$(wait_window Results)
    sleep 0.5 # let the box paint before the screenshot
    import -window root "$shots/$2.png"
    check_report "$1"

    click_beside "$box"
    sleep 1
    local open
    open=$(visible_windows Results | wc -l)
    [ "$open" -eq 1 ] || fail "$1: $open Results boxes open after a click on the blocked window"

    xdotool windowactivate --sync "$box" key Return
    window_gone Results 5 || fail "window \"Results\" still open after 5 s"
    sleep 1
    [ -z "$(visible_windows Results)" ] || fail "$1: a Results box opened after the first was dismissed"
    kill -0 "$pid" 2>/dev/null || fail "the program ended after $1's run"
}

# Every button in turn, then the window is closed.
start 0-first-start
run_button Command1 1-powers-of-two
run_button Command2 2-sign-test-1
run_button Command3 3-sign-test-2
close

# The second of two runs leaves its report on the clipboard.
start 4-second-start
run_button Command2 5-second-start-sign-test-1
run_button Command3 6-second-start-sign-test-2
close

echo "PASS"
