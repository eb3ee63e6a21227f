#!/usr/bin/python3
"""across_builds.py [OPTIONS] [-- BENCHMARK_FLAGS...]: does the answer depend
on the compiler? Builds wordbench-bench in each of the presets below, runs
them one after another on one CPU, and prints per routine the net per-call
figure of each build, its ratio to the GCC build's, and whether the difference
is real by the benchmark's own verdict; then, per comparison, which routine
each build finds faster and whether every build says the same.

  ci                 GCC, the compiler barriers of inline assembly
  clang              Clang, the same barriers
  portable-barriers  Clang over the volatile barriers of Visual C++ builds
  windows            MinGW-w64, the Windows program's build, under Wine

The builds run in rounds, each round running every build once for three
repetitions of each loop, and every build's repetitions are pooled over the
rounds: on a machine shared with other work the speed changes from one moment
to the next (on a busy virtual machine it flips between two speeds, the call
loops a third slower in one), and short rounds spread such a change over all
the builds instead of letting it fall on one.

Read from each run: only Google Benchmark's own "benchmarks" entries of
--benchmark_out (one entry per repetition, run_name, run_type, real_time,
time_unit); nothing of the benchmark's own "wordbench" member. The
comparisons (their ids, routines and calls per loop) and every judgement come
from a Linux build's wordbench-bench (--wordbench_comparisons,
--wordbench_judge), which times nothing for them: the script has no
statistics of its own.

Options:
  --presets P,...  the presets to build and run, GCC's first (default: all four)
  --rounds N       rounds of runs (default 12)
  --cpu N          the CPU to run on (default: the last this script may use)
  --no-build       run the builds as they are
  --record DIR     keep each run's JSON in DIR
  --from DIR       compare the JSON that --record kept instead of running
  --companion PATH the wordbench-bench that judges (default: that of the first
                   Linux preset's build)
Flags after -- go to every run of wordbench-bench after the script's own
--benchmark_repetitions=3, and win (e.g. --benchmark_filter=SignTest).
Environment: JOBS, compilers to run at once when building (default: all processors).

Exit status 0 when every build ran; the comparison itself decides nothing.
The system's Python.
"""

import argparse
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
from dataclasses import dataclass

import shared

SOURCE = shared.SOURCE
EMPTY = "EmptyLoop"
# Of each loop in each round.
REPETITIONS = 3


@dataclass(frozen=True)
class Preset:
    name: str    # the CMake preset
    label: str   # what the output calls the build
    windows: bool = False


PRESETS = [
    Preset("ci", "GCC"),
    Preset("clang", "Clang"),
    Preset("portable-barriers", "portable barriers"),
    Preset("windows", "MinGW-w64 (Wine)", windows=True),
]


UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def read_run(text):
    """The repetitions of each loop in one run's JSON: {(comparison id, loop):
    [ns per loop, ...]}, loop being a routine or "EmptyLoop". Aggregates and
    runs that failed are left out."""
    loops = {}
    for entry in json.loads(text)["benchmarks"]:
        if entry.get("run_type", "iteration") != "iteration" or entry.get("error_occurred"):
            continue
        parts = entry["run_name"].split("/")
        if len(parts) < 2:
            continue
        loops.setdefault((parts[0], parts[1]), []).append(entry["real_time"] * UNITS[entry["time_unit"]])
    return loops


def pool(runs):
    """The repetitions of several runs of one build, together."""
    pooled = {}
    for run in runs:
        for key, values in run.items():
            pooled.setdefault(key, []).extend(values)
    return pooled


@dataclass
class Difference:
    """A sample against the base build's, as the benchmark's verdict judges
    two routines: real when it finds one faster, each build's figures judged
    together as the verdict judges a run's comparisons."""
    verdict: dict

    @property
    def real(self):
        return self.verdict["faster"] in ("first", "second")

    def word(self):
        """"same", or the adjusted p of a real difference; the ratio beside
        it says which way."""
        if not self.real:
            return "same"
        adjusted = self.verdict["adjusted_p_value"]
        return "p<0.001" if adjusted < 0.001 else f"p={adjusted:.3f}"


def differences(judge, pairs):
    """The Differences of PAIRS, [(sample, base)], judged together."""
    return [Difference(verdict) for verdict in judge([([], sample, base) for sample, base in pairs])]


