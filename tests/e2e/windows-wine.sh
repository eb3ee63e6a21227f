#!/usr/bin/env bash
# windows-wine.sh SCENARIO WINE_RUN PREFIX BIN_DIR SCREENSHOT_DIR [DPI]
# Drives wordbench.exe under Wine on the current X display as a person would:
# keys and clicks from xdotool, the window read with xwininfo and, from inside
# Wine, with winprobe; the Windows clipboard read back with clipread, which
# sees the text with its CR LF line ends exactly as the program put it there.
# Scenarios: layout, runs, busy_clipboard, dpi_change. DPI (96 unless given)
# is set as the Wine prefix's screen resolution first.
set -euo pipefail
here=$(dirname "$0")
# shellcheck source=lib.sh
. "$here/lib.sh"
# shellcheck source=x11.sh
. "$here/x11.sh"

scenario=$1 wine_run=$2 prefix=$3 bin=$4 shots=$5 dpi=${6:-96}
mkdir -p "$shots"
make_tempdir work

wine_in_prefix() { "$wine_run" "$prefix" "$@"; }

# Each scenario starts with a Wine server of its own: the clipboard and the
# desktop live there. Nothing of it outlives the scenario.
stop_wine() { WINEPREFIX=$prefix timeout 30 wineserver -k 2>/dev/null || true; }
defer stop_wine

first_id=101
# clipread writes the text's line ends as the two characters \r and \n.
clipread_eol='\\r\\n'

probe() { wine_in_prefix "$bin/winprobe.exe" "$1" | tr -d '\r'; }
clipboard() { wine_in_prefix "$bin/clipread.exe" | tr -d '\r'; }
probe_value() { sed -n "s/^$2 //p" <<<"$1"; }
focus_id() { probe_value "$(probe "$window_title")" focus; }
# box_text INFO: the text of the message box described by INFO.
box_text() { sed -n 's/^child 65535 [-0-9]* [-0-9]* [0-9]* [0-9]* [0-9a-f]* Static //p' <<<"$1"; }

shot() { screenshot "$shots/$1-${dpi}dpi.png"; }

# set_dpi: makes DPI the prefix's screen resolution, once per prefix. Every
# Wine process reads it at start, so the Wine server is let go down before the
# first program starts with it.
set_dpi() {
    [ -e "$prefix/.dpi-$dpi" ] && return 0
    local key
    for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
        wine_in_prefix reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 \
            || fatal "cannot set the DPI to $dpi"
    done
    WINEPREFIX=$prefix timeout 30 wineserver -w || true
    rm -f "$prefix"/.dpi-*
    touch "$prefix/.dpi-$dpi"
}

start() {
    set_dpi
    start_program "$work/program.log" "$wine_run" "$prefix" "$bin/wordbench.exe"
    form=$(await_window "$window_title" 90) || fatal "Form1 did not appear"
    # The window manager gives the new window the focus; wait for it, so that
    # keys go to the window.
    for _ in $(seq 50); do
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$form" ] && break
        sleep 0.1
    done
    activate_window "$form"
    info=$(probe "$window_title")
    read -r origin_x origin_y _ _ <<<"$(probe_value "$info" client)"
}

# mark_clipboard: puts a marker text on the clipboard, so that a report read
# back afterwards is known to be a new one.
mark_clipboard() {
    wine_in_prefix "$bin/clipholder.exe" 0 "before the run" >/dev/null || fail "cannot mark the clipboard"
}

# click_button INDEX: a left click in the middle of the button, in screen
# coordinates from the window's client origin.
click_button() {
    local left top width height
    read -r left top width height < <(button_rect "$1" "$dpi")
    click_at $((origin_x + left + width / 2)) $((origin_y + top + height / 2))
}

# dismiss TITLE: Return on the box TITLE closes it.
dismiss() {
    press_on "$(find_window "$1" 1 || true)" Return
    window_gone "$1" 10 || fail "Return did not dismiss the box \"$1\""
}

# no_box_within TITLE SECONDS WHAT: no box TITLE shows within SECONDS; if one
# does, WHAT failed and the box is dismissed.
no_box_within() {
    if find_window "$1" "$2" >/dev/null; then
        fail "$3"
        dismiss "$1"
    fi
}

# expect_results INDEX SHOT: the Results box shows the report of button INDEX,
# the clipboard holds the same text; Return dismisses the box.
expect_results() {
    local caption=${button_captions[$1]} text shown
    if ! find_window "$results_title" 60 >/dev/null; then
        fail "no Results box after $caption"
        return
    fi
    text=$(clipboard) || fail "no text on the clipboard after $caption"
    note "clipboard after $caption: $text"
    [[ $text =~ $(report_pattern "$1" "$clipread_eol") ]] || fail "clipboard after $caption is not its report: $text"
    shown=$(box_text "$(probe "$results_title")")
    # The box shows the report; its last line end may be dropped by the box.
    [ "${text%\\r\\n}" = "${shown%\\r\\n}" ] || fail "Results box shows '$shown', clipboard holds '$text'"
    [ "$(probe_value "$(probe "$window_title")" enabled)" = 0 ] || fail "Form1 takes input while the Results box is open"
    shot "$2"
    dismiss "$results_title"
}

