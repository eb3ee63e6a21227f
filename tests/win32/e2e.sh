#!/usr/bin/env bash
# e2e.sh SCENARIO WINE_RUN PREFIX BIN_DIR SCREENSHOT_DIR [DPI]
# Drives wordbench.exe under Wine on the current X display as a person would:
# keys and clicks from xdotool, the window read with xwininfo and, from inside
# Wine, with winprobe; the Windows clipboard read back with clipread, which
# sees the text with its CR LF line ends exactly as the program put it there.
# Scenarios: layout, runs, busy_clipboard. DPI (96 unless given) is set as the
# Wine prefix's screen resolution first.
set -euo pipefail

scenario=$1 wine_run=$2 prefix=$3 bin=$4 shots=$5 dpi=${6:-96}
mkdir -p "$shots"
work=$(mktemp -d)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
note() { echo "--- $*"; }

wine_in_prefix() { "$wine_run" "$prefix" "$@"; }

app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    # Each scenario starts with a Wine server of its own: the clipboard and
    # the desktop live there.
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../e2e/x11-lib.sh
. "$(dirname "$0")/../e2e/x11-lib.sh"

# The layout in twips, converted to pixels at the DPI as the program must:
# rounded to the nearest pixel. At 96 DPI that is a client area of 336 x 173
# and buttons of 113 x 33 at 28,20 / 28,64 / 28,108.
px() { echo $((($1 * dpi + 720) / 1440)); }
client_w=$(px 5040) client_h=$(px 2595) button_w=$(px 1695) button_h=$(px 495)
button_left=("$(px 420)" "$(px 420)" "$(px 420)")
button_top=("$(px 300)" "$(px 960)" "$(px 1620)")
captions=("Powers of Two" "Sign Test 1" "Sign Test 2")
first_id=101
# clipread writes the text's line ends as the two characters \r and \n.
clipread_eol='\\r\\n'

probe() { wine_in_prefix "$bin/winprobe.exe" "$1" | tr -d '\r'; }
clipboard() { wine_in_prefix "$bin/clipread.exe" | tr -d '\r'; }
probe_value() { sed -n "s/^$2 //p" <<<"$1"; }
focus_id() { probe_value "$(probe Form1)" focus; }

shot() {
    import -window root "$shots/$1-${dpi}dpi.png"
    note "screenshot $shots/$1-${dpi}dpi.png"
}

# set_dpi: makes DPI the prefix's screen resolution, once per prefix. Every
# Wine process reads it at start, so the Wine server is let go down before the
# first program starts with it.
set_dpi() {
    [ -e "$prefix/.dpi-$dpi" ] && return 0
    local key
    for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
        wine_in_prefix reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 \
            || fail "cannot set the DPI to $dpi"
    done
    WINEPREFIX=$prefix timeout 30 wineserver -w || true
    rm -f "$prefix"/.dpi-*
    touch "$prefix/.dpi-$dpi"
}

start_program() {
    set_dpi
    wine_in_prefix "$bin/wordbench.exe" &
    app_pid=$!
    form=$(find_window Form1 90) || true
    [ -n "$form" ] || { fail "Form1 did not appear"; exit 1; }
    # The window manager gives the new window the focus; wait for it, so that
    # keys go to the window.
    for _ in $(seq 50); do
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$form" ] && break
        sleep 0.1
    done
    xdotool windowactivate --sync "$form" 2>/dev/null || true
    info=$(probe Form1)
    read -r origin_x origin_y _ _ <<<"$(probe_value "$info" client)"
}

close_program() {
    xdotool windowactivate --sync "$form" 2>/dev/null || true
    xdotool key --clearmodifiers alt+F4
    if timeout 20 tail --pid="$app_pid" -f /dev/null; then
        wait "$app_pid" || fail "wordbench exited with status $?"
    else
        fail "wordbench still running after its window was closed"
    fi
    app_pid=
    window_gone Form1 5 || fail "Form1 still on screen after closing"
}

# mark_clipboard: puts a marker text on the clipboard, so that a report read
# back afterwards is known to be a new one.
mark_clipboard() {
    wine_in_prefix "$bin/clipholder.exe" 0 "before the run" >/dev/null || fail "cannot mark the clipboard"
}

