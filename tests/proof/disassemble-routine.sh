#!/usr/bin/env bash
# disassemble-routine.sh OBJDUMP LIBRARY ROUTINE: prints the optimised code of
# WordOps::ROUTINE from LIBRARY (GNU objdump syntax), each call's relocation
# under its instruction, so that the names of the functions it calls show.
# Fails, saying so, when LIBRARY has no such routine.
set -euo pipefail
objdump=$1 library=$2 routine=$3
body=$("$objdump" -dr --no-show-raw-insn -C "$library" \
    | awk -v start="<WordOps::$routine(" 'index($0, start) && /^[0-9a-f]+ </ { on = 1; next } on && /^$/ { exit } on')
if [ -z "$body" ]; then
    echo "FAIL: $routine not found in $library" >&2
    exit 1
fi
printf '%s\n' "$body"
