#!/usr/bin/env bash
# wayland-e2e.sh PROGRAM SHOTDIR: drives the program natively on the Wayland
# compositor (sway) given by WAYLAND_DISPLAY and SWAYSOCK, from the keyboard as
# a person would: Space on the focused button, Tab and Shift+Tab between the
# buttons, Return on the Results box. Reads each report from the clipboard and
# leaves a screenshot of the window and of every Results box in SHOTDIR.
set -euo pipefail

program=$1
shots=$2
mkdir -p "$shots"
rm -f "$shots"/*.png
log=$(mktemp)
pid=
marker_pid=
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    [ -z "$marker_pid" ] || kill "$marker_pid" 2>/dev/null || true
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

for tool in swaymsg wtype jq grim wl-copy wl-paste identify; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (cmake/install-deps.sh test installs it)"
done
if [ -z "${WAYLAND_DISPLAY:-}" ] || [ -z "${SWAYSOCK:-}" ]; then
    fail "no sway session (run under with-sway.sh)"
fi

client_size="336x173"

# view NAME: the compositor's record of the shown window titled NAME, as one
# line of JSON, or nothing.
view() {
    swaymsg -t get_tree | jq -c --arg name "$1" \
        '[.. | objects | select((.type == "con" or .type == "floating_con")
                                and .name == $name and .visible)] | first // empty'
}

# views NAME: how many shown windows are titled NAME.
views() {
    swaymsg -t get_tree | jq --arg name "$1" \
        '[.. | objects | select((.type == "con" or .type == "floating_con")
                                and .name == $name and .visible)] | length'
}

# wait_view NAME: waits up to 20 s for a window titled NAME that has the
# keyboard focus, and prints its record.
wait_view() {
    local deadline=$((SECONDS + 20)) record
    while :; do
        record=$(view "$1")
        if [ -n "$record" ] && jq -e .focused <<<"$record" >/dev/null; then
            echo "$record"
            return 0
        fi
        [ $SECONDS -lt $deadline ] || fail "no focused window \"$1\" within 20 s (tree: $(view "$1"))"
        sleep 0.05
    done
}

# wait_gone NAME: waits up to 5 s until no window titled NAME is shown.
wait_gone() {
    local deadline=$((SECONDS + 5))
    until [ "$(views "$1")" -eq 0 ]; do
        [ $SECONDS -lt $deadline ] || fail "window \"$1\" still shown after 5 s"
        sleep 0.05
    done
}

# screenshot RECORD FILE: the screen, once the window of RECORD shows more than
# its background colour, that is once it has painted its contents.
screenshot() {
    local geometry deadline=$((SECONDS + 10))
    geometry=$(jq -r '"\(.rect.x + .window_rect.x),\(.rect.y + .window_rect.y) \(.window_rect.width)x\(.window_rect.height)"' <<<"$1")
    until [ "$(grim -g "$geometry" - | identify -format '%k' -)" -gt 2 ]; do
        [ $SECONDS -lt $deadline ] || fail "window $(jq -r .name <<<"$1") not painted within 10 s"
        sleep 0.05
    done
    grim "$2"
}

# press KEY...: types each KEY (an xkb key name, or MODIFIER+NAME with MODIFIER
# shift, ctrl or alt held) on the focused window, one after the other.
press() {
    local key args=()
    for key in "$@"; do
        case $key in
            *+*) args+=(-M "${key%%+*}" -k "${key#*+}" -m "${key%%+*}") ;;
            *) args+=(-k "$key") ;;
        esac
    done
    wtype "${args[@]}"
}

# start SHOT ENV-ARGUMENT...: starts the program under env with ENV-ARGUMENT...
# (VARIABLE=VALUE, -u VARIABLE), checks its window and takes a screenshot.
start() {
    local shot=$1
    shift
    env "$@" "$program" >>"$log" 2>&1 &
    pid=$!
    window=$(wait_view Form1)
    local size app_id
    size=$(jq -r '"\(.window_rect.width)x\(.window_rect.height)"' <<<"$window")
    [ "$size" = "$client_size" ] || fail "client area is $size, not $client_size"
    # The desktop finds the program's entry and icon by this name.
    app_id=$(jq -r .app_id <<<"$window")
    [ "$app_id" = wordbench ] || fail "app_id is \"$app_id\", not the desktop entry's name wordbench"
    [ "$(jq -r .shell <<<"$window")" = xdg_shell ] || fail "Form1 is not a native Wayland window: $window"
    screenshot "$window" "$shots/$shot.png"
}

# clipboard_marker: puts a text of our own on the clipboard, so that a report
# found there afterwards must come from the run that followed.
clipboard_marker() {
    [ -z "$marker_pid" ] || kill "$marker_pid" 2>/dev/null || true
    wl-copy --foreground 'not a report' &
    marker_pid=$!
    local deadline=$((SECONDS + 5))
    until [ "$(wl-paste --no-newline 2>/dev/null)" = 'not a report' ]; do
        [ $SECONDS -lt $deadline ] || fail "could not put a marker on the clipboard"
        sleep 0.05
    done
}

# check_report INDEX WHAT: the clipboard holds, byte for byte, a well-formed
# report of button INDEX (0 for Command1).
check_report() {
    local content pattern
    # The x keeps command substitution from eating the final line end.
    content=$(wl-paste --no-newline; printf x)
    content=${content%x}
    pattern=$(report_pattern "$1" $'\r\n')
    [[ $content =~ $pattern ]] || fail "$2: clipboard holds $(printf %q "$content")"
    echo "$2: report on the clipboard: $(printf %q "$content")"
}

# run INDEX WHAT SHOT KEY...: types KEY... on Form1, which must start the run
# of button INDEX; checks the Results box and the clipboard and dismisses the
# box with Return.
run() {
    local index=$1 what=$2 shot=$3 box
    shift 3
    clipboard_marker
    press "$@"
    box=$(wait_view Results)
    [ "$(views Results)" -eq 1 ] || fail "$what: $(views Results) Results boxes open"
    [ "$(jq -r .shell <<<"$box")" = xdg_shell ] || fail "the Results box is not a native Wayland window"
    screenshot "$box" "$shots/$shot.png"
    check_report "$index" "$what"
    press Return
    wait_gone Results
    wait_view Form1 >/dev/null
    kill -0 "$pid" 2>/dev/null || fail "the program ended after $what"
}

# close: closes Form1 through the compositor and waits for the program to end.
# A hang in the teardown of Qt's Wayland connection, a defect of Qt 6.4 that
# qt-wayland-exit-hang.sh tells apart, is reported and counted, and the program
# killed; with WORDBENCH_STRICT_EXIT=1 it fails the test like any other.
known_hangs=0
close() {
    swaymsg "[con_id=$(jq -r .id <<<"$window")] kill" >/dev/null
    wait_gone Form1
    local deadline=$((SECONDS + 5)) status=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ $SECONDS -ge $deadline ]; then
            if [ "${WORDBENCH_STRICT_EXIT:-}" != 1 ] \
                && "$(dirname "$0")/qt-wayland-exit-hang.sh" "$pid" >&2; then
                kill -KILL "$pid" 2>/dev/null || true
                wait "$pid" 2>/dev/null || true
                pid=
                known_hangs=$((known_hangs + 1))
                return
            fi
            fail "the program is still running 5 s after its window was closed"
        fi
        sleep 0.05
    done
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "the program exited with status $status"
}

# Command1 has the focus at start; Tab walks Command2, Command3 and back to
# Command1; Shift+Tab goes back from Command1 to Command3. The two sign runs
# give reports of the same form; which button holds the focus after each Tab
# is checked through the accessibility tree (atspi-e2e.py).
start 0-start QT_QPA_PLATFORM=wayland
run 0 "Space at start (Powers of Two)" 1-powers-of-two space
run 1 "Tab, Space (Sign Test 1)" 2-sign-test-1 Tab space
run 2 "Tab, Space (Sign Test 2)" 3-sign-test-2 Tab space
run 0 "Tab, Space on the last button (Powers of Two)" 4-powers-of-two-again Tab space
run 2 "Shift+Tab, Space (Sign Test 2)" 5-sign-test-2-backwards shift+Tab space
close

# Started from a Wayland desktop session, which names no Qt platform, the
# program is native there too.
start 6-session-start -u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland
run 1 "Tab, Space in a session (Sign Test 1)" 7-session-sign-test-1 Tab space
close

if [ "$known_hangs" -ne 0 ]; then
    echo "PASS, but $known_hangs of 2 exits hung in the teardown of Qt's Wayland connection (a Qt defect)"
else
    echo "PASS"
fi