# click_button INDEX: a left click in the middle of the button, in screen
# coordinates from the window's client origin.
click_button() {
    local x=$((origin_x + button_left[$1] + button_w / 2))
    local y=$((origin_y + button_top[$1] + button_h / 2))
    xdotool mousemove --sync "$x" "$y" click 1
}

# expect_results INDEX SHOT: the Results box shows the report of button INDEX,
# the clipboard holds the same text; Return dismisses the box.
expect_results() {
    local box
    box=$(find_window Results 60) || true
    if [ -z "$box" ]; then
        fail "no Results box after ${captions[$1]}"
        return
    fi
    local text shown form_state
    text=$(clipboard) || fail "no text on the clipboard after ${captions[$1]}"
    note "clipboard after ${captions[$1]}: $text"
    [[ $text =~ $(report_pattern "$1" "$clipread_eol") ]] || fail "clipboard after ${captions[$1]} is not its report: $text"
    local box_info
    box_info=$(probe Results)
    shown=$(sed -n 's/^child 65535 [-0-9]* [-0-9]* [0-9]* [0-9]* [0-9a-f]* Static //p' <<<"$box_info")
    # The box shows the report; its last line end may be dropped by the box.
    [ "${text%\\r\\n}" = "${shown%\\r\\n}" ] || fail "Results box shows '$shown', clipboard holds '$text'"
    form_state=$(probe Form1)
    [ "$(probe_value "$form_state" enabled)" = 0 ] || fail "Form1 takes input while the Results box is open"
    shot "$2"
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    window_gone Results 10 || fail "Return did not dismiss the Results box"
}

check_layout() {
    local info=$1 what=$2
    local window_dpi
    window_dpi=$(probe_value "$info" dpi)
    [ "$window_dpi" = "$dpi" ] || fail "$what: DPI is $window_dpi, expected $dpi"
    for i in 0 1 2; do
        local id=$((first_id + i)) line
        line=$(grep "^child $id " <<<"$info") || { fail "$what: no button $id"; continue; }
        read -r _ _ x y w h style class caption <<<"$line"
        [ "$x $y $w $h" = "${button_left[$i]} ${button_top[$i]} $button_w $button_h" ] \
            || fail "$what: ${captions[$i]} at $x,$y size ${w}x$h"
        [ "$class" = Button ] || fail "$what: ${captions[$i]} is a $class"
        [ "$caption" = "${captions[$i]}" ] || fail "$what: caption '$caption', expected '${captions[$i]}'"
        # A push button, never the default one, in the tab order.
        (((0x$style & 0xF) == 0)) || fail "$what: ${captions[$i]} has button style $((0x$style & 0xF))"
        (((0x$style & 0x10000) != 0)) || fail "$what: ${captions[$i]} is not a tab stop"
    done
}

scenario_layout() {
    start_program
    note "Form1 as seen from inside Wine:"
    echo "$info"
    [ "$(probe_value "$info" client | cut -d' ' -f3-)" = "$client_w $client_h" ] \
        || fail "client area is $(probe_value "$info" client | cut -d' ' -f3-), expected $client_w $client_h"
    check_layout "$info" "at start"
    [ "$(probe_value "$info" focus)" = $first_id ] || fail "focus at start on $(probe_value "$info" focus)"

    # The X window Wine maps the client area to, measured by the X server.
    local geometry
    geometry=$(xwininfo -id "$form")
    local ax ay gw gh
    ax=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
    ay=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
    gw=$(sed -n 's/^ *Width: *//p' <<<"$geometry")
    gh=$(sed -n 's/^ *Height: *//p' <<<"$geometry")
    note "X window of Form1: ${gw}x$gh at $ax,$ay"
    [ "$gw $gh" = "$client_w $client_h" ] || fail "X window of Form1 is ${gw}x$gh"
    [ "$ax $ay" = "$origin_x $origin_y" ] || fail "X window at $ax,$ay, client origin at $origin_x,$origin_y"
    xprop -id "$form" _NET_WM_ICON | grep -q '=' || fail "Form1 has no icon"
    shot form1

    # Tab order, forwards and back; no button takes the default look.
    local expected
    for expected in 102 103 101; do
        xdotool key --clearmodifiers Tab
        sleep 0.2
        [ "$(focus_id)" = $expected ] || fail "Tab moved the focus to $(focus_id), expected $expected"
    done
    for expected in 103 102; do
        xdotool key --clearmodifiers shift+Tab
        sleep 0.2
        [ "$(focus_id)" = $expected ] || fail "Shift+Tab moved the focus to $(focus_id), expected $expected"
    done
    check_layout "$(probe Form1)" "after Tab"
    shot form1-focus-on-command2

    # With no default button, Return starts no run.
    xdotool key --clearmodifiers Return
    if find_window Results 2 >/dev/null; then
        fail "Return started a run"
        xdotool key --clearmodifiers Return
    fi

    # Resizing the window moves nothing in it.
    xdotool windowsize --sync "$form" 600 400 || true
    sleep 0.5
    info=$(probe Form1)
    note "after resizing: $(probe_value "$info" client)"
    [ "$(probe_value "$info" client | cut -d' ' -f3-)" != "$client_w $client_h" ] || fail "window was not resized"
    check_layout "$info" "after resizing"
    shot form1-resized
    close_program
}

