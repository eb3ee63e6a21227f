#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM [ARGS...]: runs a Windows program under Wine in the
# Wine prefix PREFIX, creating the prefix on first use. Tests run in parallel,
# so creation is guarded by a lock and done once; Wine's own first start is
# slow and must not happen in several processes at once.
# With WORDBENCH_WINE_REPORT=1 (the unit tests), a run that fails says so on
# stderr, with its status and how long it ran, and Wine's own error messages
# are let through (WINEDEBUG=-all,err+all unless WINEDEBUG is set), so that a
# failure with no word of the program's still says what happened; without
# it, stderr is the program's alone.
set -euo pipefail

prefix=$1
shift
export WINEPREFIX=$prefix
report=${WORDBENCH_WINE_REPORT:-}
if [ "$report" = 1 ]; then
    export WINEDEBUG=${WINEDEBUG:--all,err+all}
else
    export WINEDEBUG=${WINEDEBUG:--all}
fi
# No downloads of the .NET or HTML runtimes: the programs need neither. No
# menu builder either, which outlives the program and writes menu entries
# and file types into the home.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
# A 64-bit prefix only; the programs are 64-bit.
export WINEARCH=win64

# The 64-bit loader itself: the "wine" front end complains on every start
# where no 32-bit Wine is installed.
wine=$(command -v wine64 || command -v /usr/lib/wine/wine64 || command -v wine)

# make_prefix DIR: a new prefix in DIR. Its user's folders (Desktop,
# Documents...), which Wine links to the home it is made in, are folders of
# its own: a prefix outlives the home a test run is given, and a program run
# in it writes nothing into a home.
make_prefix() {
    rm -rf "$1"
    mkdir -p "$(dirname "$1")"
    local said
    # Without a display Wine cannot show its "updating" window; it does not
    # need to.
    said=$(WINEPREFIX=$1 env -u DISPLAY "$wine" wineboot --init 2>&1) || {
        echo "wine-run.sh: wineboot --init failed in $1: $said" >&2
        exit 1
    }
    WINEPREFIX=$1 wineserver -w
    local folder
    for folder in "$1"/drive_c/users/*/*; do
        if [ -L "$folder" ]; then
            rm "$folder"
            mkdir "$folder"
        fi
    done
    touch "$1/.ready"
}

# A prefix is made once, under its lock: by copying the template prefix
# WORDBENCH_WINE_TEMPLATE (made once itself, under its own lock) where that
# is given, as the test presets and check.sh do, which takes a fraction of
# wineboot's time, or else by wineboot.
template=${WORDBENCH_WINE_TEMPLATE:-}
if [ ! -e "$prefix/.ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    exec 9>"$prefix.lock"
    flock 9
    if [ ! -e "$prefix/.ready" ]; then
        if [ -n "$template" ] && [ "$template" != "$prefix" ]; then
            if [ ! -e "$template/.ready" ]; then
                mkdir -p "$(dirname "$template")"
                exec 8>"$template.lock"
                flock 8
                [ -e "$template/.ready" ] || make_prefix "$template"
                exec 8>&-
            fi
            rm -rf "$prefix" "$prefix.copy"
            cp -a --reflink=auto "$template" "$prefix.copy"
            mv "$prefix.copy" "$prefix"
        else
            make_prefix "$prefix"
        fi
    fi
    exec 9>&-
fi

if [ "$report" != 1 ]; then
    exec "$wine" "$@"
fi
start=${EPOCHREALTIME/[.,]/}
status=0
"$wine" "$@" || status=$?
if [ $status -ne 0 ]; then
    how="status $status"
    [ $status -le 128 ] || how="$how (signal $(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128))))"
    took=$(( (${EPOCHREALTIME/[.,]/} - start) / 1000 ))
    echo "wine-run.sh: $1 ended with $how after $took ms under Wine" \
         "($wine, prefix $prefix, WINEDEBUG=$WINEDEBUG)" >&2
fi
exit $status
