#!/usr/bin/env bash
# check-sign-branch.sh OBJDUMP WORDOPS_LIBRARY: MakeWordBySignTest, as the
# optimiser left it, still makes its comparison and conditional branch. Its two
# arms compute the same value, so a compiler would merge them if it could.
set -euo pipefail
body=$("$(dirname "$0")/disassemble-routine.sh" "$1" "$2" MakeWordBySignTest)
# From a here-string, not a pipe: grep -Eq leaves at the first match, and a
# writer still writing then would end by SIGPIPE and fail the pipeline.
if grep -Eq $'\tj(a|ae|b|be|e|ne|g|ge|l|le|s|ns|o|no)\\b' <<<"$body"; then
    echo "ok: MakeWordBySignTest branches"
else
    echo "$body"
    echo "FAIL: MakeWordBySignTest has no conditional branch"
    exit 1
fi