# check_buttons INFO WHAT DPI: the buttons described by INFO stand where the
# layout puts them at DPI, with their captions, push buttons in the tab order.
check_buttons() {
    local info=$1 what=$2 at=$3 i line x y w h style class caption
    for i in 0 1 2; do
        local name=${button_captions[$i]}
        line=$(grep "^child $((first_id + i)) " <<<"$info") || { fail "$what: no button $((first_id + i))"; continue; }
        read -r _ _ x y w h style class caption <<<"$line"
        [ "$x $y $w $h" = "$(button_rect "$i" "$at")" ] || fail "$what: $name at $x,$y size ${w}x$h"
        [ "$class" = Button ] || fail "$what: $name is a $class"
        [ "$caption" = "$name" ] || fail "$what: caption '$caption', expected '$name'"
        # A push button, never the default one, in the tab order.
        (((0x$style & 0xF) == 0)) || fail "$what: $name has button style $((0x$style & 0xF))"
        (((0x$style & 0x10000) != 0)) || fail "$what: $name is not a tab stop"
    done
}

# check_layout INFO WHAT: the window's DPI and its buttons, at the prefix's DPI.
check_layout() {
    local window_dpi
    window_dpi=$(probe_value "$1" dpi)
    [ "$window_dpi" = "$dpi" ] || fail "$2: DPI is $window_dpi, expected $dpi"
    check_buttons "$1" "$2" "$dpi"
}

# client_is INFO WHAT DPI: the client area has the layout's size at DPI.
client_is() {
    local size
    size=$(probe_value "$1" client | cut -d' ' -f3-)
    [ "$size" = "$(client_size "$3")" ] || fail "$2: client area is $size, expected $(client_size "$3")"
}

scenario_layout() {
    start
    note "Form1 as seen from inside Wine:"
    echo "$info"
    client_is "$info" "at start" "$dpi"
    check_layout "$info" "at start"
    [ "$(probe_value "$info" focus)" = $first_id ] || fail "focus at start on $(probe_value "$info" focus)"

    # The X window Wine maps the client area to, measured by the X server.
    local ax ay gw gh
    read -r ax ay gw gh < <(geometry "$form")
    note "X window of Form1: ${gw}x$gh at $ax,$ay"
    [ "$gw $gh" = "$(client_size "$dpi")" ] || fail "X window of Form1 is ${gw}x$gh"
    [ "$ax $ay" = "$origin_x $origin_y" ] || fail "X window at $ax,$ay, client origin at $origin_x,$origin_y"
    has_icon "$form" || fail "Form1 has no icon"
    shot form1

    # Tab order, forwards and back; no button takes the default look.
    local expected
    for expected in 102 103 101; do
        press Tab
        sleep 0.2
        [ "$(focus_id)" = $expected ] || fail "Tab moved the focus to $(focus_id), expected $expected"
    done
    for expected in 103 102; do
        press shift+Tab
        sleep 0.2
        [ "$(focus_id)" = $expected ] || fail "Shift+Tab moved the focus to $(focus_id), expected $expected"
    done
    check_layout "$(probe "$window_title")" "after Tab"
    shot form1-focus-on-command2

    # With no default button, Return starts no run.
    press Return
    no_box_within "$results_title" 2 "Return started a run"

    # Resizing the window moves nothing in it.
    xdotool windowsize --sync "$form" 600 400 || true
    sleep 0.5
    info=$(probe "$window_title")
    note "after resizing: $(probe_value "$info" client)"
    [ "$(probe_value "$info" client | cut -d' ' -f3-)" != "$(client_size "$dpi")" ] || fail "window was not resized"
    check_layout "$info" "after resizing"
    shot form1-resized
    close_program "$form" 20
}

scenario_runs() {
    start
    # Space clicks the button with the focus: Command1 at start.
    mark_clipboard
    press space
    expect_results 0 results-space-command1
    # Back from the box, the focus is where it was and the window takes input.
    local after
    after=$(probe "$window_title")
    [ "$(probe_value "$after" focus)" = $first_id ] || fail "focus after the box on $(probe_value "$after" focus)"
    [ "$(probe_value "$after" enabled)" = 1 ] || fail "Form1 takes no input after the box"
    for i in 0 1 2; do
        mark_clipboard
        click_button "$i"
        expect_results "$i" "results-command$((i + 1))"
    done

    # While a Results box is open, a click on the window starts nothing.
    click_button 0
    find_window "$results_title" 60 >/dev/null || fail "no Results box after ${button_captions[0]}"
    click_button 1
    dismiss "$results_title"
    no_box_within "$results_title" 2 "a click while the Results box was open started another run"
    close_program "$form" 20
}

# hold_clipboard MS TEXT: another program puts TEXT on the clipboard and keeps
# it open for MS milliseconds; returns once it holds it.
hold_clipboard() {
    rm -f "$work/holder.out"
    wine_in_prefix "$bin/clipholder.exe" "$1" "$2" >"$work/holder.out" &
    holder_pid=$!
    defer stop_process "$holder_pid"
    for _ in $(seq 300); do
        grep -q held "$work/holder.out" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "clipholder did not get the clipboard"
}

