#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM [ARGS...]: runs a Windows program under Wine in the
# Wine prefix PREFIX, creating the prefix on first use. Tests run in parallel,
# so creation is guarded by a lock and done once; Wine's own first start is
# slow and must not happen in several processes at once.
set -euo pipefail

prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No downloads of the .NET or HTML runtimes: the programs need neither.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# A 64-bit prefix only; the programs are 64-bit.
export WINEARCH=win64

# The 64-bit loader itself: the "wine" front end complains on every start
# where no 32-bit Wine is installed.
wine=$(command -v wine64 || command -v /usr/lib/wine/wine64 || command -v wine)

if [ ! -e "$prefix/.ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    exec 9>"$prefix.lock"
    flock 9
    if [ ! -e "$prefix/.ready" ]; then
        rm -rf "$prefix"
        # Without a display Wine cannot show its "updating" window; it does
        # not need to.
        env -u DISPLAY "$wine" wineboot --init >/dev/null 2>&1
        wineserver -w
        touch "$prefix/.ready"
    fi
    exec 9>&-
fi

exec "$wine" "$@"
