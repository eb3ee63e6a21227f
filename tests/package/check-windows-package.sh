#!/usr/bin/env bash
# check-windows-package.sh: cross-builds the Windows packages (.zip and
# installer) and checks the zip: one folder holding exactly wordbench.exe,
# wordbench-bench.exe (where the build has it), README.txt, LICENSE.txt and the
# notices of the third-party code linked into them; the program a stripped 64-bit GUI
# executable and the benchmark a stripped 64-bit console one, both needing no
# DLL but Windows' own. Then unpacks the zip and starts the program from there
# under Wine on a private X server, waits for its window, closes it; and runs
# the benchmark briefly from there. The installer is checked by
# check-windows-installer.sh.
# pass only prints and cannot fail, so "test && pass || fail" is an if-else.
# shellcheck disable=SC2015
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build=$source_dir/build/package-windows
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# shellcheck source=report.sh
. tests/package/report.sh

rm -f "$build"/wordbench-*.zip "$build"/wordbench-*.exe
cmake --workflow --preset package-windows

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
top=wordbench-${version}-win64
zip=$build/$top.zip
[ -f "$zip" ] || fatal "no package $zip"

expected=("$top/wordbench.exe" "$top/LICENSE.txt" "$top/THIRD-PARTY-NOTICES.txt")
[ -f README.md ] && expected+=("$top/README.txt")
# The build goes on without the benchmark where Google Benchmark's sources
# could not be had; the configure step said why.
have_bench=$(sed -n 's/^WORDBENCH_HAVE_BENCH:INTERNAL=//p' "$build/CMakeCache.txt")
if [ "$have_bench" = TRUE ]; then
    expected+=("$top/wordbench-bench.exe")
else
    echo "note: this build has no wordbench-bench.exe, so the zip is checked without it"
fi
listing=$(unzip -Z1 "$zip" | grep -v '/$')
if difference=$(diff <(printf '%s\n' "${expected[@]}" | sort) <(sort <<<"$listing")); then
    pass "$(basename "$zip") holds exactly: ${expected[*]}"
else
    fail "$(basename "$zip") holds other files than expected (< missing, > unexpected):"
    echo "$difference" >&2
fi

make_tempdir unpacked
unzip -q "$zip" -d "$unpacked"
exe=$unpacked/$top/wordbench.exe
bench_exe=$unpacked/$top/wordbench-bench.exe

# The one check of the Windows binaries, as the Windows tests use it, and
# beyond it stripped, as the zip carries them.
check_binary() {
    if tests/win32/check-exe.sh x86_64-w64-mingw32-objdump x86_64-w64-mingw32-windres "$@" --stripped; then
        pass "$(basename "$1") passes the check of the Windows binaries"
    else
        fail "$(basename "$1") fails the check of the Windows binaries"
    fi
}
# check_header_time EXE: no time of its own in the header, which would make
# every build another file: none from the linker, or the commit's from
# cpack's strip, which writes SOURCE_DATE_EPOCH.
source_date_epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
check_header_time() {
    local name stamp
    name=$(basename "$1")
    stamp=$(TZ=UTC x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^Time\/Date[[:space:]]*//p')
    case $stamp in
        "Thu Jan  1 00:00:00 1970" | "$(TZ=UTC date -d "@$source_date_epoch" '+%a %b %e %H:%M:%S %Y')")
            pass "$name: header time $stamp, none of the build's own" ;;
        *) fail "$name carries the time $stamp, neither none nor the commit's" ;;
    esac
}
check_binary "$exe" --kind GUI --resources "$version"
check_header_time "$exe"
if [ "$have_bench" = TRUE ]; then
    check_binary "$bench_exe" --kind console
    check_header_time "$bench_exe"
fi
cmp -s "$unpacked/$top/LICENSE.txt" LICENSE && pass "LICENSE.txt" || fail "LICENSE.txt differs from LICENSE"
# Every program carries MinGW-w64's runtime, the benchmark also Google
# Benchmark and Capstone: their licences ask for their notices.
linked_in=("MinGW-w64 runtime")
[ "$have_bench" = TRUE ] && linked_in+=("Google Benchmark" "Capstone")
for what in "${linked_in[@]}"; do
    grep -q "^==== $what" "$unpacked/$top/THIRD-PARTY-NOTICES.txt" \
        && pass "THIRD-PARTY-NOTICES.txt gives the notices of $what" \
        || fail "THIRD-PARTY-NOTICES.txt lacks the notices of $what"
done
if [ -f README.md ]; then
    cmp -s "$unpacked/$top/README.txt" README.md && pass "README.txt" || fail "README.txt differs from README.md"
fi

# Run in place from the unpacked folder, in a Wine prefix of this build's own.
screens=$build/screenshots
export WINEPREFIX=$build/wineprefix
if scenarios windows-wine --wine-run="$source_dir/cmake/wine-run.sh" --prefix="$WINEPREFIX" \
        --bin-dir="$unpacked/$top" --shots="$screens"; then
    pass "the unzipped wordbench.exe shows Form1 under Wine and ends when it is closed"
else
    fail "the unzipped wordbench.exe under Wine"
fi

# The benchmark from the unpacked folder: a short run of one comparison still
# ends in its table.
if [ "$have_bench" = TRUE ]; then
    bench_out=$(cd "$unpacked/$top" && "$source_dir/cmake/wine-run.sh" "$WINEPREFIX" ./wordbench-bench.exe \
        --benchmark_filter=PowersOfTwo/ --benchmark_min_time=0.01 --benchmark_repetitions=1 2>&1 | tr -d '\r') || true
    if grep -q '^Powers of Two (median of 1 repetitions' <<<"$bench_out" \
        && grep -q 'BitSetByLookup .* ms$' <<<"$bench_out"; then
        pass "the unzipped wordbench-bench.exe runs under Wine and prints its table"
    else
        fail "the unzipped wordbench-bench.exe under Wine printed: $bench_out"
    fi
    WINEPREFIX=$WINEPREFIX wineserver -w || true
fi

# --- the installer, installed, started and uninstalled under Wine
setup=$build/$top.exe
if [ -f "$setup" ]; then
    if WORDBENCH_HAVE_BENCH=$have_bench tests/package/check-windows-installer.sh "$setup" "$version" \
            "$screens/installed"; then
        pass "$(basename "$setup") installs, starts and uninstalls cleanly"
    else
        fail "the installer $(basename "$setup")"
    fi
else
    fail "no installer $setup"
fi

note "Windows packages: $(basename "$zip"), $(basename "$setup")"
summary