scenario_busy_clipboard() {
    start

    note "the clipboard is busy for 300 ms: the report still lands"
    hold_clipboard 300 "before the run"
    click_button 0
    expect_results 0 results-after-short-hold
    wait "$holder_pid" || fail "clipholder failed"

    note "the clipboard is busy for 5 s: the failure message instead of the report"
    hold_clipboard 5000 "before the run"
    click_button 1
    if find_window "$clipboard_failure_title" 30 >/dev/null; then
        [ -z "$(visible_windows "$results_title")" ] || fail "a Results box next to the failure message"
        local text
        text=$(box_text "$(probe "$clipboard_failure_title")")
        note "failure message: $text"
        grep -q "$clipboard_failure_words" <<<"$text" || fail "failure message reads '$text'"
        [ "$(probe_value "$(probe "$window_title")" enabled)" = 0 ] || fail "Form1 takes input while the failure message is open"
        shot clipboard-unavailable
        dismiss "$clipboard_failure_title"
    else
        fail "no '$clipboard_failure_title' message while the clipboard was held"
    fi
    no_box_within "$results_title" 1 "a Results box after the clipboard failure"
    wait "$holder_pid" || fail "clipholder failed"
    local left
    left=$(clipboard) || true
    [ "$left" = "before the run" ] || fail "clipboard after the failure holds '$left'"

    note "the program goes on: the next click works"
    mark_clipboard
    click_button 2
    expect_results 2 results-after-failure
    close_program "$form" 20
}

# move_to_monitor DPI DX DY: what Windows does when the window is dragged DX,
# DY pixels onto a monitor of DPI: WM_DPICHANGED with a suggested rectangle
# there, of the old window size scaled to the new DPI and then some, since
# the window must take only the position from it. Then checks the window.
move_to_monitor() {
    local to=$1 from=$current_dpi x y w h left top output
    info=$(probe "$window_title")
    read -r x y w h <<<"$(probe_value "$info" window)"
    left=$((x + $2)) top=$((y + $3))
    note "to $to DPI from $from: suggested ${w}x$h scaled, at $left,$top"
    output=$(wine_in_prefix "$bin/dpichange.exe" "$window_title" "$to" "$left" "$top" \
        $((left + w * to / from + 10)) $((top + h * to / from + 10)) | tr -d '\r') \
        || fatal "dpichange could not send WM_DPICHANGED"
    current_dpi=$to
    sleep 0.5
    info=$(probe "$window_title")
    echo "$info"
    echo "$output"
    check_buttons "$info" "at $to DPI" "$to"
    read -r x y w h <<<"$(probe_value "$info" window)"
    [ "$x $y" = "$left $top" ] || fail "at $to DPI: the window is at $x,$y, not at $left,$top as suggested"
    # The window is the client area at the new DPI in the frame of the new
    # DPI. (Under Wine the frame keeps its old size, and so the client area
    # is off by the difference; on Windows both are exact.)
    local frame_w frame_h client_w client_h
    read -r frame_w frame_h <<<"$(probe_value "$output" frame)"
    read -r client_w client_h <<<"$(client_size "$to")"
    [ "$w $h" = "$((client_w + frame_w)) $((client_h + frame_h))" ] \
        || fail "at $to DPI: the window is ${w}x$h, not the ${client_w}x$client_h client area in a frame of ${frame_w}x$frame_h"

    # Each button's font is the system's message font at the new DPI: its
    # height at 96 DPI, scaled.
    local i line before after expected
    for i in 0 1 2; do
        line=$(grep "^font $((first_id + i)) " <<<"$output") || { fail "at $to DPI: no font of button $((first_id + i))"; continue; }
        read -r _ _ before after <<<"$line"
        font_at_96=${font_at_96:-$before}
        expected=$(awk -v h="$font_at_96" -v d="$to" 'BEGIN { v = h * d / 96; printf "%d", v < 0 ? v - 0.5 : v + 0.5 }')
        [ "$after" = "$expected" ] || fail "at $to DPI: ${button_captions[$i]}'s font is $after high, expected $expected ($font_at_96 at 96 DPI)"
    done
    note "font height $after at $to DPI"
    shot "dpi-changed-to-$to"
}

scenario_dpi_change() {
    [ "$dpi" = 96 ] || fatal "the DPI change starts from 96 DPI"
    start
    current_dpi=$dpi
    client_is "$info" "at start" "$dpi"
    move_to_monitor 144 40 30
    move_to_monitor 192 -20 10
    move_to_monitor "$dpi" 30 20
    client_is "$info" "back at $dpi DPI" "$dpi"
    check_layout "$info" "back at $dpi DPI"

    # The window still works at the DPI it came back to.
    mark_clipboard
    click_button 2
    expect_results 2 results-after-dpi-change
    close_program "$form" 20
}

case "$scenario" in
    layout | runs | busy_clipboard | dpi_change) "scenario_$scenario" ;;
    *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac

summary
