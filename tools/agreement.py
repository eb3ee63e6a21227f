#!/usr/bin/python3
"""agreement.py [LINUX_BUILD] [WINDOWS_BUILD]: does the benchmark's window
line agree with the window? For the Linux program (natively) and the Windows
program (under Wine), on one private X display: clicks "Powers of Two" five
times in the real window, takes the median of each report line from the
clipboard, runs wordbench-bench on "Powers of Two" and compares its window
lines for "Using 2^Bit" and "Using Lookup" with those medians.

Window and benchmark are measured under the same conditions, or they are not
compared at all: both run on one CPU (WORDBENCH_AGREEMENT_CPU, by default the
last this script may use), and the benchmark runs right before the first
click and right after each, its figure the median of those runs. On a
machine shared with other work the speed of a loop changes from one second
to the next (on a busy virtual machine it can flip between two speeds, one
half again the other), and a window measured at another time than the
benchmark is compared with another machine, as it were. Each click is also
compared with the benchmark runs on either side of it, which is the closer
comparison where the speed flips.

Build directories default to build/ci and build/windows; a platform whose
build lacks the program or the benchmark is left out. Figures depend on the
machine and on what else runs on it: the load is printed with them.
Exit status 0 when every compared line agrees within the tolerance below.

The comparison's caption, routines and labels come from the benchmark
itself (shared.comparisons). The window is driven with the end-to-end tests'
harness (tests/e2e/harness), for the system's Python it is written for.
"""

import os
import re
import shutil
import signal
import statistics
import subprocess
import sys

import shared

sys.path.insert(0, os.path.join(shared.SOURCE, "tests", "e2e"))

from harness.desk import Desk  # noqa: E402
from harness.processes import Processes, run  # noqa: E402
from harness.programs import Program  # noqa: E402
from harness.waits import Failure, wait_for  # noqa: E402
from harness.wine import Wine  # noqa: E402
from harness.x11 import X11Display  # noqa: E402

SOURCE = shared.SOURCE
# The comparison clicked, as the benchmark names it: the first button's.
POWERS = None
# How far a window line may be from the benchmark's figure and still agree:
# TOLERANCE_MS plus TOLERANCE_PERCENT of the figure. The window's figures are
# whole ms, so a difference of 1 ms is rounding.
TOLERANCE_MS, TOLERANCE_PERCENT = 1, 15


def tolerance(ms=TOLERANCE_MS, percent=TOLERANCE_PERCENT):
    return f"{ms} ms + {percent} %" if ms else f"{percent} %"


def limit(bench, ms=TOLERANCE_MS, percent=TOLERANCE_PERCENT):
    return ms + percent / 100 * bench


def close_to(window, bench, ms=TOLERANCE_MS, percent=TOLERANCE_PERCENT):
    return abs(window - bench) <= limit(bench, ms, percent)


def within(window, bench, ms=TOLERANCE_MS, percent=TOLERANCE_PERCENT):
    """"yes" or "NO", with the difference and the limit, MS + PERCENT of BENCH."""
    return (f"{'yes' if close_to(window, bench, ms, percent) else 'NO'} "
            f"(|{window:.1f} - {bench:.1f}| = {abs(window - bench):.1f}, limit {limit(bench, ms, percent):.1f})")


def bench_lines(bench, log):
    """The benchmark on Powers of Two: its window lines, (power, lookup) in ms."""
    result = subprocess.run(bench + [f"--benchmark_filter={POWERS.id}/", "--benchmark_color=false"],
                            capture_output=True, text=True)
    output = result.stdout.replace("\r", "") + result.stderr.replace("\r", "")
    if result.returncode != 0:
        raise Failure(f"the benchmark failed:\n{output}")
    heading = f"\n{POWERS.name} ("
    table = output[output.index(heading):] if heading in output else ""
    figures = []
    for routine in POWERS.routines:
        match = re.search(rf"{routine}.* ([-0-9.]+) ms$", table, re.MULTILINE)
        if match is None:
            raise Failure(f"no window line of {routine} in the benchmark's output:\n{output}")
        figures.append(float(match.group(1)))
    log.append(output)
    return tuple(figures)


