#!/usr/bin/env bash
# cleanup-test.sh x11|wayland: a display script and the end-to-end scripts
# leave nothing behind whatever state a run ends in, and a run that passed
# exits 0 although the display went away before it ended. Each case runs the
# display script (with-display.sh for x11: Xvfb and openbox; with-sway.sh for
# wayland: sway and the seat's keyboard) with a command that ends the run one
# way; afterwards no process it started may still run and its temporary
# directory must be gone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"

# The display script; the display server and the helper that runs beside it,
# each by its name and the variable in which the script gives its id.
case ${1:-} in
    x11)
        display=with-display.sh
        server_name="X server" server=WORDBENCH_XVFB_PID
        helper_name="window manager" helper=WORDBENCH_WM_PID
        ;;
    wayland)
        display=with-sway.sh
        server_name=compositor server=WORDBENCH_SWAY_PID
        helper_name="seat's keyboard" helper=WORDBENCH_KEYBOARD_PID
        ;;
    *) echo "usage: $0 x11|wayland" >&2; exit 2 ;;
esac
make_tempdir work

# Each case: its name, the status the display script must exit with, and the
# command's body. The body finds in $pids where to write the ids it knows of.
cases=(
    "$helper_name ended early|0|kill \$$helper; sleep 1"
    "$server_name ended early|0|kill \$$server; sleep 1"
    "both ended by a signal nobody handles|0|kill -KILL \$$helper \$$server; sleep 1"
    "the command fails|3|exit 3"
    "a program left running at a fatal failure|1|. \"$here/lib.sh\"; start_program /dev/null sleep 600; echo \$program_pid >>\"\$pids\"; fatal 'on purpose'"
    "the runner gives up (TERM)|143|kill -TERM \$PPID; sleep 600 & echo \$! >>\"\$pids\"; wait"
)

# left_running PIDS...: those of PIDS that still run.
left_running() {
    local pid
    for pid in "$@"; do
        kill -0 "$pid" 2>/dev/null && echo "$pid"
    done
    return 0
}

for entry in "${cases[@]}"; do
    IFS='|' read -r name expected body <<<"$entry"
    note "$name"
    export TMPDIR=$work/tmp pids=$work/pids
    rm -rf "$TMPDIR" "$pids"
    mkdir -p "$TMPDIR"
    status=0
    "$here/$display" bash -c \
        "echo \$$server \$$helper \$\$ >>\"\$pids\"; $body" >"$work/out" 2>&1 || status=$?
    if [ "$status" = "$expected" ]; then
        pass "$name: exit status $status"
    else
        fail "$name: exit status $status, expected $expected; output: $(cat "$work/out")"
    fi
    # The processes end a moment after the signal that ended them.
    sleep 0.5
    # shellcheck disable=SC2046 # one id a word
    running=$(left_running $(cat "$pids" 2>/dev/null))
    if [ -z "$running" ]; then
        pass "$name: every process ended"
    else
        fail "$name: still running: $(ps -o pid=,args= -p "$(paste -sd, <<<"$running")")"
    fi
    leftover=$(ls -A "$TMPDIR")
    if [ -z "$leftover" ]; then
        pass "$name: temporary files removed"
    else
        fail "$name: left behind: $leftover"
    fi
    unset TMPDIR
done

summary
