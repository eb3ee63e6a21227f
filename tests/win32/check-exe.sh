#!/usr/bin/env bash
# check-exe.sh OBJDUMP WINDRES EXE [--kind GUI|console] [--stripped]
#              [--max-bytes N] [--resources VERSION]
# The one check of a Windows binary (test_exe.py), for a caller outside CTest:
# the package check of the zip.
set -euo pipefail
objdump=$1 windres=$2 exe=$(realpath "$3")
shift 3
cd "$(dirname "$0")"
PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 -m pytest test_exe.py --objdump="$objdump" --windres="$windres" \
    --exe="$exe" "$@"
