#!/usr/bin/env bash
# agreement.sh [LINUX_BUILD] [WINDOWS_BUILD]: does the benchmark's window line
# agree with the window? For the Linux program (natively) and the Windows
# program (under Wine), on one private X display: clicks "Powers of Two" five
# times in the real window, takes the median of each report line from the
# clipboard, runs wordbench-bench on "Powers of Two" and compares its window
# lines for "Using 2^Bit" and "Using Lookup" with those medians.
#
# Window and benchmark are measured under the same conditions, or they are not
# compared at all: both run on one CPU (WORDBENCH_AGREEMENT_CPU, by default the
# last this script may use), and the benchmark runs right before the first
# click and right after each, its figure the median of those runs. On a
# machine shared with other work the speed of a loop changes from one second
# to the next (on a busy virtual machine it can flip between two speeds, one
# half again the other), and a window measured at another time than the
# benchmark is compared with another machine, as it were. Each click is also
# compared with the benchmark runs on either side of it, which is the closer
# comparison where the speed flips.
#
# Build directories default to build/ci and build/windows; a platform whose
# build lacks the program or the benchmark is left out. Figures depend on the
# machine and on what else runs on it: the load is printed with them.
# Exit status 0 when every compared line agrees within 1 ms + 15 %.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")

if [ -z "${DISPLAY:-}" ] || [ "${WORDBENCH_AGREEMENT_DISPLAY:-}" != 1 ]; then
    WORDBENCH_AGREEMENT_DISPLAY=1 exec "$source_dir/tests/e2e/with-display.sh" "$0" "$@"
fi

# The window, its captions and its reports as the end-to-end tests know them.
# shellcheck source=../tests/e2e/lib.sh
. "$source_dir/tests/e2e/lib.sh"
# shellcheck source=../tests/e2e/x11.sh
. "$source_dir/tests/e2e/x11.sh"

linux_build=$(realpath -m "${1:-$source_dir/build/ci}")
windows_build=$(realpath -m "${2:-$source_dir/build/windows}")
clicks=${WORDBENCH_AGREEMENT_CLICKS:-5}
cpu=${WORDBENCH_AGREEMENT_CPU:-$(awk '/^Cpus_allowed_list:/ {
    n = split($2, ranges, ","); m = split(ranges[n], ends, "-"); print ends[m] }' /proc/self/status)}
pinned=()
if command -v taskset >/dev/null; then
    pinned=(taskset -c "$cpu")
else
    echo "no taskset: window and benchmark may run on different CPUs"
fi
make_tempdir work

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# clicks_in_window BENCH_PROGRAM... -- PROGRAM...: starts the program, clicks
# "Powers of Two" $clicks times, dismissing each Results box, and writes one
# report per line to $work/reports ("overhead power lookup" in ms); runs the
# benchmark before the first click and after each and adds its window lines
# to $work/bench, one line more than $work/reports.
clicks_in_window() {
    local bench=()
    while [ "$1" != -- ]; do bench+=("$1"); shift; done
    shift
    : >"$work/reports"
    : >"$work/bench"
    start_program "$work/program.log" "$@"
    local form
    form=$(await_window "$window_title" 120) || fatal "no window $window_title from $*"
    activate_window "$form"
    sleep 1 # the program settles before the first run
    local pattern report box i
    pattern=$(report_pattern 0 $'\r?\n')
    bench_lines "${bench[@]}"
    for ((i = 1; i <= clicks; i++)); do
        clipboard_marker
        # shellcheck disable=SC2046 # X and Y
        click_at $(button_centre "$form" 0 96)
        # Nothing is started while the loops run: on a virtual machine new
        # processes on the other CPUs were seen to slow the pinned one down
        # as much as fivefold, and looking for the box starts one every 50 ms.
        sleep 1
        box=$(find_window "$results_title" 120) || fatal "click $i: no Results box"
        report=
        for _ in $(seq 100); do
            read_clipboard report
            [[ $report =~ $pattern ]] && break
            sleep 0.05
        done
        [[ $report =~ $pattern ]] || fatal "click $i: clipboard holds $(printf %q "$report")"
        awk '{ for (i = 1; i <= NF; i++) if ($i == "ms") printf "%s ", $(i - 1) } END { print "" }' \
            <<<"${report//$'\r'/}" >>"$work/reports"
        press_on "$box" Return
        window_gone "$results_title" 10 || fatal "click $i: the Results box stays"
        bench_lines "${bench[@]}"
    done
    close_program "$form" 20
}

# bench_lines PROGRAM...: runs the benchmark on Powers of Two and adds its
# window lines, "power lookup" in ms, to $work/bench.
bench_lines() {
    "$@" --benchmark_filter=PowersOfTwo --benchmark_color=false >"$work/bench.out" 2>&1 \
        || { cat "$work/bench.out" >&2; fatal "the benchmark failed"; }
    tr -d '\r' <"$work/bench.out" | awk '
        /^Powers of Two/ { table = 1 }
        table && /BitSetByPower/ { power = $(NF - 1) }
        table && /BitSetByLookup/ { lookup = $(NF - 1) }
        END { print power, lookup }' >>"$work/bench"
}

# within WINDOW BENCH MS PERCENT: "yes" or "NO", with the difference and the
# limit, MS + PERCENT of BENCH.
within() {
    awk -v w="$1" -v b="$2" -v ms="$3" -v pc="$4" 'BEGIN {
        d = w - b; if (d < 0) d = -d; limit = ms + pc / 100 * b
        printf "%s (|%.1f - %.1f| = %.1f, limit %.1f)", (d <= limit) ? "yes" : "NO", w, b, d, limit }'
}