def clicks_in_window(desk, bench, clicks, outputs):
    """Starts the program, clicks "Powers of Two" CLICKS times, dismissing
    each Results box; returns the reports, (overhead, power, lookup) in ms,
    and the benchmark's window lines from before the first click and after
    each, one more."""
    reports, benches = [], []
    desk.start()
    benches.append(bench_lines(bench, outputs))
    for click in range(1, clicks + 1):
        desk.mark_clipboard()
        desk.click(0)
        # Nothing is started while the loops run: on a virtual machine new
        # processes on the other CPUs were seen to slow the pinned one down
        # as much as fivefold, so the box is looked for only once a second.
        box = wait_for(f"click {click}: a Results box",
                       lambda: next(iter(desk.boxes()), None), 120, interval=1)
        report = desk.await_new_clipboard(f"click {click}")
        figures = tuple(int(figure) for figure in re.findall(r"(-?\d+) ms", report))
        assert len(figures) == 3, f"click {click}: the clipboard holds {report!r}"
        reports.append(figures)
        desk.dismiss(box, f"click {click}")
        benches.append(bench_lines(bench, outputs))
    desk.close(20)
    return reports, benches


def measure(platform, desk, bench, clicks, pinned_cpu, results):
    print(f"\n== {platform}{', on CPU ' + pinned_cpu if pinned_cpu else ''}")
    print(f"load before: {shared.load()}")
    outputs = []
    reports, benches = clicks_in_window(desk, bench, clicks, outputs)
    power_label, lookup_label = (line.label for line in POWERS.lines)
    print(f"in order of measurement: benchmark runs (window lines of {power_label}, {lookup_label}")
    print(f"in ms) and clicks on {POWERS.name} (overhead, {power_label}, {lookup_label} in ms), each")
    print(f"click's {power_label} compared with the runs on either side of it ({tolerance()}):")
    print(f"  benchmark  {benches[0][0]:g} {benches[0][1]:g}")
    agree = 0
    for number, report in enumerate(reports, start=1):
        near = close_to(report[1], benches[number - 1][0]) or close_to(report[1], benches[number][0])
        agree += near
        print(f"  click {number}    {' '.join(str(figure) for figure in report)}   {'agrees' if near else 'differs'}")
        print(f"  benchmark  {benches[number][0]:g} {benches[number][1]:g}")
    print(f"  {agree} of {len(reports)} clicks agree with a benchmark run beside them")
    overhead, power, lookup = (statistics.median(report[i] for report in reports) for i in range(3))
    print(f"  medians: Loop overhead {overhead:g} ms, {power_label} {power:g} ms, {lookup_label} {lookup:g} ms")
    bench_power, bench_lookup = (statistics.median(lines[i] for lines in benches) for i in range(2))
    print(f"  benchmark medians: {power_label} {bench_power:g} ms, {lookup_label} {bench_lookup:g} ms; "
          "its last table:")
    last = outputs[-1]
    table = last[last.index(f"\n{POWERS.name} (") + 1:]
    print("\n".join("  " + line for line in table[:table.index("Ratio")].rstrip().splitlines()
                    + [table[table.index("Ratio"):].splitlines()[0]]))
    print(f"load after: {shared.load()}")
    failed = 0
    for label, window, bench_figure in ((power_label, power, bench_power), (lookup_label, lookup, bench_lookup)):
        verdict = within(window, bench_figure)
        print(f"{'ok' if verdict.startswith('yes') else 'FAIL'}: {platform}: {label} within {tolerance()}: {verdict}")
        failed += not verdict.startswith("yes")
    # Looser, for the record: how far off a line that does not agree is.
    print(f"  {power_label} within {tolerance(0, 25)}: {within(power, bench_power, 0, 25)}")
    print(f"  {lookup_label} within {tolerance(1, 25)}: {within(lookup, bench_lookup, 1, 25)}")
    results[platform] = (power, bench_power)
    return failed


