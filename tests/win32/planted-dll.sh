#!/usr/bin/env bash
# planted-dll.sh WINE_RUN PREFIX TEST_EXE PLANTED_DLL WORKDIR: runs TEST_EXE
# from a directory that also holds PLANTED_DLL, named winmm.dll, as a program
# would be found after someone dropped such a file next to it.
set -euo pipefail
wine_run=$1 prefix=$2 test_exe=$3 planted=$4 workdir=$5
rm -rf "$workdir"
mkdir -p "$workdir"
cp "$test_exe" "$workdir/"
cp "$planted" "$workdir/winmm.dll"
cd "$workdir"
exec "$wine_run" "$prefix" "./$(basename "$test_exe")"
