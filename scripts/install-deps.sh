#!/usr/bin/env bash
# install-deps.sh PART...: installs, from Debian's or Ubuntu's packages, what
# each PART named needs, and nothing else:
#   run        build and start the program (as run.sh does)
#   run-bench  build and start the companion benchmark (as run.sh bench does)
#   a part of check.sh (./check.sh --parts lists them)
#              build and run the tests of that part
#   test       every part of check.sh
# A package counts as present when it is installed, whatever triggers of
# other packages are still pending on it. When apt must run, it waits for
# another program's hold on the package system up to WORDBENCH_APT_WAIT
# seconds (default 300), then says which program holds it.
set -euo pipefail

build=(cmake g++ make pkg-config)
window=(qt6-base-dev libgl-dev libxcb1-dev libx11-dev libdbus-1-dev
    qt6-wayland # native in a Wayland session
    # Copying through data control on wlroots-based compositors: its protocol
    # from wlroots' pinned source package (unpacked by dpkg-source), turned
    # into C by wayland-scanner.
    libwayland-dev libwayland-bin dpkg-dev)
# The companion: Google Benchmark, Capstone and libunwind come as the Debian
# source packages cmake/third-party-pins.txt pins, unpacked by dpkg-source
# (of dpkg-dev) and built into it: their binary packages are not needed.
# nlohmann-json and fmt are header-only.
companion=(nlohmann-json3-dev libfmt-dev dpkg-dev)
unit=(googletest libgtest-dev)
# The compiler cache the ci and windows parts fill and the packages part's
# first builds take their objects from.
compiler_cache=(ccache)
# The Python tests, the companion's (NumPy for the exact reference figures, jq;
# strace shows how it opens the files it writes) and the proof from the
# optimised build (callgrind, objdump); gdb reads the stacks of a program that
# did not do what a scenario waited for, for its message.
python_tests=(python3-pytest python3-pytest-xdist python3-psutil python3-numpy jq tmux strace gdb)
proof=(valgrind binutils file)
# The manual pages as man shows them (the companion's docs tests).
manual=(scdoc man-db)
x11=(xvfb xauth openbox xdotool xclip x11-utils imagemagick)
wayland=(sway wtype wl-clipboard grim)
screen_reader=(dbus at-spi2-core python3-gi gir1.2-atspi-2.0)
mingw=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools)
wine=(wine wine64 util-linux)
package_tools=(desktop-file-utils dpkg-dev unzip zip scdoc lintian devscripts appstream nsis diffoscope
    man-db faketime util-linux licensecheck python3-debian)
# The companion's report page, drawn by a browser and validated.
report=(chromium tidy)

linux_tests=("${build[@]}" "${window[@]}" "${companion[@]}" "${unit[@]}" "${python_tests[@]}" "${proof[@]}"
    "${x11[@]}" "${wayland[@]}" "${screen_reader[@]}" "${manual[@]}" "${report[@]}")
wanted=()
check_parts=$("$(dirname "$0")/../check.sh" --parts)
[ $# -gt 0 ] || { echo "usage: $0 run|run-bench|test|${check_parts// /|}..." >&2; exit 2; }
for part in "$@"; do
    case $part in
        run) wanted+=("${build[@]}" "${window[@]}") ;;
        run-bench) wanted+=("${build[@]}" "${companion[@]}") ;;
        ci) wanted+=("${linux_tests[@]}" "${compiler_cache[@]}") ;;
        clang | portable-barriers) wanted+=("${linux_tests[@]}" clang) ;;
        style) wanted+=(clang-format flake8) ;;
        sanitize) wanted+=("${build[@]}" "${companion[@]}" "${unit[@]}" "${python_tests[@]}" "${proof[@]}") ;;
        windows) wanted+=("${build[@]}" "${companion[@]}" "${unit[@]}" "${python_tests[@]}" "${proof[@]}"
                          "${mingw[@]}" "${wine[@]}" "${x11[@]}" "${report[@]}" "${compiler_cache[@]}") ;;
        packages) wanted+=("${build[@]}" "${window[@]}" "${companion[@]}" "${python_tests[@]}" "${mingw[@]}"
                           "${wine[@]}" "${x11[@]}" "${package_tools[@]}" "${compiler_cache[@]}") ;;
        # shellcheck disable=SC2086 # the parts, one word each
        test) exec "$0" $check_parts ;;
        *) echo "$0: no part '$part'" >&2; exit 2 ;;
    esac
done

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
    # "install ok installed", or "install ok triggers-pending" (or
    # -awaited) when another package's triggers have yet to run: installed
    # either way. Not grep on a pipe: leaving early, it may end dpkg-query by
    # SIGPIPE.
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status =~ ^install\ ok\ (installed|triggers-pending|triggers-awaited)$ ]] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
wait_seconds=${WORDBENCH_APT_WAIT:-300}

# holder LOCK-FILE: "PID (COMMAND)" of the process holding LOCK-FILE, from
# the kernel's list of file locks; nothing when none does.
holder() {
    local inode pid
    inode=$(stat -c %i "$1" 2>/dev/null) || return 0
    while read -r _ _ _ _ pid where _; do
        if [ "${where##*:}" = "$inode" ] && [ -d "/proc/$pid" ]; then
            echo "$pid ($(tr '\0\n' '  ' <"/proc/$pid/cmdline" | cut -c1-80))"
            return 0
        fi
    done </proc/locks
}
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
# wait_for_apt: returns when no other process holds apt's or dpkg's locks, or
# ends the script saying which one held them all along.
wait_for_apt() {
    local deadline=$((SECONDS + wait_seconds)) told=0 lock who
    while :; do
        who=
        for lock in "${locks[@]}"; do
            who=$(holder "$lock")
            [ -z "$who" ] || break
        done
        [ -n "$who" ] || return 0
        if [ $SECONDS -ge $deadline ]; then
            echo "$0: the package system is still held, after ${wait_seconds} s, by process $who" \
                 "($lock); let it finish, or end it, and start again" >&2
            exit 1
        fi
        [ $told -eq 1 ] || echo "Waiting up to ${wait_seconds} s for process $who, which holds $lock" >&2
        told=1
        sleep 1
    done
}

echo "Installing: ${missing[*]}"
apt=(-q -o DPkg::Lock::Timeout="$wait_seconds")
wait_for_apt
$sudo apt-get "${apt[@]}" update
wait_for_apt
$sudo env DEBIAN_FRONTEND=noninteractive apt-get "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
