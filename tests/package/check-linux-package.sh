#!/usr/bin/env bash
# check-linux-package.sh: builds the Linux packages (.deb and .tar.gz) and
# checks them: the files each carries, the .deb's metadata and computed
# dependencies, the binaries stripped, the desktop entry valid and the icons
# of the size their folder says; the .deb to Debian's standard (lintian,
# hardening-check, AppStream metadata, manual pages). Then installs the .deb on this machine with
# apt, starts the installed program on a private X server, waits for its
# window, closes it, and removes the package again.
# Needs root (or sudo) for the install; leaves the machine as it found it.
# pass only prints and cannot fail, so "test && pass || fail" is an if-else.
# shellcheck disable=SC2015
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build=$source_dir/build/package
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# shellcheck source=report.sh
. tests/package/report.sh

# Packages of an earlier version would otherwise be found next to the new ones.
rm -f "$build"/wordbench_*.deb "$build"/wordbench-*.tar.gz
cmake --workflow --preset package

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$build/wordbench_${version}_${arch}.deb
tgz=$build/wordbench-${version}-Linux.tar.gz
for package in "$deb" "$tgz"; do
    [ -f "$package" ] || fatal "no package $package"
done

# What every Linux package installs, relative to its prefix.
# The desktop entry and the metainfo file are named by the application id.
app_id=$(jq -r .window.app_id tests/form1.json)
expected=(bin/wordbench "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml"
          share/icons/hicolor/scalable/apps/wordbench.svg share/doc/wordbench/LICENSE
          share/doc/wordbench/copyright share/doc/wordbench/changelog.gz
          share/man/man1/wordbench.1.gz)
icon_sizes=(16 24 32 48 64 128 256)
for size in "${icon_sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/wordbench.png")
done
[ -f README.md ] && expected+=(share/doc/wordbench/README.md)
[ -f "$build/bin/wordbench-bench" ] && expected+=(bin/wordbench-bench share/man/man1/wordbench-bench.1.gz)

# same_files WHAT LISTING: LISTING (one path a line) holds exactly the files
# expected, no more and no fewer.
same_files() {
    local difference
    if difference=$(diff <(printf '%s\n' "${expected[@]}" | sort) <(printf '%s\n' "$2" | sort)); then
        pass "$1 holds exactly the ${#expected[@]} expected files"
    else
        fail "$1 holds other files than expected (< missing, > unexpected):"
        echo "$difference" >&2
    fi
}

# --- the .deb
deb_files=$(dpkg-deb --fsys-tarfile "$deb" | tar t | grep -v '/$' | sed 's|^\./usr/||')
same_files "$(basename "$deb")" "$deb_files"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = wordbench ] && pass "Package: wordbench" || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] && pass "Version: $version" || fail "Version: $(field Version), project: $version"
[ "$(field Architecture)" = "$arch" ] && pass "Architecture: $arch" || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = devel ] && pass "Section: devel" || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] && pass "Maintainer: $(field Maintainer)" || fail "no Maintainer"
[ "$(field Description | wc -l)" -ge 2 ] && pass "Description has a summary and a body" \
    || fail "Description: $(field Description)"
[ -z "$(field Homepage)" ] && pass "no Homepage" || fail "Homepage: $(field Homepage)"
depends=$(field Depends)
# A version bound on the Qt library is what dpkg-shlibdeps writes; a list
# kept by hand would not have one.
if grep -Eq '(^|, )libqt6widgets6 \(>= [^)]+\)' <<<"$depends"; then
    pass "Depends, computed from the binaries: $depends"
else
    fail "Depends lacks libqt6widgets6 with a version bound: $depends"
fi
recommends=$(field Recommends)
grep -Eq '(^|, )qt6-wayland($|,| )' <<<"$recommends" && pass "Recommends: $recommends" \
    || fail "Recommends lacks qt6-wayland, native on a Wayland desktop: $recommends"