scenario_runs() {
    start_program
    # Space clicks the button with the focus: Command1 at start.
    mark_clipboard
    xdotool key --clearmodifiers space
    expect_results 0 results-space-command1
    # Back from the box, the focus is where it was and the window takes input.
    local after
    after=$(probe Form1)
    [ "$(probe_value "$after" focus)" = $first_id ] || fail "focus after the box on $(probe_value "$after" focus)"
    [ "$(probe_value "$after" enabled)" = 1 ] || fail "Form1 takes no input after the box"
    for i in 0 1 2; do
        mark_clipboard
        click_button "$i"
        expect_results "$i" "results-command$((i + 1))"
    done

    # While a Results box is open, a click on the window starts nothing.
    click_button 0
    local box
    box=$(find_window Results 60) || true
    click_button 1
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    window_gone Results 10 || fail "Return did not dismiss the Results box"
    if find_window Results 2 >/dev/null; then
        fail "a click while the Results box was open started another run"
        xdotool key --clearmodifiers Return
    fi
    close_program
}

# hold_clipboard MS TEXT: another program puts TEXT on the clipboard and keeps
# it open for MS milliseconds; returns once it holds it.
hold_clipboard() {
    rm -f "$work/holder.out"
    wine_in_prefix "$bin/clipholder.exe" "$1" "$2" >"$work/holder.out" &
    holder_pid=$!
    for _ in $(seq 300); do
        grep -q held "$work/holder.out" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "clipholder did not get the clipboard"
}

scenario_busy_clipboard() {
    start_program

    note "the clipboard is busy for 300 ms: the report still lands"
    hold_clipboard 300 "before the run"
    click_button 0
    expect_results 0 results-after-short-hold
    wait "$holder_pid" || fail "clipholder failed"

    note "the clipboard is busy for 5 s: the failure message instead of the report"
    hold_clipboard 5000 "before the run"
    click_button 1
    local warning
    warning=$(find_window "Clipboard unavailable" 30) || true
    if [ -n "$warning" ]; then
        xdotool search --onlyvisible --name '^Results$' >/dev/null 2>&1 && fail "a Results box next to the failure message"
        local text
        text=$(probe "Clipboard unavailable" | sed -n 's/^child 65535 [-0-9]* [-0-9]* [0-9]* [0-9]* [0-9a-f]* Static //p')
        note "failure message: $text"
        grep -q 'could not be copied to the clipboard' <<<"$text" || fail "failure message reads '$text'"
        [ "$(probe_value "$(probe Form1)" enabled)" = 0 ] || fail "Form1 takes input while the failure message is open"
        shot clipboard-unavailable
        xdotool windowactivate --sync "$warning" 2>/dev/null || true
        xdotool key --clearmodifiers Return
        window_gone "Clipboard unavailable" 10 || fail "Return did not dismiss the failure message"
    else
        fail "no 'Clipboard unavailable' message while the clipboard was held"
    fi
    find_window Results 1 >/dev/null && fail "a Results box after the clipboard failure"
    wait "$holder_pid" || fail "clipholder failed"
    local left
    left=$(clipboard) || true
    [ "$left" = "before the run" ] || fail "clipboard after the failure holds '$left'"

    note "the program goes on: the next click works"
    mark_clipboard
    click_button 2
    expect_results 2 results-after-failure
    close_program
}

case "$scenario" in
    layout | runs | busy_clipboard) "scenario_$scenario" ;;
    *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
