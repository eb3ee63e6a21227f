# shellcheck shell=bash
# The names it sets are for the scripts that source it.
# shellcheck disable=SC2034
# Sourced by every end-to-end and package script, whatever the display:
#  - what the window must look like: its layout in twips, converted to pixels
#    at a given DPI, its title, captions and the pattern of each report;
#  - the program started, closed the way a person closes it, and waited for;
#  - one meaning of a failure (counted, the script goes on; `fatal` when the
#    steps after it would mean nothing) and one summary at the end;
#  - cleanup that always completes: every process started is ended and every
#    temporary directory removed, whatever state the run is in.
# The display itself comes from a second file sourced after this one (x11.sh
# for an X server, wayland.sh for a Wayland compositor); each provides:
#   visible_windows TITLE       the ids of the shown windows titled TITLE
#   geometry ID                 "X Y WIDTH HEIGHT" of the window's client area
#   activate_window ID          gives window ID the keyboard focus
#   press KEY...                keys, as xkb names ("Tab", "shift+Tab"), typed
#                               on the window with the focus
#   screenshot FILE             saves a picture of the whole screen
#   clipboard_put TEXT          puts TEXT on the system clipboard
#   clipboard_text              prints the clipboard's text, byte for byte
# and may provide
#   known_exit_hang PID         true when the program PID, whose window is
#                               gone, hangs at exit in a known defect of a
#                               library, not of ours; prints its name
# The scripts run with set -euo pipefail; nothing here may stop them by
# accident, least of all the cleanup.

# --- windows, on whichever display