@dataclass
class PerCall:
    """One build's repetitions of one comparison's loops, ns per call."""
    empty: list                 # the empty loop's repetitions, per turn
    gross: dict                 # routine -> its loop's repetitions, per call

    @property
    def empty_median(self):
        return statistics.median(self.empty)

    def net(self, routine):
        return statistics.median(self.gross[routine]) - self.empty_median

    def net_repetitions(self, routine):
        """Each repetition less the empty loop's median: what the verdict
        compares between builds, whose empty loops differ."""
        return [value - self.empty_median for value in self.gross[routine]]


def figures(loops, comparison):
    """The build's repetitions of COMPARISON per call, from its pooled loops,
    or None when any of the three loops is missing (a filter left it out)."""
    empty = loops.get((comparison.id, EMPTY))
    if not empty or any(not loops.get((comparison.id, routine)) for routine in comparison.routines):
        return None
    return PerCall([value / comparison.calls for value in empty],
                   {routine: [value / comparison.calls for value in loops[(comparison.id, routine)]]
                    for routine in comparison.routines})


def verdicts(judge, judged):
    """Which routine of each comparison is faster, as the benchmark's
    verdict decides it from one run. JUDGED: [(comparison, PerCall)] of one
    build. For each comparison's name its verdict, and the faster routine's
    name, or "indistinguishable" or "too few repetitions"."""
    said = judge([(found.empty, *(found.gross[routine] for routine in comparison.routines))
                  for comparison, found in judged], [comparison.routines for comparison, _ in judged])
    words = {}
    for (comparison, _), verdict in zip(judged, said):
        faster = {"first": 0, "second": 1}.get(verdict["faster"])
        words[comparison.name] = (comparison.routines[faster] if faster is not None else verdict["faster"], verdict)
    return words


def warned(verdict, label):
    """What the verdict saw in a build's repetitions that could change its
    answer, in its own words."""
    if not verdict["warnings"]:
        return None
    return f"  seen in {label}: {'; '.join(warning['text'] for warning in verdict['warnings'])}"


CELL = 22  # a build's cell: figure, ratio, difference


def report(comparisons, builds, judge, out=None):
    """Prints the comparison of BUILDS, [(label, pooled loops)], the first
    the base, to OUT (standard output), judged by JUDGE (shared.judge of a
    companion). Returns, per comparison that every build ran, whether every
    build reached the same verdict: {name: bool}."""
    labels = [label for label, _ in builds]

    def show(*text):
        print(*text, file=out or sys.stdout)

    def ratio(value, base):
        return value / base if base > 0 else math.nan

    ran = [(comparison, [figures(loops, comparison) for _, loops in builds]) for comparison in comparisons]
    ran = [(comparison, None if any(found is None for found in per_build) else per_build)
           for comparison, per_build in ran]
    judged = [(comparison, per_build) for comparison, per_build in ran if per_build is not None]

    # Each row: its name, the base's figure, and each other build's figure,
    # ratio and difference; each build's differences from the base judged
    # together.
    rows = {}
    for comparison, per_build in judged:
        base = per_build[0]
        rows[comparison.name] = [("empty loop, a turn", base.empty_median,
                                  [(found.empty_median, ratio(found.empty_median, base.empty_median),
                                    (found.empty, base.empty)) for found in per_build[1:]])]
        for routine in comparison.routines:
            rows[comparison.name].append((
                f"{routine}, net", base.net(routine),
                [(found.net(routine), ratio(found.net(routine), base.net(routine)),
                  (found.net_repetitions(routine), base.net_repetitions(routine)))
                 for found in per_build[1:]]))
    for build in range(len(builds) - 1):
        column = [others for table in rows.values() for _, _, others in table]
        for others, difference in zip(column, differences(judge, [others[build][2] for others in column])):
            value, r, _ = others[build]
            others[build] = (value, r, difference)

    said = [verdicts(judge, [(comparison, per_build[build]) for comparison, per_build in judged])
            for build in range(len(builds))]

    show(f"ns per call: each build's median over its repetitions; net: less the empty loop's median.\n"
         f"Beside each other build's figure its ratio to {labels[0]}'s, and whether the two differ\n"
         f"by the verdict's rank test, each build's figures judged together (Holm): \"same\" when\n"
         f"it finds no difference, else the adjusted p.")
    for comparison, per_build in ran:
        if per_build is None:
            missing = ", ".join(label for (label, loops) in builds if figures(loops, comparison) is None)
            show(f"\n{comparison.name}: not run by {missing}")
            continue
        show(f"\n{comparison.name:<28}" + f"{labels[0]:>8}"
             + "".join(f"  {label:^{CELL}}" for label in labels[1:]).rstrip())
        for name, base_value, others in rows[comparison.name]:
            cells = [f"{base_value:>8.3f}"] + [f"{value:>8.3f} {r:>5.2f} {difference.word():<7}"
                                               for value, r, difference in others]
            show(f"  {name:<26}" + "  ".join(cells).rstrip())
        for label, words in zip(labels, said):
            line = warned(words[comparison.name][1], label)
            if line:
                show(line)

    agreement = {comparison.name: len({words[comparison.name][0] for words in said}) == 1
                 for comparison, _ in judged}
    if agreement:
        show("\nVerdicts: the faster routine by that test on each build's two routines.")
        for comparison, _ in judged:
            show(f"  {comparison.name}: {'the same' if agreement[comparison.name] else 'NOT the same'} "
                 f"in every build\n    "
                 + "; ".join(f"{label}: {words[comparison.name][0]}" for label, words in zip(labels, said)))
        if not all(agreement.values()):
            show("  Where the builds disagree, their code may differ: wordbench-bench --wordbench_disassemble\n"
                 "  shows the routines as each build made them.")
    return agreement


