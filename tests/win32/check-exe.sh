#!/usr/bin/env bash
# check-exe.sh OBJDUMP WINDRES EXE MAX_BYTES VERSION
# check-exe.sh OBJDUMP WINDRES EXE --imports-only
# Checks that EXE is one self-contained file: it imports only DLLs of the
# system (none of the C++ runtime's, and not winmm, which must be loaded from
# the system directory at run time), is at most MAX_BYTES long, and carries
# the manifest and a version resource of VERSION.
set -euo pipefail
objdump=$1 windres=$2 exe=$3 max_bytes=$4 version=${5:-}

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

mapfile -t dlls < <("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ ${#dlls[@]} -gt 0 ] || fail "no imports found in $exe"
echo "imports: ${dlls[*]}"
for dll in "${dlls[@]}"; do
    case "${dll,,}" in
        winmm.dll) fail "static import of $dll: a planted copy would be loaded" ;;
        kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
        *) fail "imports $dll, which is not part of the system" ;;
    esac
done

[ "$max_bytes" = --imports-only ] && exit $failed

size=$(stat -c %s "$exe")
echo "size: $size bytes (limit $max_bytes)"
[ "$size" -le "$max_bytes" ] || fail "$exe is $size bytes, more than $max_bytes"

# The resource compiler turns the resources back into text.
resources=$("$windres" -i "$exe" -O rc)
grep -q '^1 24 ' <<<"$resources" || fail "no application manifest"
grep -q 'Microsoft.Windows.Common-Controls' <<<"$resources" || fail "manifest asks for no Common Controls 6"
grep -q 'PerMonitorV2' <<<"$resources" || fail "manifest declares no per-monitor DPI awareness"
grep -q 'RT_GROUP_ICON' <<<"$resources" || fail "no icon"
IFS=. read -r major minor patch _ <<<"$version"
grep -q "FILEVERSION $major, $minor, ${patch:-0}, 0" <<<"$resources" || fail "file version is not $version"
grep -q "VALUE \"FileVersion\", \"$version\"" <<<"$resources" || fail "FileVersion string is not $version"
grep -q "VALUE \"ProductVersion\", \"$version\"" <<<"$resources" || fail "ProductVersion string is not $version"

exit $failed
