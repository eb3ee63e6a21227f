#!/usr/bin/env bash
# check-exe.sh OBJDUMP WINDRES EXE [--kind GUI|console] [--stripped]
#              [--max-bytes N] [--resources VERSION]
# The one check of a Windows binary, for the Windows tests and the package
# check alike. Always: EXE imports only DLLs of the system (none of the C++
# runtime's, and not winmm, which the program loads from the system folder at
# run time: a static import would let a copy next to the program be loaded),
# and it is hardened as Visual C++ marks its programs: ASLR with high entropy,
# DEP, terminal-server aware. On request: it is a 64-bit Windows program of KIND, carries no symbol table,
# is at most N bytes long, and carries the manifest, the icon and a version
# resource of VERSION.
# pass only prints and cannot fail, so "test && pass || fail" is an if-else.
# shellcheck disable=SC2015
set -euo pipefail
objdump=$1 windres=$2 exe=$3
shift 3
kind='' stripped='' max_bytes='' version=''
while [ $# -gt 0 ]; do
    case $1 in
        --kind) kind=$2; shift 2 ;;
        --stripped) stripped=1; shift ;;
        --max-bytes) max_bytes=$2; shift 2 ;;
        --resources) version=$2; shift 2 ;;
        *) echo "check-exe.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
name=$(basename "$exe")

failed=0
fail() { echo "FAIL: $name: $*" >&2; failed=1; }
pass() { echo "ok: $name: $*"; }

mapfile -t dlls < <("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ ${#dlls[@]} -gt 0 ] || fail "no imports found"
imports_ok=1
for dll in "${dlls[@]}"; do
    case "${dll,,}" in
        winmm.dll) fail "static import of $dll: a planted copy would be loaded"; imports_ok= ;;
        kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
        *) fail "imports $dll, which is not part of the system"; imports_ok= ;;
    esac
done
[ -z "$imports_ok" ] || pass "imports only system DLLs: ${dlls[*]}"

header=$("$objdump" -p "$exe")
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT TERMINAL_SERVICE_AWARE; do
    grep -qx "[[:space:]]*$flag" <<<"$header" && pass "$flag" || fail "not marked $flag"
done

if [ -n "$kind" ]; then
    description=$(file -b "$exe")
    case $description in
        "PE32+ executable ($kind) x86-64"*) pass "$description" ;;
        *) fail "not a 64-bit Windows $kind program: $description" ;;
    esac
fi

if [ -n "$stripped" ]; then
    # The nm beside the configured objdump reads the same files.
    # Read whole first: grep -q leaving early would end nm by SIGPIPE.
    if symbols=$("${objdump%objdump}nm" "$exe" 2>&1) && grep -q 'no symbols' <<<"$symbols"; then
        pass "stripped"
    else
        fail "still carries its symbol table"
    fi
fi

if [ -n "$max_bytes" ]; then
    size=$(stat -c %s "$exe")
    if [ "$size" -le "$max_bytes" ]; then
        pass "$size bytes (limit $max_bytes)"
    else
        fail "$size bytes, more than $max_bytes"
    fi
fi

if [ -n "$version" ]; then
    # The resource compiler turns the resources back into text. Explorer shows
    # the version and the icon from them.
    resources=$("$windres" -i "$exe" -O rc)
    grep -q '^1 24 ' <<<"$resources" || fail "no application manifest"
    grep -q 'Microsoft.Windows.Common-Controls' <<<"$resources" || fail "manifest asks for no Common Controls 6"
    grep -q 'PerMonitorV2' <<<"$resources" || fail "manifest declares no per-monitor DPI awareness"
    grep -q 'RT_GROUP_ICON' <<<"$resources" || fail "no icon"
    IFS=. read -r major minor patch _ <<<"$version"
    grep -q "FILEVERSION $major, $minor, ${patch:-0}, 0" <<<"$resources" || fail "file version is not $version"
    grep -q "VALUE \"FileVersion\", \"$version\"" <<<"$resources" || fail "FileVersion string is not $version"
    grep -q "VALUE \"ProductVersion\", \"$version\"" <<<"$resources" || fail "ProductVersion string is not $version"
    [ "$failed" -ne 0 ] || pass "manifest, icon and version $version"
fi

exit $failed
