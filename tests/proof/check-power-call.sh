#!/usr/bin/env bash
# check-power-call.sh OBJDUMP WORDOPS_LIBRARY: BitSetByPower, as the optimiser
# left it, calls the library's general power function, pow, and no cheaper
# stand-in for it (ldexp, exp2, scalbn: what a compiler may make of a power of
# 2) nor any rounding helper: the conversion to the mask is inline.
set -euo pipefail
body=$("$(dirname "$0")/disassemble-routine.sh" "$1" "$2" BitSetByPower)
# The function named by the relocation under each call or jump out of the
# routine: "pow-0x4" (ELF), "pow" (COFF), "__imp_pow" (a DLL import).
callees=$(awk '
    /\t(call|jmp)/ { branch = 1; next }
    branch && /(R_X86_64_|IMAGE_REL_)/ { sym = $NF; sub(/[-+]0x[0-9a-f]+$/, "", sym); sub(/^__imp_/, "", sym); print sym }
    { branch = 0 }' <<<"$body" | sort -u)
echo "BitSetByPower calls: $(echo ${callees:-nothing})"
failed=0
if ! grep -qx 'pow' <<<"$callees"; then
    echo "FAIL: BitSetByPower does not call pow"
    failed=1
fi
forbidden=$(grep -E '^_*(ldexp|exp2|exp10|scalbl?n|powi|powidf2|nearbyint|l?l?rint|l?l?round|roundeven|trunc|floor|ceil)[fl]?$' <<<"$callees" || true)
if [ -n "$forbidden" ]; then
    echo "FAIL: BitSetByPower calls" $forbidden
    failed=1
fi
[ "$failed" -eq 0 ] || { echo "$body"; exit 1; }
echo "ok: BitSetByPower computes the power with pow and converts it inline"
