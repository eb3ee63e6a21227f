#!/usr/bin/env bash
# debian-source.sh PACKAGE VERSION DIR: downloads the Debian source package
# PACKAGE at VERSION, or with VERSION "" the version the archive serves now,
# with apt and unpacks it into DIR/PACKAGE-VERSION, whose path it prints on
# success; a tree unpacked there before is used again. On failure the last
# line on standard error says what could not be had. The source entries are the machine's own "deb"
# entries turned into "deb-src"; they, the package lists and the download are
# kept in DIR, so the machine's apt configuration and state stay as they are.
# WORDBENCH_APT_ETC (default /etc/apt) is where the machine's entries are read.
set -euo pipefail
package=$1 version=$2 dir=$3
etc=${WORDBENCH_APT_ETC:-/etc/apt}

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
if [ -n "$version" ]; then
    markers=("$dir/$package-$version/.unpacked")
else
    markers=("$dir/$package"-*/.unpacked)
fi
for marker in "${markers[@]}"; do
    if [ -f "$marker" ]; then
        dirname "$marker"
        exit 0
    fi
done
for tool in apt-get dpkg-source; do
    command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

state=$dir/apt
rm -rf "$state"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/sources.list.d"

# One-line entries: "deb [options] URI SUITE COMPONENTS..." becomes "deb-src ...".
for list in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list"
done >"$state/sources.list.d/derived.list"
# deb822 stanzas: those whose Types hold "deb" and which are not disabled are
# kept with Types: deb-src.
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
        }' "$sources" >"$state/sources.list.d/derived-$(basename "$sources")"
done
if ! grep -qs . "$state"/sources.list.d/*; then
    echo "no apt source entries found in $etc to derive deb-src entries from" >&2
    exit 1
fi

# Only what decides where sources come from and where apt keeps its state is
# redirected; proxies and keyrings are the machine's own.
apt=(apt-get -q
    -o Dir::Etc::sourcelist=/dev/null
    -o Dir::Etc::sourceparts="$state/sources.list.d"
    -o Dir::State::Lists="$state/lists"
    -o Dir::Cache="$state/cache"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
    -o APT::Sandbox::User="$(id -un)"
    -o Acquire::Retries=1
    -o Acquire::http::Timeout=20 -o Acquire::https::Timeout=20)
"${apt[@]}" update >&2 || { echo "apt-get update failed for the deb-src entries derived from $etc" >&2; exit 1; }
# apt-get update succeeds even when no index came; the download says why.
rm -rf "$dir/download"
mkdir -p "$dir/download"
wanted=$package${version:+=$version}
if ! (cd "$dir/download" && "${apt[@]}" source --download-only "$wanted") >&2; then
    echo "apt could not download the source package $wanted" >&2
    exit 1
fi
dsc=$(find "$dir/download" -maxdepth 1 -name "${package}_*.dsc" -print -quit)
[ -n "$dsc" ] || { echo "apt downloaded no ${package} source" >&2; exit 1; }
# The version as the file is named: PACKAGE_VERSION.dsc, without an epoch.
fetched=$(basename "$dsc" .dsc)
unpacked=$dir/$package-${fetched#"${package}"_}
rm -rf "$unpacked"
dpkg-source -x "$dsc" "$unpacked" >&2 || { echo "dpkg-source could not unpack $dsc" >&2; exit 1; }
touch "$unpacked/.unpacked"
echo "$unpacked"