def build(preset, jobs):
    print(f"building wordbench-bench of preset {preset.name}", flush=True)
    for command in (["cmake", "--preset", preset.name],
                    ["cmake", "--build", "--preset", preset.name, "--target", "wordbench-bench", "-j", str(jobs)]):
        result = subprocess.run(command, cwd=SOURCE, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"FAIL: {' '.join(command)}:\n{result.stdout}{result.stderr}")


class Runner:
    """Runs one build's wordbench-bench pinned to one CPU. The Windows one
    runs under Wine in a prefix of its own, whose server is started unpinned
    once the prefix is ready and kept to the end, so that it does not take
    the pinned CPU from the first program it serves."""

    def __init__(self, preset, cpu):
        self.preset = preset
        self.bin = os.path.join(SOURCE, "build", preset.name, "bin")
        self.pinned = ["taskset", "-c", cpu]
        self.server = None
        if preset.windows:
            self.prefix = os.path.join(SOURCE, "build", preset.name, "wineprefix-across-builds")
            self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all")
            self.command = [os.path.join(SOURCE, "cmake", "wine-run.sh"), self.prefix,
                            os.path.join(self.bin, "wordbench-bench.exe")]
        else:
            self.env = None
            self.command = [os.path.join(self.bin, "wordbench-bench")]

    def start(self):
        if not self.preset.windows:
            return
        # Wine's own processes outlive the program and would hold a pipe
        # open: output goes to files or nowhere.
        quiet = {"env": self.env, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        subprocess.run(self.command + ["--benchmark_list_tests"], timeout=600, check=True, **quiet)
        subprocess.run(["wineserver", "-k"], timeout=60, **quiet)
        subprocess.run(["wineserver", "-w"], timeout=60, **quiet)
        self.server = subprocess.Popen(["wineserver", "-f", "-p"], **quiet)

    def stop(self):
        if self.server is not None:
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
            try:
                self.server.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
            self.server = None

    def run(self, flags, directory):
        """One run; its JSON text. The file is named relative to the working
        directory, which Wine maps too."""
        out = "run.json"
        path = os.path.join(directory, out)
        if os.path.exists(path):
            os.remove(path)
        with tempfile.TemporaryFile("w+", encoding="utf-8", errors="replace") as console:
            result = subprocess.run(self.pinned + self.command + [f"--benchmark_out={out}",
                                                                  "--benchmark_out_format=json",
                                                                  "--benchmark_color=false"] + flags,
                                    cwd=directory, env=self.env, stdout=console, stderr=subprocess.STDOUT,
                                    timeout=900)
            if result.returncode != 0 or not os.path.exists(path):
                console.seek(0)
                sys.exit(f"FAIL: {self.preset.name}: wordbench-bench failed:\n{console.read()}")
        with open(path, encoding="utf-8") as file:
            return file.read()


def recorded_name(preset, round_number):
    return f"{preset.name}-{round_number}.json"


def recorded(directory, presets):
    """{preset name: [run JSON text, ...]} from a directory --record filled."""
    runs = {}
    for preset in presets:
        names = sorted((name for name in os.listdir(directory)
                        if re.fullmatch(rf"{re.escape(preset.name)}-\d+\.json", name)),
                       key=lambda name: int(name.rsplit("-", 1)[1].split(".")[0]))
        for name in names:
            with open(os.path.join(directory, name), encoding="utf-8") as file:
                runs.setdefault(preset.name, []).append(file.read())
    return runs


def measure(presets, rounds, cpu, flags, record):
    runners = [Runner(preset, cpu) for preset in presets]
    runs = {preset.name: [] for preset in presets}
    with tempfile.TemporaryDirectory(prefix="across-builds-") as scratch:
        try:
            for runner in runners:
                runner.start()
            for round_number in range(1, rounds + 1):
                # Every other round the other way round, so that no build
                # always follows the same one.
                order = runners if round_number % 2 else runners[::-1]
                print(f"round {round_number} of {rounds}: {', '.join(r.preset.name for r in order)}", flush=True)
                for runner in order:
                    text = runner.run(flags, scratch)
                    runs[runner.preset.name].append(text)
                    if record:
                        with open(os.path.join(record, recorded_name(runner.preset, round_number)), "w",
                                  encoding="utf-8") as file:
                            file.write(text)
        finally:
            for runner in runners:
                runner.stop()
    return runs


def available(preset):
    """Why PRESET cannot be built and run here, or None."""
    if preset.windows:
        for tool in ("x86_64-w64-mingw32-g++", "wine", "wineserver"):
            if shutil.which(tool) is None:
                return f"no {tool}"
    return None


def judging_companion(presets):
    """A Linux build's wordbench-bench, the presets' first, to judge with."""
    for preset in presets + PRESETS:
        program = os.path.join(SOURCE, "build", preset.name, "bin", "wordbench-bench")
        if not preset.windows and os.access(program, os.X_OK):
            return [program]
    sys.exit("FAIL: no Linux build's wordbench-bench to judge with: build the ci preset, or name one with "
             "--companion")


def main(argv):
    flags = [f"--benchmark_repetitions={REPETITIONS}"]
    if "--" in argv:
        flags += argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    parser = argparse.ArgumentParser(description="wordbench-bench in every build, compared")
    parser.add_argument("--presets", default=",".join(p.name for p in PRESETS))
    parser.add_argument("--rounds", type=int, default=12)
    parser.add_argument("--cpu", default=None)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--record")
    parser.add_argument("--from", dest="source")
    parser.add_argument("--companion")
    args = parser.parse_args(argv)
    known = {preset.name: preset for preset in PRESETS}
    names = [name for name in args.presets.split(",") if name]
    unknown = [name for name in names if name not in known]
    if unknown or not names:
        sys.exit(f"no preset {', '.join(unknown) or '(none given)'}; the presets are: {', '.join(known)}")
    presets = [known[name] for name in names]

    if args.source:
        runs = recorded(args.source, presets)
        presets = [preset for preset in presets if preset.name in runs]
        if not presets:
            sys.exit(f"FAIL: no recorded runs in {args.source}")
        print(f"Recorded runs from {args.source}")
    else:
        for preset in list(presets):
            reason = available(preset)
            if reason:
                print(f"{preset.label} ({preset.name}) left out: {reason}")
                presets.remove(preset)
        if not presets:
            sys.exit("FAIL: nothing to run")
        if not args.no_build:
            jobs = int(os.environ.get("JOBS") or os.cpu_count() or 1)
            for preset in presets:
                build(preset, jobs)
        cpu = args.cpu or shared.last_allowed_cpu()
        if args.record:
            os.makedirs(args.record, exist_ok=True)
        print(f"\nRunning on CPU {cpu}, {args.rounds} round(s); load before: {shared.load()}", flush=True)
        runs = measure(presets, args.rounds, cpu, flags, args.record)
        print(f"load after: {shared.load()}")

    companion = [args.companion] if args.companion else judging_companion(presets)

    def judge(judged, labels=None):
        return shared.judge(companion, judged, labels)
    builds = [(preset.label, pool(read_run(text) for text in runs[preset.name])) for preset in presets]
    counts = ", ".join(f"{preset.label} ({preset.name}, {len(runs[preset.name])})" for preset in presets)
    print(f"\nBuilds (preset, runs): {counts}\n")
    report(shared.comparisons(companion), builds, judge)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
