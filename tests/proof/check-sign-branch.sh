#!/usr/bin/env bash
# check-sign-branch.sh OBJDUMP WORDOPS_LIBRARY: MakeWordBySignTest, as the
# optimiser left it, still makes its comparison and conditional branch. Its two
# arms compute the same value, so a compiler would merge them if it could.
set -euo pipefail
objdump=$1
library=$2
body=$("$(dirname "$0")/disassemble-routine.sh" "$objdump" "$library" MakeWordBySignTest)
if [ -z "$body" ]; then
    echo "FAIL: MakeWordBySignTest not found in $library"
    exit 1
fi
if echo "$body" | grep -Eq $'\tj(a|ae|b|be|e|ne|g|ge|l|le|s|ns|o|no)\\b'; then
    echo "ok: MakeWordBySignTest branches"
else
    echo "$body"
    echo "FAIL: MakeWordBySignTest has no conditional branch"
    exit 1
fi
