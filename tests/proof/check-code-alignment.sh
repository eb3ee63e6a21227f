#!/usr/bin/env bash
# check-code-alignment.sh OBJDUMP LIBRARY...: every function in the code
# sections of each LIBRARY starts on a 64-byte boundary, and the sections are
# placed on one. Where a short timed loop falls across the processor's fetch
# blocks changes its speed, so the routines and the loops must lie the same
# way in the window, the benchmark and the proof.
set -euo pipefail
objdump=$1
shift
failed=0
for library in "$@"; do
    # Sections whose code the loops run; the compiler's cold parts (.cold
    # symbols in .text.unlikely) run only on paths no loop takes.
    misaligned=$("$objdump" -h "$library" | awk '
        $2 ~ /^\.text/ && $2 !~ /unlikely/ && $NF ~ /^2\*\*/ {
            split($NF, p, /\*\*/); if (p[2] + 0 < 6) print $2 " (aligned to 2**" p[2] ")" }')
    if [ -n "$misaligned" ]; then
        echo "FAIL: $library: code sections not on a 64-byte boundary: ${misaligned//$'\n'/, }"
        failed=1
    fi
    functions=$("$objdump" -d "$library" | awk '/^[0-9a-f]+ <[^>]*>:$/ && !/\.cold/ { print $1, $2 }')
    [ -n "$functions" ] || { echo "FAIL: no functions in $library"; failed=1; continue; }
    off=()
    while read -r address name; do
        [ $((16#$address % 64)) -eq 0 ] || off+=("$name")
    done <<<"$functions"
    if [ ${#off[@]} -gt 0 ]; then
        echo "FAIL: $library: functions not on a 64-byte boundary: ${off[*]}"
        failed=1
    else
        echo "ok: $library: $(wc -l <<<"$functions") functions, each on a 64-byte boundary"
    fi
done
exit "$failed"
