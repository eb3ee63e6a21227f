#!/usr/bin/env bash
# install-deps.sh run|run-bench|test: installs, from Debian's or Ubuntu's
# packages, what it takes to build and start the program (run, as run.sh does)
# or the companion benchmark (run-bench, as run.sh bench does), or to build
# and run every test (test). Packages already present are left alone.
set -euo pipefail

run_packages=(
    cmake g++ make pkg-config
    qt6-base-dev libgl-dev libxcb1-dev libx11-dev
    qt6-wayland # native in a Wayland session
)
# The companion alone, without the window: Google Benchmark, Capstone and
# libunwind, whose Debian source packages are built into it (unpacked by
# dpkg-source, of dpkg-dev), and nlohmann-json and fmt, both header-only.
bench_packages=(
    cmake g++ make pkg-config
    libbenchmark-dev libcapstone-dev libunwind-dev nlohmann-json3-dev libfmt-dev dpkg-dev
)
test_packages=(
    "${run_packages[@]}"
    "${bench_packages[@]}"
    clang googletest libgtest-dev
    xvfb xauth openbox xdotool xclip x11-utils imagemagick
    valgrind binutils file
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools wine wine64 util-linux
    desktop-file-utils dpkg-dev unzip
    scdoc lintian devscripts appstream nsis diffoscope man-db
    sway wtype wl-clipboard grim jq tmux
    dbus at-spi2-core python3-gi gir1.2-atspi-2.0 python3-pytest python3-scipy python3-psutil
    zip faketime
    clang-format flake8 # the house rules (scripts/check-style.py)
    chromium tidy # the companion's report page, drawn and validated
)

case "${1:-}" in
    run) wanted=("${run_packages[@]}") ;;
    run-bench) wanted=("${bench_packages[@]}") ;;
    test) wanted=("${test_packages[@]}") ;;
    *) echo "usage: $0 run|run-bench|test" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    # Not grep -q on a pipe: leaving early, it may end dpkg-query by SIGPIPE.
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    grep -q 'install ok installed' <<<"$status" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