# debian_standard: the .deb as Debian's own tools judge it: lintian without
# an error or a warning, hardening-check on both programs, the AppStream
# metadata valid and naming the desktop entry and the version, the manual
# pages readable by man. Reads the .deb unpacked into $unpacked/deb.
debian_standard() {
    require_tools lintian appstreamcli man
    local findings
    # lintian refuses nothing as root but says so; that line is no finding.
    findings=$(lintian --fail-on none "$deb" 2>&1 | grep -v '^running with root privileges' || true)
    [ -z "$findings" ] && pass "lintian: no error, no warning" || fail "lintian finds: $findings"
    local maintainer
    maintainer=$(field Maintainer)
    [[ $maintainer =~ ^[^\<\>]+\ \<[^\<\>@]+@[^\<\>]+\>$ ]] && pass "Maintainer is Name <address>: $maintainer" \
        || fail "Maintainer is not Name <address>: $maintainer"
    if tests/package/check-hardening.sh "$build" "$unpacked"/deb/usr/bin/*; then
        pass "hardening-check passes the programs of the .deb"
    else
        fail "hardening-check on the programs of the .deb"
    fi
    local metainfo=$unpacked/deb/usr/share/metainfo/$app_id.metainfo.xml
    if appstreamcli validate --no-net --pedantic "$metainfo"; then
        pass "appstreamcli validates the metainfo"
    else
        fail "appstreamcli rejects the metainfo"
    fi
    grep -q "<id>$app_id</id>" "$metainfo" && grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
        && pass "metainfo id and launchable: $app_id, as the desktop entry" || fail "metainfo does not name $app_id"
    grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$metainfo" && pass "metainfo has release $version" \
        || fail "metainfo has no release $version"
    local page text
    for page in "$unpacked"/deb/usr/share/man/man1/*.1.gz; do
        gzip -t "$page" || fail "$(basename "$page") is not gzip"
        text=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
        [ -z "$text" ] && pass "man reads $(basename "$page") without a warning" \
            || fail "man warns on $(basename "$page"): $text"
    done
    # Not through grep -q on a pipe, which may end its writer by SIGPIPE.
    local latest
    latest=$(dpkg-parsechangelog -l - -S Version \
        < <(zcat "$unpacked/deb/usr/share/doc/wordbench/changelog.gz") || true)
    [ "$latest" = "$version" ] && pass "changelog's latest entry is $version" || fail "changelog does not start at $version"
}

make_tempdir unpacked
screens=$build/screenshots
dpkg-deb -x "$deb" "$unpacked/deb"
for program in "$unpacked"/deb/usr/bin/*; do
    description=$(file -b "$program")
    case $description in
        ELF*executable*", stripped"*|ELF*"shared object"*", stripped"*)
            pass "$(basename "$program") is a stripped executable" ;;
        *) fail "$(basename "$program"): $description" ;;
    esac
done
entry=$unpacked/deb/usr/share/applications/$app_id.desktop
if desktop-file-validate "$entry"; then
    pass "desktop entry validates"
else
    fail "desktop-file-validate rejects the desktop entry"
fi
# The entry must start what the package installs and show the icon it installs.
for key in Name=wordbench Exec=wordbench Icon=wordbench Terminal=false Type=Application; do
    grep -qx "$key" "$entry" && pass "desktop entry: $key" || fail "desktop entry lacks $key"
done
grep -Eq '^Comment=.+' "$entry" && pass "desktop entry has a Comment" || fail "desktop entry lacks a Comment"
grep -Eq '^Categories=(.*;)?Development;' "$entry" && pass "desktop entry is in Development" \
    || fail "desktop entry is not in the Development category"
for size in "${icon_sizes[@]}"; do
    icon=$unpacked/deb/usr/share/icons/hicolor/${size}x${size}/apps/wordbench.png
    actual=$(identify -format '%wx%h' "$icon" 2>/dev/null || echo unreadable)
    [ "$actual" = "${size}x${size}" ] && pass "icon ${size}x${size}" || fail "icon in ${size}x${size} is $actual"
done
cmp -s "$unpacked/deb/usr/share/doc/wordbench/LICENSE" LICENSE && pass "LICENSE" || fail "LICENSE differs"
debian_standard

# --- the .tar.gz: the same files under one folder named after the package
top=wordbench-${version}-Linux
tgz_listing=$(tar tzf "$tgz" | grep -v '/$')
outside=$(grep -v "^$top/" <<<"$tgz_listing" || true)
[ -z "$outside" ] && pass "$(basename "$tgz") keeps everything under $top/" \
    || fail "$(basename "$tgz") has files outside $top/: $outside"
same_files "$(basename "$tgz")" "$(cut -d/ -f2- <<<"$tgz_listing")"
mkdir "$unpacked/tgz"
tar xzf "$tgz" -C "$unpacked/tgz"
for file in "${expected[@]}"; do
    cmp -s "$unpacked/tgz/$top/$file" "$unpacked/deb/usr/$file" \
        || fail "$file differs between the .tar.gz and the .deb"
done
[ -x "$unpacked/tgz/$top/bin/wordbench" ] && pass "bin/wordbench in the .tar.gz is executable" \
    || fail "bin/wordbench in the .tar.gz is not executable"

# --- the .deb installed on this machine. That changes the machine, so it is
# done in CI (CI=true) or when asked for (WORDBENCH_INSTALL_CHECK=1); otherwise
# the program unpacked from the .deb is started instead.
mkdir -p "$screens"
show_window() {
    if scenarios linux-x11 --program="$1" --shots="$screens"; then
        pass "$1 shows Form1 and ends when it is closed"
    else
        fail "$1 does not show Form1 or does not end when closed"
    fi
}
already_installed() {
    local status
    status=$(dpkg-query -W -f='${Status}' wordbench 2>/dev/null || true)
    grep -q 'install ok installed' <<<"$status"
}
if [ "${CI:-}" != true ] && [ "${WORDBENCH_INSTALL_CHECK:-}" != 1 ]; then
    echo "note: not installing the .deb on this machine (CI=true or WORDBENCH_INSTALL_CHECK=1 does)"
    show_window "$unpacked/deb/usr/bin/wordbench"
elif already_installed; then
    echo "note: a wordbench package is installed here already; it is left alone and not replaced"
    show_window "$unpacked/deb/usr/bin/wordbench"
else
    as_root=
    [ "$(id -u)" -eq 0 ] || as_root=sudo
    apt_get() {
        $as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 -o Dpkg::Use-Pty=0 "$@"
    }
    installed_here=
    uninstall() {
        [ -n "$installed_here" ] || return 0
        installed_here=
        apt_get remove wordbench
        if already_installed || [ -e /usr/bin/wordbench ]; then
            fail "wordbench is still installed after apt-get remove"
        else
            pass "apt-get remove took wordbench off the machine"
        fi
    }
    # Off the machine again whatever happens from here on.
    at_exit uninstall
    installed_here=1
    apt_get install "$deb"
    installed=$(dpkg-query -W -f='${Version}' wordbench)
    [ "$installed" = "$version" ] && pass "apt installed wordbench $installed" \
        || fail "installed version is $installed, not $version"
    for file in "${expected[@]}"; do
        [ -f "/usr/$file" ] || fail "/usr/$file missing after installing the .deb"
    done
    show_window /usr/bin/wordbench
    uninstall
fi

note "Linux packages: $(basename "$deb"), $(basename "$tgz")"
summary
