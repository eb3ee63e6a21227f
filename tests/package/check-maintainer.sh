#!/usr/bin/env bash
# check-maintainer.sh: the packages' Maintainer as a packager sets it at
# configure time. Each case configures a build of its own (no program is
# built) and reads what cpack would write into the .deb, or expects the
# configure step to refuse a Maintainer that is not Name <address>.
# pass only prints and cannot fail, so "test && pass || fail" is an if-else.
# shellcheck disable=SC2015
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=report.sh
. tests/package/report.sh
make_tempdir work

# Each case: environment | -D value ('-' for none) | expected Maintainer ('refused' when the
# configure step must stop).
cases=(
    "|-|wordbench developers <wordbench@example.org>"
    "|Jane Doe <jane@example.net>|Jane Doe <jane@example.net>"
    "DEBFULLNAME=Jane Doe;DEBEMAIL=jane@example.net|-|Jane Doe <jane@example.net>"
    "DEBFULLNAME=Jane Doe;DEBEMAIL=jane@example.net|Max Mustermann <max@example.com>|Max Mustermann <max@example.com>"
    "|the wordbench developers|refused"
    "|<jane@example.net>|refused"
    "|Jane Doe <jane at example.net>|refused"
)
n=0
for case in "${cases[@]}"; do
    IFS='|' read -r environment value expected <<<"$case"
    n=$((n + 1))
    build=$work/$n
    env_args=()
    if [ -n "$environment" ]; then IFS=';' read -r -a env_args <<<"$environment"; fi
    define=()
    [ "$value" = - ] || define=("-DWORDBENCH_MAINTAINER=$value")
    if env -u DEBFULLNAME -u DEBEMAIL "${env_args[@]}" cmake -S . -B "$build" \
            -DWORDBENCH_BUILD_GUI=OFF -DWORDBENCH_BUILD_TESTS=OFF -DWORDBENCH_BUILD_BENCH=OFF \
            "${define[@]}" >"$build.log" 2>&1; then
        actual=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_MAINTAINER "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
    else
        actual=refused
    fi
    [ "$actual" = "$expected" ] && pass "${environment:-no DEBFULLNAME/DEBEMAIL}, ${value}: $actual" \
        || { fail "${environment:-no DEBFULLNAME/DEBEMAIL}, ${value}: '$actual', not '$expected'"; tail -n 5 "$build.log" >&2; }
    # The same name signs the changelog.
    if [ "$expected" != refused ]; then
        grep -q "^ -- $expected  " "$build/packaging/changelog" && pass "the changelog is signed by $expected" \
            || fail "the changelog is not signed by $expected: $(tail -n 1 "$build/packaging/changelog")"
    fi
done
summary
