"""What the developer tools share: where the source is, the machine's load,
the CPU to pin a run to, and the companion's own account of its comparisons
and its verdicts, so that no tool keeps a copy of either.

The facts of the comparisons (names, ids, routines, labels, calls per loop)
come from the program (wordbench-bench --wordbench_comparisons), and every
judgement from its statistics (wordbench-bench --wordbench_judge), run
without timing anything."""

import json
import os
import re
import subprocess
import tempfile
from dataclasses import dataclass

SOURCE = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))


def load():
    """The machine's load, as uptime says it."""
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


def last_allowed_cpu():
    """The last CPU this process may run on, to pin runs to."""
    with open("/proc/self/status") as status:
        allowed = re.search(r"^Cpus_allowed_list:\s*(\S+)", status.read(), re.MULTILINE).group(1)
    return allowed.split(",")[-1].split("-")[-1]


def companion(build, prefix_name):
    """The command that runs the companion of the build folder BUILD (the
    Windows one under Wine, in the prefix PREFIX_NAME of that folder), or
    None when that build has none."""
    for name, wine in (("wordbench-bench", False), ("wordbench-bench.exe", True)):
        program = os.path.join(build, "bin", name)
        if os.path.isfile(program):
            if wine:
                return [os.path.join(SOURCE, "cmake", "wine-run.sh"), os.path.join(build, prefix_name), program]
            return [program]
    return None


class CompanionFailed(Exception):
    pass


def _output(command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=600)
    if result.returncode != 0:
        raise CompanionFailed(f"{' '.join(command)} ended with status {result.returncode}:\n{result.stderr}")
    return result.stdout


@dataclass(frozen=True)
class Loop:
    label: str
    routine: str
    benchmark: str


@dataclass(frozen=True)
class Comparison:
    """One comparison as the companion names it: its button's caption, the
    benchmarks' id, the calls of each loop, and its empty loop and two
    routines' loops."""
    name: str
    id: str
    calls: int
    empty: Loop
    lines: tuple  # (first, second) Loop

    @property
    def routines(self):
        return tuple(line.routine for line in self.lines)


def comparisons(command):
    """The comparisons of the companion that COMMAND runs, in the order of
    the window's buttons."""
    listed = json.loads(_output(command + ["--wordbench_comparisons"]))["comparisons"]
    return [Comparison(entry["name"], entry["id"], entry["calls_per_loop"],
                       Loop(**entry["loops"][0]), tuple(Loop(**loop) for loop in entry["loops"][1:]))
            for entry in listed]


def judge(command, judged, labels=None):
    """The companion's verdicts on JUDGED, [(empty, first, second)], each a
    loop's repetitions in ns per call, judged together as one run's
    comparisons; one dict each, as its JSON output's "verdict". LABELS,
    [(first, second)], name the two of each in the verdicts' words."""
    comparisons = [{"empty": list(empty), "first": list(first), "second": list(second)}
                   for empty, first, second in judged]
    for comparison, named in zip(comparisons, labels or []):
        comparison["labels"] = list(named)
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as file:
        json.dump({"comparisons": comparisons}, file)
    try:
        return json.loads(_output(command + [f"--wordbench_judge={file.name}"]))["verdicts"]
    finally:
        os.remove(file.name)
