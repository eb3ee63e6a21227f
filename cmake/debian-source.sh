#!/usr/bin/env bash
# debian-source.sh DIR PACKAGE VERSION SHA256 [PACKAGE VERSION SHA256...]:
# the Debian source package PACKAGE at exactly VERSION, whose .dsc must have
# the SHA-256 SHA256, unpacked into DIR/PACKAGE-VERSION; prints that path, one
# line per package, in the order given. A package unpacked there before is
# taken when its files are still those unpacked (their checksums are kept
# with it), so each is fetched once for every build that shares DIR; one that
# differs is unpacked again, from its download where that is still whole.
#
# The .dsc and the archives it names come from the folder
# WORDBENCH_THIRD_PARTY_ARCHIVES when it holds PACKAGE_VERSION.dsc, and from
# apt otherwise. apt's source entries are the machine's own "deb" entries
# turned into "deb-src", read from WORDBENCH_APT_ETC (default /etc/apt); they,
# the package lists and the download are kept in DIR, so the machine's apt
# configuration and state stay as they are. Either way the .dsc is checked
# against SHA256, and dpkg-source checks the archives against the .dsc.
# What was fetched stays in DIR/download/PACKAGE_VERSION, a folder that can
# serve as WORDBENCH_THIRD_PARTY_ARCHIVES on another machine.
#
# A line on standard error that begins with "note: " says something the
# build should show even when all went well. On failure the last line on
# standard error is the one line that says which
# version is needed, why it could not be had and how to supply it; the status
# is 3 when what came differs from its checksum, 1 otherwise. DIR is locked
# (flock) while anything is fetched, so that builds started together fetch
# each package once.
set -euo pipefail
[ $# -ge 4 ] && [ $(( ($# - 1) % 3 )) -eq 0 ] || {
    echo "usage: $0 DIR PACKAGE VERSION SHA256 [PACKAGE VERSION SHA256...]" >&2; exit 2; }
dir=$1
shift
etc=${WORDBENCH_APT_ETC:-/etc/apt}
archives=${WORDBENCH_THIRD_PARTY_ARCHIVES:-}

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

# fail STATUS PACKAGE VERSION REASON: the one line, and the end.
fail() {
    echo "$2 $3, the version cmake/third-party-pins.txt pins, cannot be had: $4. Supply it either" \
         "from a folder holding $2_${3#*:}.dsc and the archives it names" \
         "(-DWORDBENCH_THIRD_PARTY_ARCHIVES=<folder>), or from another source of packages that" \
         "serves it (WORDBENCH_APT_ETC=<folder with a sources.list naming it>)" >&2
    exit "$1"
}

unpacked() { echo "$dir/$1-$2"; }

# intact TREE: whether TREE holds the files it was unpacked with, unchanged
# (.unpacked lists their checksums).
intact() {
    [ -s "$1/.unpacked" ] && (cd "$1" && sha256sum --quiet --status --strict -c .unpacked 2>/dev/null)
}

