#!/usr/bin/env bash
# check-stripped-code.sh STRIP PROGRAM DIR: a copy of wordbench-bench without
# its symbol table, as packaging strips it, still finds where each routine
# ends and names the power function it calls.
set -euo pipefail
strip=$1 program=$2 dir=$3
mkdir -p "$dir"
copy=$dir/wordbench-bench-stripped
"$strip" -o "$copy" "$program"
if readelf -S "$copy" | grep -q '\.symtab'; then
    echo "FAIL: $copy still has a symbol table" >&2
    exit 1
fi
listing=$("$copy" --wordbench_disassemble)
for routine in BitSetByPower BitSetByLookup SwapWordsByNarrowing SwapWordsByMath; do
    if ! printf '%s\n' "$listing" | grep -q "^  $routine: .*(its end from the unwind table)$"; then
        printf '%s\n' "$listing"
        echo "FAIL: the stripped program does not find where $routine ends" >&2
        exit 1
    fi
done
if ! printf '%s\n' "$listing" | grep -q '^  BitSetByPower: .*calls pow '; then
    printf '%s\n' "$listing"
    echo "FAIL: the stripped program does not name the call of pow" >&2
    exit 1
fi
echo "ok: the stripped program lists its routines and names pow"
