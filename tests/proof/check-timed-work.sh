#!/usr/bin/env bash
# check-timed-work.sh DRIVER ROUTINE=CALLS...: proves from the optimised build
# that what the runs time really happens. ROUTINE=CALLS is how often one click
# must call ROUTINE, for each routine a report line times (CMake gives them
# from tests/form1.json).
#  - Under callgrind, one click of each button calls each routine once per
#    iteration, as often as given (and BitSetByLookup looks up the table as
#    often); the loops call nothing else, so nothing is allocated inside them.
#  - Every call of BitSetByPower calls the library's pow: the power is
#    computed, not replaced by a cheaper function.
#  - Each empty loop executes at least one instruction per iteration, so it
#    was not deleted or collapsed.
# That the sign test keeps its branch is proved from the disassembly, by
# check-sign-branch.sh, a test of its own.
set -euo pipefail
driver=$1
shift
declare -A expected_calls
for entry in "$@"; do
    expected_calls[${entry%%=*}]=${entry#*=}
done
# expected ROUTINE: the calls one click must make of ROUTINE.
expected() {
    [ -n "${expected_calls[$1]:-}" ] || { echo "FAIL: no call count given for $1" >&2; exit 2; }
    echo "${expected_calls[$1]}"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --compress-strings=no \
    --compress-pos=no "$driver" >"$work/reports.txt" 2>"$work/valgrind.log" \
    || { cat "$work/valgrind.log"; exit 1; }
cat "$work/reports.txt"

# For every function: its own instruction count (self cost), and for every
# call arc caller -> callee the number of calls.
awk '
    /^fn=/   { fn = substr($0, 4); next }
    /^cfn=/  { cfn = substr($0, 5); next }
    /^calls=/ { split(substr($0, 7), a, " "); calls[fn "\t" cfn] += a[1]; incall = 1; next }
    /^[0-9+-]/ {
        if (incall) { incall = 0; next }   # the cost line of a call arc is inclusive
        n = split($0, f, " "); if (n >= 2) self[fn] += f[2]; next
    }
    END {
        for (k in calls) print "calls\t" k "\t" calls[k]
        for (k in self) print "self\t" k "\t" self[k]
    }' "$work/cg.out" >"$work/arcs.tsv"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# calls LOOP ROUTINE: calls made from the loop function to the routine.
calls() {
    awk -F'\t' -v loop="$1" -v routine="$2" \
        '$1 == "calls" && index($2, loop) && index($3, routine) { n += $4 } END { print n + 0 }' \
        "$work/arcs.tsv"
}
expect_calls() {
    local loop=$1 routine=$2 expected=$3 got
    got=$(calls "$loop" "$routine")
    if [ "$got" -eq "$expected" ]; then
        echo "ok: $loop -> $routine: $got calls"
    else
        fail "$loop -> $routine: $got calls, expected $expected"
    fi
}
expect_calls BitSetByPowerLoop 'WordOps::BitSetByPower(' "$(expected BitSetByPower)"
expect_calls BitSetByLookupLoop 'WordOps::BitSetByLookup(' "$(expected BitSetByLookup)"
expect_calls 'WordOps::BitSetByLookup(' 'WordOps::PowerOfTwo(' "$(expected BitSetByLookup)"
# The C library's pow, by its name without a symbol version (pow@@GLIBC_2.29).
pow_calls=$(awk -F'\t' '$1 == "calls" && index($2, "WordOps::BitSetByPower(") {
        callee = $3; sub(/@.*/, "", callee); if (callee == "pow") n += $4 } END { print n + 0 }' "$work/arcs.tsv")
if [ "$pow_calls" -eq "$(expected BitSetByPower)" ]; then
    echo "ok: BitSetByPower -> pow: $pow_calls calls"
else
    fail "BitSetByPower -> pow: $pow_calls calls, expected $(expected BitSetByPower)"
fi
for routine in MakeWordBySignTest MakeWordByMath SwapWordsByNarrowing SwapWordsByMath; do
    expect_calls "${routine}Loop" "WordOps::$routine(" "$(expected "$routine")"
done

# The loops call their routine and nothing else: no allocation, no text work.
others=$(awk -F'\t' '$1 == "calls" && $2 ~ /Loop/ && $3 !~ /WordOps::/ { print $2 " -> " $3 }' "$work/arcs.tsv")
[ -z "$others" ] || fail "a timed loop calls something besides its routine: $others"
for loop in NestedEmptyLoop SingleEmptyLoop; do
    n=$(awk -F'\t' -v loop="$loop" '$1 == "calls" && index($2, loop) { n += $4 } END { print n + 0 }' "$work/arcs.tsv")
    [ "$n" -eq 0 ] || fail "$loop makes $n calls"
done

# self LOOP: instructions executed in the loop function itself.
self() {
    awk -F'\t' -v loop="$1" '$1 == "self" && index($2, loop) { n += $3 } END { print n + 0 }' "$work/arcs.tsv"
}
expect_iterations() {
    local loop=$1 iterations=$2 got
    got=$(self "$loop")
    if [ "$got" -ge "$iterations" ]; then
        echo "ok: $loop executed $got instructions for $iterations iterations"
    else
        fail "$loop executed only $got instructions for $iterations iterations"
    fi
}
# An empty loop turns as often as its comparison's loops call their routine;
# the two sign runs share one empty loop shape.
expect_iterations NestedEmptyLoop "$(expected BitSetByPower)"
expect_iterations SingleEmptyLoop $(($(expected MakeWordBySignTest) + $(expected SwapWordsByNarrowing)))

[ "$failures" -eq 0 ] || exit 1
echo "every timed call and every empty iteration happens"