# Nothing to do when everything is unpacked already: no lock, no apt.
wanted=("$@")
all_there=1
for ((i = 0; i < ${#wanted[@]}; i += 3)); do
    tree=$(unpacked "${wanted[i]}" "${wanted[i+1]}")
    intact "$tree" || all_there=0
done
if [ $all_there -eq 0 ]; then
    for tool in dpkg-source sha256sum flock; do
        command -v $tool >/dev/null || fail 1 "${wanted[0]}" "${wanted[1]}" "$tool is not installed"
    done
    exec 9>"$dir/.lock" || fail 1 "${wanted[0]}" "${wanted[1]}" \
        "this user cannot write in $dir (choose another cache with WORDBENCH_CACHE_DIR)"
    flock 9
    # What an unpack that was ended midway left; no other one runs now.
    rm -rf "$dir"/*.tmp-extract.* "$dir"/*.unpacking "$dir"/*.checksums "$dir"/.derived.*
fi

apt_ready=0
apt_reused=0
apt=()
# How long apt's lists are taken as fresh: a configure fetches in more than
# one go (the companion's libraries, then the window's sources), and the
# parts of a check configure at the same time.
apt_fresh_minutes=10
# prepare_apt PACKAGE VERSION [again]: apt's private state, with lists
# fetched in the last minutes from the same entries, or fresh ones (always
# with "again").
prepare_apt() {
    [ $apt_ready -eq 0 ] || [ "${3:-}" = again ] || return 0
    command -v apt-get >/dev/null || fail 1 "$1" "$2" "apt-get is not installed"
    local state=$dir/apt derived
    derived=$(mktemp -d "$dir/.derived.XXXXXX")
    mkdir -p "$derived/sources.list.d"
    # One-line entries: "deb [options] URI SUITE COMPONENTS..." becomes "deb-src ...".
    for list in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
        [ -f "$list" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list"
    done >"$derived/sources.list.d/derived.list"
    # deb822 stanzas: those whose Types hold "deb" and which are not disabled
    # are kept with Types: deb-src.
    for sources in "$etc"/sources.list.d/*.sources; do
        [ -f "$sources" ] || continue
        # Field names and "yes"/"no" are case-insensitive in deb822.
        awk 'BEGIN { RS = "" }
            {
                n = split($0, lines, "\n"); out = ""; binary = 0; disabled = 0
                for (i = 1; i <= n; i++) {
                    line = lines[i]; lower = tolower(line)
                    if (lower ~ /^types:/) {
                        if (lower ~ /[[:space:]]deb([[:space:]]|$)/) binary = 1
                        line = "Types: deb-src"
                    } else if (lower ~ /^enabled:[[:space:]]*no/) {
                        disabled = 1
                    }
                    out = out line "\n"
                }
                if (binary && !disabled) printf "%s\n", out
            }' "$sources" >"$derived/sources.list.d/derived-$(basename "$sources")"
    done
    grep -qs . "$derived"/sources.list.d/* || {
        rm -rf "$derived"
        fail 1 "$1" "$2" "there are no apt source entries in $etc to derive deb-src entries from"
    }
    apt_reused=0
    if [ "${3:-}" != again ] && [ -n "$(find "$state/updated" -mmin -$apt_fresh_minutes 2>/dev/null)" ] &&
        diff -r -q "$derived/sources.list.d" "$state/sources.list.d" >/dev/null 2>&1; then
        apt_reused=1
    else
        rm -rf "$state"
        mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
        mv "$derived/sources.list.d" "$state/"
    fi
    rm -rf "$derived"
    # Only what decides where sources come from and where apt keeps its state
    # is redirected; proxies and keyrings are the machine's own.
    apt=(-o Dir::Etc::sourcelist=/dev/null
        -o Dir::Etc::sourceparts="$state/sources.list.d"
        -o Dir::State::Lists="$state/lists"
        -o Dir::Cache="$state/cache"
        -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
        -o APT::Sandbox::User="$(id -un)"
        -o Acquire::Retries=1
        -o Acquire::http::Timeout=20 -o Acquire::https::Timeout=20)
    apt_ready=1
    [ $apt_reused -eq 0 ] || return 0
    # apt-get update ends well even where a list could not be fetched; the
    # first "Failed to fetch" or error it reports is the reason.
    local said=$state/update.log status=0
    apt-get -q "${apt[@]}" update >"$said" 2>&1 || status=$?
    cat "$said" >&2
    local failure
    failure=$(grep -m1 -E '^(W: Failed to fetch|E: )' "$said" | sed -E 's/^(W|E): //; s/[[:space:]]+/ /g' || true)
    [ $status -eq 0 ] && [ -z "$failure" ] ||
        fail 1 "$1" "$2" "apt-get update failed for the deb-src entries derived from $etc (${failure:-status $status})"
    touch "$state/updated"
}

# fetch PACKAGE VERSION DSC_NAME DOWNLOAD: the .dsc and its archives, into
# the new folder DOWNLOAD, from the folder of archives or from apt.
fetch() {
    local package=$1 version=$2 dsc_name=$3 download=$4
    rm -rf "$download"
    mkdir -p "$download"
    if [ -n "$archives" ] && [ -f "$archives/$dsc_name" ]; then
        echo "$package $version: from $archives" >&2
        # The .dsc and every file it names (a Files, Checksums-Sha1 or
        # Checksums-Sha256 line: checksum size name).
        cp "$archives/$dsc_name" "$download/"
        for file in $(awk '/^(Files|Checksums-[^:]*):/ { on = 1; next } /^[^ ]/ { on = 0 }
                           on && NF == 3 { print $3 }' "$archives/$dsc_name" | sort -u); do
            [ -f "$archives/$file" ] || fail 1 "$package" "$version" "$archives lacks $file"
            cp "$archives/$file" "$download/"
        done
    else
        echo "$package $version: from apt" >&2
        prepare_apt "$package" "$version"
        # Lists of a few minutes ago that do not serve it yet are fetched again.
        if ! (cd "$download" && apt-get -q "${apt[@]}" source --download-only "$package=$version") >&2 &&
            { [ $apt_reused -eq 0 ] || ! prepare_apt "$package" "$version" again ||
              ! (cd "$download" && apt-get -q "${apt[@]}" source --download-only "$package=$version") >&2; }; then
            served=$(apt-cache "${apt[@]}" showsrc --only-source "$package" 2>/dev/null |
                     sed -n 's/^Version: //p' | sort -u | paste -sd ' ' || true)
            fail 1 "$package" "$version" \
                "the apt sources derived from $etc serve ${served:+only }${served:-no $package}"
        fi
    fi
}

# sha256_of FILE: the SHA-256 of FILE.
sha256_of() {
    local got
    got=$(sha256sum "$1") || return
    echo "${got%% *}"
}

# pinned DSC SHA256: whether the file DSC is there with the SHA-256 SHA256.
pinned() {
    [ -f "$1" ] || return 1
    local got
    got=$(sha256_of "$1")
    [ "$got" = "$2" ]
}

# checksums TREE: the list of the SHA-256 of every file of TREE, as
# sha256sum -c reads it, in an order of its own; the list's own file
# (.unpacked) left out.
checksums() {
    (cd "$1" && find . -type f ! -path ./.unpacked -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

# unpack DSC TREE: the source package of DSC unpacked into TREE, which
# appears whole, with the list of its files' checksums, or not at all;
# dpkg-source checks every archive against the checksums in the .dsc.
unpack() {
    rm -rf "$2" "$2.unpacking"
    dpkg-source --no-copy -x "$1" "$2.unpacking" >&2 || return 1
    checksums "$2.unpacking" >"$2.checksums"
    mv "$2.checksums" "$2.unpacking/.unpacked"
    mv "$2.unpacking" "$2"
}

for ((i = 0; i < ${#wanted[@]}; i += 3)); do
    package=${wanted[i]} version=${wanted[i+1]} sha256=${wanted[i+2]}
    tree=$(unpacked "$package" "$version")
    if [ -f "$tree/.unpacked" ] && [ ! -s "$tree/.unpacked" ]; then
        # Unpacked before the checksums were kept with a tree: they are
        # those of its files now, as other builds may be reading it.
        checksums "$tree" >"$tree.checksums"
        mv "$tree.checksums" "$tree/.unpacked"
    fi
    if ! intact "$tree"; then
        [ ! -e "$tree" ] ||
            echo "note: $package $version: the files in $tree differ from those unpacked; unpacked again" >&2
        # The files are named without the epoch.
        dsc_name=${package}_${version#*:}.dsc
        download=$dir/download/${package}_${version#*:}
        # What was fetched before, where it is still whole; else fetched again.
        if ! pinned "$download/$dsc_name" "$sha256" || ! unpack "$download/$dsc_name" "$tree"; then
            fetch "$package" "$version" "$dsc_name" "$download"
            [ -f "$download/$dsc_name" ] || fail 1 "$package" "$version" "no $dsc_name came"
            got=$(sha256_of "$download/$dsc_name")
            [ "$got" = "$sha256" ] ||
                fail 3 "$package" "$version" "the $dsc_name that came has the SHA-256 $got, not the pinned $sha256"
            unpack "$download/$dsc_name" "$tree" ||
                fail 3 "$package" "$version" "dpkg-source could not unpack $dsc_name: an archive it names differs from its checksum, or is missing"
        fi
    fi
    echo "$tree"
done
