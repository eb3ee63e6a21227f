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
# wine-run.sh --server-folder PREFIX prints the temporary folder through which
# the programs of PREFIX reach its Wine server (below), for those that start
# wineserver or wine themselves.
set -euo pipefail

# server_folder PREFIX: Wine finds a prefix's server through a folder in
# $TMPDIR, so programs of one prefix started with different temporary folders
# (ctest's unit tests and each pytest run of the companion's tests, which has
# one of its own, on the build tree's prefix) would start a server each on
# the same prefix, whose registry and state are then no longer one, and the
# folder Wine leaves there would outlive the run. Every program of a prefix
# takes the one folder beside it, which goes where the prefix goes. (Wine
# reaches its socket from inside that folder, so its path may be long.)
server_folder() {
    echo "$1.tmp"
}
if [ "${1:-}" = --server-folder ]; then
    server_folder "$2"
    exit 0
fi

prefix=$1
shift
# A program's name given where the prefix goes would otherwise make a prefix
# of that name in whatever folder the caller is in.
case $prefix in
    /*) ;;
    *) echo "wine-run.sh: the prefix must be an absolute path, not '$prefix'" >&2; exit 2 ;;
esac
export WINEPREFIX=$prefix
TMPDIR=$(server_folder "$prefix")
mkdir -p "$TMPDIR"
export TMPDIR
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
# Wine needs a few fixed addresses, the shared user data at 0x7ffe0000 among
# them. With the address space laid out at random, something of the loader's
# now and then lands there first, and the program ends at once with status 1
# ("failed to map the shared user data", said on Wine's err channel only).
# Without the randomisation the layout is the same at every start. Where
# the process may not change its personality (some containers forbid it),
# Wine starts as it is.
if setarch "$(uname -m)" -R true 2>/dev/null; then
    wine=(setarch "$(uname -m)" -R "$wine")
fi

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
    said=$(WINEPREFIX=$1 env -u DISPLAY "${wine[@]}" wineboot --init 2>&1) || {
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

# made_once DIR COMMAND...: DIR made by COMMAND, once: under the lock DIR.lock,
# unless DIR/.ready says it is made, before the lock and again under it.
made_once() {
    local dir=$1 lock
    shift
    [ ! -e "$dir/.ready" ] || return 0
    mkdir -p "$(dirname "$dir")"
    exec {lock}>"$dir.lock"
    flock "$lock"
    [ -e "$dir/.ready" ] || "$@"
    exec {lock}>&-
}

# copy_template: the prefix, a copy of the template, made first where it is
# not (under its own lock, inside the prefix's).
copy_template() {
    made_once "$template" make_prefix "$template"
    rm -rf "$prefix" "$prefix.copy"
    cp -a --reflink=auto "$template" "$prefix.copy"
    mv "$prefix.copy" "$prefix"
}

# A prefix is made once: by copying the template prefix
# WORDBENCH_WINE_TEMPLATE (made once itself) where that is given, as the test
# presets and check.sh do, which takes a fraction of wineboot's time, or else
# by wineboot.
template=${WORDBENCH_WINE_TEMPLATE:-}
if [ -n "$template" ] && [ "$template" != "$prefix" ]; then
    made_once "$prefix" copy_template
else
    made_once "$prefix" make_prefix "$prefix"
fi

if [ "$report" != 1 ]; then
    exec "${wine[@]}" "$@"
fi
start=${EPOCHREALTIME/[.,]/}
status=0
"${wine[@]}" "$@" || status=$?
if [ $status -ne 0 ]; then
    how="status $status"
    [ $status -le 128 ] || how="$how (signal $(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128))))"
    took=$(( (${EPOCHREALTIME/[.,]/} - start) / 1000 ))
    echo "wine-run.sh: $1 ended with $how after $took ms under Wine" \
         "(${wine[*]}, prefix $prefix, WINEDEBUG=$WINEDEBUG)" >&2
fi
exit $status