def main():
    global POWERS
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    linux_build = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build", "ci"))
    windows_build = os.path.realpath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(SOURCE, "build", "windows"))
    clicks = int(os.environ.get("WORDBENCH_AGREEMENT_CLICKS", "5"))
    cpu = os.environ.get("WORDBENCH_AGREEMENT_CPU") or shared.last_allowed_cpu()
    pinned = ["taskset", "-c", cpu] if shutil.which("taskset") else []
    if not pinned:
        print("no taskset: window and benchmark may run on different CPUs")
    companion = shared.companion(linux_build, "") or shared.companion(windows_build, "wineprefix-agreement")
    if companion is None:
        sys.exit("FAIL: nothing to measure")
    POWERS = shared.comparisons(companion)[0]
    failed, ran, results = 0, 0, {}
    shots = os.path.join(SOURCE, "build", "agreement-screenshots")
    with Processes() as processes:
        display = X11Display(processes)
        linux = os.path.join(linux_build, "bin")
        if all(os.access(os.path.join(linux, name), os.X_OK) for name in ("wordbench", "wordbench-bench")):
            def program():
                return Program(processes, display, pinned + [os.path.join(linux, "wordbench")], "wordbench",
                               env={"QT_QPA_PLATFORM": "xcb"})
            desk = Desk("linux-x11", display, program, display, 96, shots)
            failed += measure("Linux", desk, pinned + [os.path.join(linux, "wordbench-bench")], clicks,
                              cpu if pinned else None, results)
            ran += 1
        else:
            print(f"Linux left out: no wordbench and wordbench-bench in {linux}")
        windows = os.path.join(windows_build, "bin")
        if all(os.path.isfile(os.path.join(windows, name)) for name in ("wordbench.exe", "wordbench-bench.exe")):
            wine_run = os.path.join(SOURCE, "cmake", "wine-run.sh")
            prefix = os.path.join(windows_build, "wineprefix-agreement")
            wine = Wine(processes, display, wine_run, prefix, windows,
                        helpers_dir=os.path.join(windows_build, "tests", "bin"))
            try:
                # The server serves every Wine process and would otherwise
                # inherit the pinned CPU from the first of them: once the
                # prefix is ready, a server of our own is started, unpinned,
                # and kept until the end.
                wine.run("wordbench-bench.exe", "--benchmark_list_tests", seconds=300)
                wine.set_dpi()
                run(["wineserver", "-k"], env=wine.env, seconds=30, check=False)
                processes.start(["wineserver", "-f", "-p"], env=wine.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

                def program():
                    made = wine.program()
                    made.command = pinned + made.command
                    return made
                desk = Desk("windows-wine", display, program, wine, 96, shots, wine=wine)
                failed += measure("Windows under Wine", desk,
                                  pinned + [wine_run, prefix, os.path.join(windows, "wordbench-bench.exe")], clicks,
                                  cpu if pinned else None, results)
                ran += 1
            finally:
                run(["wineserver", "-k"], env=wine.env, seconds=30, check=False)
        else:
            print(f"Windows left out: no wordbench.exe and wordbench-bench.exe in {windows}")
    if ran == 0:
        sys.exit("FAIL: nothing to measure")
    if ran == 2:
        window_ratio = results["Windows under Wine"][0] / results["Linux"][0] if results["Linux"][0] > 0 else None
        bench_ratio = results["Windows under Wine"][1] / results["Linux"][1] if results["Linux"][1] > 0 else None
        print(f"\n{POWERS.lines[0].label}, Windows / Linux: window {'%.2f' % window_ratio if window_ratio else 'n/a'}, "
              f"benchmark {'%.2f' % bench_ratio if bench_ratio else 'n/a'}")
    print()
    if failed:
        print(f"{failed} check(s) failed")
        sys.exit(1)
    print("PASS: every check passed")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as failure:
        sys.exit(f"FAIL: {failure}")
