#!/usr/bin/python3
"""judge-cost.py PROGRAM [REPETITIONS...]: what judging costs. For each
number of repetitions (by default 1,000, 10,000 and 100,000), writes three
comparisons of that many repetitions a loop to a file, in three kinds of
timings, and judges them with PROGRAM --wordbench_judge=FILE, the very
statistics of a run's verdicts; prints a Markdown table of the time it took
on the wall and its peak memory (resident set), for docs/companion.md.

The timings: "fine", each repetition's time with 2 % noise at full
precision, every one distinct; "coarse", the same on a clock whose step is
5 % of the routine's time (three readings or so); "two readings", each
repetition one of two readings of the clock. One comparison of each run is
5 % apart, the other two the same.

Not a test: its figures depend on the machine. Example:
tools/judge-cost.py build/ci/bin/wordbench-bench
"""

import json
import os
import random
import subprocess
import sys
import tempfile
import time


def loop(rng, count, mean, kind):
    if kind == "two readings":
        return [mean * (1 + 0.05 * rng.randrange(2)) for _ in range(count)]
    values = [mean * (1 + rng.gauss(0, 0.02)) for _ in range(count)]
    if kind == "coarse":
        step = 0.05 * mean
        values = [round(value / step) * step for value in values]
    return values


def comparisons(count, kind):
    rng = random.Random(count)
    return {"comparisons": [{"empty": loop(rng, count, 0.2, "fine"),
                             "first": loop(rng, count, 1.0, kind),
                             "second": loop(rng, count, 0.95 if index == 0 else 1.0, kind)}
                            for index in range(3)]}


def judge(program, path):
    """Seconds on the wall and peak resident megabytes of one judging."""
    start = time.monotonic()
    child = subprocess.Popen([program, f"--wordbench_judge={path}"], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"judge-cost.py: {program} ended with status {os.waitstatus_to_exitcode(status)} on {path}")
    return seconds, usage.ru_maxrss / 1024


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    counts = [int(text) for text in sys.argv[2:]] or [1000, 10000, 100000]
    kinds = ["fine", "coarse", "two readings"]
    print("| repetitions a loop | " + " | ".join(f"{kind}: time, peak memory" for kind in kinds) + " |")
    print("|---|" + "---|" * len(kinds))
    with tempfile.TemporaryDirectory() as folder:
        for count in counts:
            cells = []
            for kind in kinds:
                path = os.path.join(folder, "repetitions.json")
                with open(path, "w") as file:
                    json.dump(comparisons(count, kind), file)
                seconds, megabytes = judge(program, path)
                cells.append(f"{seconds:.2f} s, {megabytes:.0f} MB")
            print(f"| 3 × {count:,} | " + " | ".join(cells) + " |", flush=True)


if __name__ == "__main__":
    main()
