#!/usr/bin/env bash
# check-reproducible.sh: the packages (.deb, .tar.gz, .zip and the Windows
# installer) are the same bytes when the same commit is built twice, in
# different folders, at different times and in another time zone, where it
# can on another kind of file system (tmpfs, which lists a folder's files in
# another order than ext4 and most others). The first
# build is the one check-linux-package.sh and check-windows-package.sh made in
# build/; the second is made from a fresh clone elsewhere. With uncommitted
# changes in the tree both builds are made from clones of the commit.
# Where files differ, says which and, with diffoscope installed, why.
# pass only prints and cannot fail, so "test && pass || fail" is an if-else.
# shellcheck disable=SC2015
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# shellcheck source=report.sh
. tests/package/report.sh
require_tools git cmp
workflows=(package package-windows)

# The second build on a memory file system where the first is not on one.
second_tmp=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ] \
    && [ "$(stat -f -c %T "$source_dir")" != tmpfs ]; then
    second_tmp=/dev/shm
fi
make_tempdir work
second_work=$(TMPDIR=$second_tmp mktemp -d "$second_tmp/wordbench-second.XXXXXX")
at_exit rm -rf "$second_work"
# build_packages DIR [ENV...]: clones the commit into DIR and builds every
# package workflow there, with ENV set.
build_packages() {
    local dir=$1
    shift
    git clone --quiet --no-hardlinks "$source_dir" "$dir"
    git -C "$dir" checkout --quiet "$(git -C "$source_dir" rev-parse HEAD)"
    local workflow
    for workflow in "${workflows[@]}"; do
        (cd "$dir" && env "$@" cmake --workflow --preset "$workflow" >"$dir.$workflow.log" 2>&1) \
            || { tail -n 40 "$dir.$workflow.log" >&2; fatal "the $workflow workflow failed in $dir"; }
    done
}
# packages DIR: the package files a build in DIR made, relative to DIR.
packages() {
    (cd "$1" && find build/package build/package-windows -maxdepth 1 -type f \
        \( -name '*.deb' -o -name '*.tar.gz' -o -name '*.zip' -o -name '*.exe' \) | sort)
}

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    note "uncommitted changes: both builds are made from clones of $(git rev-parse --short HEAD)"
    first=$work/first/wordbench
    build_packages "$first"
else
    first=$source_dir
fi
# Another folder, of another depth and name, another time zone, later.
second=$second_work/build-place/wb
note "second build in $second ($(stat -f -c %T "$second_work"))"
build_packages "$second" TZ=Pacific/Kiritimati

mapfile -t files < <(packages "$first")
[ ${#files[@]} -ge 4 ] || fail "expected four packages in $first/build, found: ${files[*]}"
[ "$(packages "$second")" = "$(printf '%s\n' "${files[@]}")" ] \
    || fail "the two builds made different packages: $(packages "$second" | tr '\n' ' ')"
for file in "${files[@]}"; do
    if cmp -s "$first/$file" "$second/$file"; then
        pass "$(basename "$file") is the same bytes from both builds ($(sha256sum <"$first/$file" | cut -c1-16))"
    else
        fail "$(basename "$file") differs between the two builds"
        if command -v diffoscope >/dev/null; then
            diffoscope --text - --max-report-size 40000 "$first/$file" "$second/$file" >&2 || true
        else
            echo "(diffoscope, when installed, says why)" >&2
        fi
    fi
done
summary
