#!/usr/bin/env bash
# check-stripped-code.sh STRIP PROGRAM DIR: a copy of wordbench-bench without
# its symbol table, as packaging strips it, still finds where each routine
# ends and names the power function it calls.
set -euo pipefail
# Output is captured before grep reads it: with pipefail, grep -q leaving at the
# first match would end a writer still writing by SIGPIPE, and so fail the
# check on output that passes it, whenever the writer was slower than grep.
strip=$1 program=$2 dir=$3
mkdir -p "$dir"
copy=$dir/wordbench-bench-stripped
"$strip" -o "$copy" "$program"
sections=$(readelf -S "$copy")
if grep -q '\.symtab' <<<"$sections"; then
    echo "FAIL: $copy still has a symbol table" >&2
    exit 1
fi
listing=$("$copy" --wordbench_disassemble)
for routine in BitSetByPower BitSetByLookup SwapWordsByNarrowing SwapWordsByMath; do
    if ! grep -q "^  $routine: .*(its end from the unwind table)$" <<<"$listing"; then
        printf '%s\n' "$listing"
        echo "FAIL: the stripped program does not find where $routine ends" >&2
        exit 1
    fi
done
if ! grep -q '^  BitSetByPower: .*calls pow ' <<<"$listing"; then
    printf '%s\n' "$listing"
    echo "FAIL: the stripped program does not name the call of pow" >&2
    exit 1
fi
echo "ok: the stripped program lists its routines and names pow"