declare -A power_window power_bench

# measure PLATFORM BENCH_PROGRAM... -- WINDOW_PROGRAM...
measure() {
    local platform=$1
    shift
    local bench=() window=()
    while [ "$1" != -- ]; do bench+=("$1"); shift; done
    shift
    window=("$@")
    echo
    echo "== $platform${pinned:+, on CPU $cpu}"
    echo "load before: $(uptime)"
    clicks_in_window "${bench[@]}" -- "${window[@]}"
    ! grep -qv '^[0-9.]* [0-9.]*$' "$work/bench" || fatal "no window lines in the benchmark's output"
    echo "in order of measurement: benchmark runs (window lines of Using 2^Bit, Using Lookup"
    echo "in ms) and clicks on Powers of Two (overhead, Using 2^Bit, Using Lookup in ms), each"
    echo "click's Using 2^Bit compared with the runs on either side of it (1 ms + 15 %):"
    awk 'FNR == NR { bench[FNR] = $0; split($0, b); power[FNR] = b[1]; next }
        function close_to(w, b) { d = w - b; if (d < 0) d = -d; return d <= 1 + 0.15 * b }
        {
            if (FNR == 1) printf "  benchmark  %s\n", bench[1]
            near = close_to($2, power[FNR]) || close_to($2, power[FNR + 1])
            agree += near
            printf "  click %d    %s   %s\n", FNR, $0, near ? "agrees" : "differs"
            printf "  benchmark  %s\n", bench[FNR + 1]
        }
        END { printf "  %d of %d clicks agree with a benchmark run beside them\n", agree, FNR }' \
        "$work/bench" "$work/reports"
    local overhead power lookup
    overhead=$(awk '{ print $1 }' "$work/reports" | median)
    power=$(awk '{ print $2 }' "$work/reports" | median)
    lookup=$(awk '{ print $3 }' "$work/reports" | median)
    echo "  medians: Loop overhead $overhead ms, Using 2^Bit $power ms, Using Lookup $lookup ms"
    local bench_power bench_lookup
    bench_power=$(awk '{ print $1 }' "$work/bench" | median)
    bench_lookup=$(awk '{ print $2 }' "$work/bench" | median)
    echo "  benchmark medians: Using 2^Bit $bench_power ms, Using Lookup $bench_lookup ms; its last table:"
    sed -n '/^Powers of Two/,/Ratio/p' "$work/bench.out" | tr -d '\r' | sed 's/^/  /'
    echo "load after: $(uptime)"
    local verdict
    for line in "Using 2^Bit:$power:$bench_power" "Using Lookup:$lookup:$bench_lookup"; do
        IFS=: read -r label w b <<<"$line"
        verdict=$(within "$w" "$b" 1 15)
        if [[ $verdict == yes* ]]; then
            pass "$platform: $label within 1 ms + 15 %: $verdict"
        else
            fail "$platform: $label within 1 ms + 15 %: $verdict"
        fi
    done
    echo "  Using 2^Bit within 25 %: $(within "$power" "$bench_power" 0 25)"
    echo "  Using Lookup within 1 ms + 25 %: $(within "$lookup" "$bench_lookup" 1 25)"
    power_window[$platform]=$power
    power_bench[$platform]=$bench_power
}

ran=0
if [ -x "$linux_build/bin/wordbench" ] && [ -x "$linux_build/bin/wordbench-bench" ]; then
    QT_QPA_PLATFORM=xcb measure Linux "${pinned[@]}" "$linux_build/bin/wordbench-bench" \
        -- "${pinned[@]}" "$linux_build/bin/wordbench"
    ran=$((ran + 1))
else
    echo "Linux left out: no wordbench and wordbench-bench in $linux_build/bin"
fi
if [ -f "$windows_build/bin/wordbench.exe" ] && [ -f "$windows_build/bin/wordbench-bench.exe" ]; then
    export WINEPREFIX=$windows_build/wineprefix-agreement
    # The Wine server holds the desktop and the clipboard: it goes with the
    # display.
    defer env WINEPREFIX="$WINEPREFIX" wineserver -k
    # The server serves every Wine process and would otherwise inherit the
    # pinned CPU from the first of them: it is started first, unpinned, once
    # the prefix is ready, and kept until the end.
    "$source_dir/cmake/wine-run.sh" "$WINEPREFIX" "$windows_build/bin/wordbench-bench.exe" \
        --benchmark_list_tests >/dev/null
    wineserver -w
    wineserver -p
    wine_run=("${pinned[@]}" "$source_dir/cmake/wine-run.sh" "$WINEPREFIX")
    measure "Windows under Wine" "${wine_run[@]}" "$windows_build/bin/wordbench-bench.exe" \
        -- "${wine_run[@]}" "$windows_build/bin/wordbench.exe"
    ran=$((ran + 1))
else
    echo "Windows left out: no wordbench.exe and wordbench-bench.exe in $windows_build/bin"
fi
[ "$ran" -gt 0 ] || fatal "nothing to measure"

if [ "$ran" -eq 2 ]; then
    echo
    awk -v ww="${power_window[Windows under Wine]}" -v wl="${power_window[Linux]}" \
        -v bw="${power_bench[Windows under Wine]}" -v bl="${power_bench[Linux]}" 'BEGIN {
        printf "Using 2^Bit, Windows / Linux: window %s", (wl > 0) ? sprintf("%.2f", ww / wl) : "n/a"
        printf ", benchmark %s\n", (bl > 0) ? sprintf("%.2f", bw / bl) : "n/a" }'
fi
echo
summary
