#!/usr/bin/env bash
# check-hardening.sh BUILD BINARY...: hardening-check (devscripts) passes each
# BINARY, an ELF program from a package, and the objects of BUILD, the build
# tree the binaries came from, carry what the compiler added for the
# hardening. Two of hardening-check's tests cannot pass on every machine for
# reasons outside the program, and are then made from the build instead:
# - control-flow protection: the linker marks a program as protected only when
#   every object in it is, the C library's start files included; Debian 12's
#   are not marked (no program of Debian 12 is). The check then asks that every
#   object of ours be marked;
# - fortified functions: it fails a program in which the compiler found no
#   call it could check, only calls whose buffer size it cannot know. The
#   window's only such calls are the memcpy that std::string inlines, which
#   the compiler makes as its own builtin and never fortifies. A program whose
#   unprotected functions are those alone passes.
# pass only prints and cannot fail, so "test && pass || fail" is an if-else.
# shellcheck disable=SC2015
set -euo pipefail

# shellcheck source=report.sh
. "$(dirname "$0")/report.sh"
require_tools hardening-check readelf
build=$1
shift

# Our objects, from the archives and the programs' own object files.
mapfile -t objects < <(find "$build" -path "$build/_CPack_Packages" -prune -o \
    -path '*/CMakeFiles/*' -name '*.o' -print | sort)
[ ${#objects[@]} -gt 0 ] || fatal "no object files under $build"
# The notes are read whole before grep looks: grep -q leaving at the first
# match would end readelf by SIGPIPE, now and then, and with pipefail count a
# marked object as unmarked.
marked() {
    local notes
    notes=$(readelf -n "$1" 2>/dev/null) && grep -q 'x86 feature: IBT, SHSTK' <<<"$notes"
}
unmarked=()
for object in "${objects[@]}"; do
    marked "$object" || unmarked+=("${object#"$build"/}")
done
[ ${#unmarked[@]} -eq 0 ] && pass "all ${#objects[@]} objects are built with control-flow protection" \
    || fail "objects without control-flow protection: ${unmarked[*]}"

start_files=$(${CXX:-c++} -print-file-name=Scrt1.o)
start_files_marked=true
marked "$start_files" || start_files_marked=false

for binary in "$@"; do
    name=$(basename "$binary")
    options=()
    report=$(hardening-check --verbose "$binary" || true)
    if grep -q 'Control flow integrity: no' <<<"$report" && ! $start_files_marked; then
        note "$name: not marked for control-flow protection, as the C library's start files" \
             "($start_files) are not; the objects of ours are checked above"
        options+=(--nocfprotection)
    fi
    if grep -q 'Fortify Source functions: no, only unprotected functions found' <<<"$report"; then
        unprotected=$(sed -n 's/^[[:space:]]*unprotected: //p' <<<"$report" | sort -u | tr '\n' ' ')
        if ! grep -qvxE 'memcpy|memmove|memset|' <<<"${unprotected// /$'\n'}"; then
            note "$name: only unfortifiable calls, the compiler's own: $unprotected"
            options+=(--nofortify)
        fi
    fi
    if hardening-check "${options[@]}" "$binary" >/dev/null; then
        pass "$name: hardening-check ${options[*]} passes"
    else
        fail "$name: hardening-check ${options[*]} fails:"
        echo "$report" >&2
    fi
done
summary
