#!/usr/bin/env bash
# check-libunwind-linked-in.sh READELF NM PROGRAM: wordbench-bench carries
# libunwind in itself, needing none of its libraries (nor liblzma, which
# Debian's links) at run time, and leaves the throwing of C++ exceptions to
# the C++ runtime's own unwinder: the program defines none of the unwinding
# interface, and the C++ library's calls of it are bound to libgcc_s.
set -euo pipefail
readelf=$1 nm=$2 program=$3
status=0

needed=$("$readelf" -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if grep -E '^(libunwind|liblzma)' <<<"$needed"; then
    echo "FAIL: $program needs the libraries above at run time" >&2
    status=1
fi

defined=$("$nm" --defined-only "$program" | awk '$3 ~ /^_Unwind_/ { print $3 }')
if [ -n "$defined" ]; then
    echo "$defined"
    echo "FAIL: $program defines the unwinding interface above, which would take over throwing" >&2
    status=1
fi

# Every symbol bound at start, so that the binding of the throw is seen
# without throwing.
bindings=$(LD_BIND_NOW=1 LD_DEBUG=bindings "$program" --benchmark_list_tests 2>&1 >/dev/null \
    | grep "symbol \`_Unwind_RaiseException'" || true)
if ! grep -q 'libstdc++[^ ]* \[0\] to [^ ]*libgcc_s\.so' <<<"$bindings" \
    || grep -v 'to [^ ]*libgcc_s\.so' <<<"$bindings"; then
    echo "$bindings"
    echo "FAIL: the C++ library's _Unwind_RaiseException is not bound to libgcc_s alone" >&2
    status=1
fi
[ $status -eq 0 ] && echo "ok: libunwind linked in, the C++ runtime's unwinder throws"
exit $status
