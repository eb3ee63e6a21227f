# shellcheck shell=bash
# Sourced by the end-to-end scripts, for the Linux and the Windows program
# alike: finding windows on the X display, and what a report must look like.

# find_window NAME SECONDS: prints the id of a shown window titled exactly
# NAME, waiting up to SECONDS for one; fails if none appears. It polls with
# short searches: one long waiting search was seen to give up at once now and
# then, right after a box had been dismissed.
find_window() {
    local deadline=$((SECONDS + $2)) id
    while :; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        [ $SECONDS -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# window_gone NAME SECONDS: true once no shown window is titled NAME, within
# SECONDS.
window_gone() {
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -lt "$deadline" ]; do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.05
    done
    return 1
}

# The two labels of the report of each button, Command1 to Command3, as
# extended regular expressions.
report_labels=(
    "Using 2\\^Bit: |Using Lookup: "
    "Sign test: |Raw math: "
    "Sign test: |Raw math: "
)

# report_pattern INDEX EOL: the extended regular expression that the whole
# report of button INDEX (0 for Command1) matches, with EOL, itself a regular
# expression, for each line end. Figures are plain signed decimals.
report_pattern() {
    local first=${report_labels[$1]%%|*} second=${report_labels[$1]#*|}
    local line="-?(0|[1-9][0-9]*) ms$2"
    echo "^Loop overhead: $line$first$line$second$line\$"
}
