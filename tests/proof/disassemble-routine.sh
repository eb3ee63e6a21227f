#!/usr/bin/env bash
# disassemble-routine.sh OBJDUMP LIBRARY ROUTINE: prints the optimised code of
# WordOps::ROUTINE from LIBRARY (GNU objdump syntax), each call's relocation
# under its instruction, so that the names of the functions it calls show.
# Fails, saying so, when LIBRARY has no such routine.
set -euo pipefail
objdump=$1 library=$2 routine=$3
# awk reads to the end: leaving early would end objdump by SIGPIPE, now and
# then, depending on how far it had written, and fail the pipeline.
body=$("$objdump" -dr --no-show-raw-insn -C "$library" \
    | awk -v start="<WordOps::$routine(" '
        !seen && index($0, start) && /^[0-9a-f]+ </ { on = seen = 1; next }
        on && /^$/ { on = 0 }
        on')
if [ -z "$body" ]; then
    echo "FAIL: $routine not found in $library" >&2
    exit 1
fi
printf '%s\n' "$body"
