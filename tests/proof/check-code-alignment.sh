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
        echo "FAIL: $library: code sections not on a 64-byte boundary:" $misaligned
        failed=1
    fi
    functions=$("$objdump" -d "$library" | awk '/^[0-9a-f]+ <[^>]*>:$/ && !/\.cold/')
    [ -n "$functions" ] || { echo "FAIL: no functions in $library"; failed=1; continue; }
    off=$(awk '{ address = $1; sub(/^0+/, "", address); last = substr("0" address, length("0" address), 1)
                 before = substr("00" address, length("00" address) - 1, 1)
                 if (last != "0" || before !~ /[048c]/) print $2 }' <<<"$functions")
    if [ -n "$off" ]; then
        echo "FAIL: $library: functions not on a 64-byte boundary:" $off
        failed=1
    else
        echo "ok: $library: $(wc -l <<<"$functions") functions, each on a 64-byte boundary"
    fi
done
exit "$failed"