# find_window TITLE SECONDS: prints the id of a shown window titled exactly
# TITLE, waiting up to SECONDS for one; fails if none appears. It polls with
# short searches: one long waiting search (xdotool's) was seen to give up at
# once now and then, right after a box had been dismissed.
find_window() {
    local deadline=$((SECONDS + $2)) id
    while :; do
        id=$(visible_windows "$1" | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        [ $SECONDS -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# press_on ID KEY...: the keys, to the window ID.
press_on() {
    activate_window "$1"
    shift
    press "$@"
}

# close_window ID: Alt+F4 on the window, which the window manager or the
# compositor turns into a request to close it, as for a person.
close_window() {
    press_on "$1" alt+F4
}

# window_gone TITLE SECONDS: true once no shown window is titled TITLE, within
# SECONDS.
window_gone() {
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -lt "$deadline" ]; do
        [ -n "$(visible_windows "$1")" ] || return 0
        sleep 0.05
    done
    return 1
}

# --- the outcome

e2e_failures=0

# fail MESSAGE: one check failed; the script goes on with the next.
fail() {
    echo "FAIL: $*" >&2
    e2e_failures=$((e2e_failures + 1))
}

# pass MESSAGE: one check passed.
pass() { echo "ok: $*"; }

# note MESSAGE: what the script is doing, for whoever reads the log.
note() { echo "--- $*"; }

# known_defect MESSAGE: a fault that was told apart as one of a library the
# program uses, not of the program: shown, and named again in the summary, but
# not counted as a failure.
e2e_known_defects=()
known_defect() {
    echo "KNOWN DEFECT: $*" >&2
    e2e_known_defects+=("$*")
}

# fatal MESSAGE: a failure after which the remaining steps would mean nothing:
# the script ends here, through the summary and the cleanup.
fatal() {
    fail "$@"
    summary
}

# summary: ends the script, with status 0 only when no check failed. The
# program's output is shown after a failure.
summary() {
    local defect
    for defect in "${e2e_known_defects[@]}"; do
        echo "known defect, not counted: $defect"
    done
    if [ "$e2e_failures" -eq 0 ]; then
        echo "PASS: every check passed"
        exit 0
    fi
    if [ -n "${e2e_program_log:-}" ] && [ -s "$e2e_program_log" ]; then
        echo "--- output of the program" >&2
        cat "$e2e_program_log" >&2
    fi
    echo "$e2e_failures check(s) failed" >&2
    exit 1
}

# require_tools COMMAND...: every COMMAND is installed, or the script ends.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fatal "$tool is not installed (scripts/install-deps.sh test installs it)"
    done
}

# --- cleanup

# What is undone at exit, newest first; each entry is one quoted command.
e2e_deferred=()

# defer COMMAND...: COMMAND runs when the script exits, however it exits,
# before everything deferred earlier.
defer() {
    e2e_deferred+=("$(printf '%q ' "$@")")
}

# stop_process ID: ends the process ID, or with -ID the process group ID, if
# it still runs: TERM, then KILL if it is still there after 5 s. Never fails,
# also for a process that ended long ago.
stop_process() {
    local target=$1 tries
    if kill -0 -- "$target" 2>/dev/null; then
        kill -TERM -- "$target" 2>/dev/null || true
        for ((tries = 50; tries > 0; tries--)); do
            kill -0 -- "$target" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "$target" 2>/dev/null || true
    fi
    # Reaps it when it is ours; a process that is not a child is gone anyway.
    wait "${target#-}" 2>/dev/null || true
}

# make_tempdir VAR: a new temporary directory, in VAR, removed at exit.
make_tempdir() {
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/wordbench-e2e.XXXXXX")
    defer rm -rf "$dir"
    printf -v "$1" %s "$dir"
}

e2e_cleanup() {
    local status=$? i
    # Whatever fails from here on must not cut the cleanup short.
    set +e
    trap - EXIT
    for ((i = ${#e2e_deferred[@]} - 1; i >= 0; i--)); do
        eval "${e2e_deferred[i]}"
    done
    exit "$status"
}
trap e2e_cleanup EXIT
# A test runner that gives up on a test sends TERM: the cleanup still runs.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# run_command COMMAND...: for the scripts that set up a display and run a
# command on it: runs COMMAND and exits with its status. In the background, so
# that a signal reaches the traps at once, and in a process group of its own,
# so that whatever it leaves running is ended with it.
run_command() {
    setsid "$@" &
    local pid=$! status=0
    defer stop_process "-$pid"
    wait "$pid" || status=$?
    exit "$status"
}

# --- what the window must look like

window_title=Form1
results_title=Results
clipboard_failure_title="Clipboard unavailable"
clipboard_failure_words="could not be copied to the clipboard"

# The layout in twips (1/1440 inch): the client area, then the buttons in tab
# order, the first with the focus at start.
client_twips=(5040 2595)
button_size_twips=(1695 495)
button_names=(Command1 Command2 Command3)
button_captions=("Powers of Two" "Sign Test 1" "Sign Test 2")
button_left_twips=(420 420 420)
button_top_twips=(300 960 1620)

# px TWIPS DPI: TWIPS in pixels at DPI, rounded to the nearest pixel.
px() { echo $((($1 * $2 + 720) / 1440)); }

# client_size DPI: "WIDTH HEIGHT" of the client area in pixels.
client_size() { echo "$(px "${client_twips[0]}" "$1") $(px "${client_twips[1]}" "$1")"; }

# button_rect INDEX DPI: "LEFT TOP WIDTH HEIGHT" of button INDEX (0 for
# Command1) in client pixels.
button_rect() {
    echo "$(px "${button_left_twips[$1]}" "$2") $(px "${button_top_twips[$1]}" "$2")" \
        "$(px "${button_size_twips[0]}" "$2") $(px "${button_size_twips[1]}" "$2")"
}

# button_centre ID INDEX DPI: the screen position of the middle of button
# INDEX of window ID laid out at DPI (geometry comes from the display's file).
button_centre() {
    local x y left top width height
    read -r x y _ < <(geometry "$1")
    read -r left top width height < <(button_rect "$2" "$3")
    echo $((x + left + width / 2)) $((y + top + height / 2))
}

# The two labels of the report of each button, as extended regular expressions.
report_labels=(
    "Using 2\\^Bit: |Using Lookup: "
    "Sign test: |Raw math: "
    "Sign test: |Raw math: "
)

# report_pattern INDEX EOL: the extended regular expression that the whole
# report of button INDEX matches, with EOL, itself a regular expression, for
# each line end. Figures are plain signed decimals.
report_pattern() {
    local first=${report_labels[$1]%%|*} second=${report_labels[$1]#*|}
    local line="-?(0|[1-9][0-9]*) ms$2"
    echo "^Loop overhead: $line$first$line$second$line\$"
}

# check_client_size ID DPI: the client area of window ID has the size the
# layout gives it at DPI.
check_client_size() {
    local size expected
    size=$(geometry "$1" | cut -d' ' -f3-)
    expected=$(client_size "$2")
    if [ "$size" = "$expected" ]; then
        pass "client area ${size/ /x} at $2 DPI"
    else
        fail "client area is ${size/ /x}, not ${expected/ /x}"
    fi
}

# --- the clipboard

clipboard_marker_text='not a report'

# clipboard_marker: puts a text of our own on the clipboard, so that a report
# found there afterwards must come from the run that followed. The clicks or
# keys that follow must not come before the clipboard has it.
clipboard_marker() {
    clipboard_put "$clipboard_marker_text"
    local tries
    for ((tries = 100; tries > 0; tries--)); do
        [ "$(clipboard_text 2>/dev/null)" = "$clipboard_marker_text" ] && return 0
        sleep 0.05
    done
    fatal "could not put a marker on the clipboard"
}

# read_clipboard VAR: the clipboard's text, byte for byte, in VAR.
read_clipboard() {
    # The name of the local is one no caller passes in; the x keeps command
    # substitution from eating the final line end.
    local e2e_clipboard
    e2e_clipboard=$(clipboard_text 2>/dev/null; printf x)
    printf -v "$1" %s "${e2e_clipboard%x}"
}

# check_report INDEX WHAT: the clipboard holds, byte for byte with CR LF line
# ends, a well-formed report of the run of button INDEX; WHAT names the run.
check_report() {
    local content pattern
    read_clipboard content
    pattern=$(report_pattern "$1" $'\r\n')
    if [[ $content =~ $pattern ]]; then
        pass "$2: report on the clipboard: $(printf %q "$content")"
    else
        fail "$2: clipboard holds $(printf %q "$content")"
    fi
}

# --- the program

program_pid=

# start_program LOG COMMAND...: starts COMMAND in the background, its output
# appended to LOG; it is ended at exit if it still runs then.
start_program() {
    e2e_program_log=$1
    shift
    "$@" >>"$e2e_program_log" 2>&1 &
    program_pid=$!
    defer stop_process "$program_pid"
}

program_running() { [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; }

# await_window TITLE SECONDS: prints the id of the program's window TITLE once
# it is shown. Fails at once when the program ends before that, and after
# SECONDS when the window never shows.
await_window() {
    local deadline=$((SECONDS + $2)) id
    while :; do
        if id=$(find_window "$1" 1); then
            echo "$id"
            return 0
        fi
        if ! program_running; then
            echo "the program ended before its window \"$1\" showed" >&2
            return 1
        fi
        if [ $SECONDS -ge "$deadline" ]; then
            echo "no window \"$1\" within $2 s" >&2
            return 1
        fi
    done
}

# await_program_end SECONDS: the program ends within SECONDS, with status 0,
# and its window is gone. A program still running then is ended; when the
# display's known_exit_hang tells its hang apart as a library's, that is a
# known defect rather than a failure.
await_program_end() {
    local status=0 defect
    if ! timeout "$1" tail --pid="$program_pid" -f /dev/null; then
        # WORDBENCH_STRICT_EXIT=1 counts a known hang like any other.
        if [ "${WORDBENCH_STRICT_EXIT:-}" != 1 ] && declare -F known_exit_hang >/dev/null \
            && defect=$(known_exit_hang "$program_pid"); then
            known_defect "the program hung at exit: $defect"
        else
            fail "the program still runs $1 s after its window was closed"
        fi
        stop_process "$program_pid"
    else
        wait "$program_pid" 2>/dev/null || status=$?
        [ "$status" -eq 0 ] || fail "the program ended with status $status"
    fi
    program_pid=
    window_gone "$window_title" 5 || fail "$window_title is still shown after the program ended"
}

# close_program WINDOW SECONDS: closes the window as a person does, and checks
# that the program then ends by itself within SECONDS.
close_program() {
    close_window "$1"
    await_program_end "$2"
}
