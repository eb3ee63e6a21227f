#!/usr/bin/python3
"""across_builds.py [OPTIONS] [-- BENCHMARK_FLAGS...]: does the answer depend
on the compiler? Builds wordbench-bench in each of the presets below, runs
them one after another on one CPU, and prints per routine the net per-call
figure of each build, its ratio to the GCC build's, and whether the difference
is real by the rank test of the benchmark's verdict (two-sided Mann-Whitney U,
p < 0.05); then, per comparison, which routine each build finds faster and
whether every build says the same.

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
time_unit); nothing of the benchmark's own "wordbench" member. How many calls
a loop makes comes from tests/form1.json, the statement of the window.

Options:
  --presets P,...  the presets to build and run, GCC's first (default: all four)
  --rounds N       rounds of runs (default 12)
  --cpu N          the CPU to run on (default: the last this script may use)
  --no-build       run the builds as they are
  --record DIR     keep each run's JSON in DIR
  --from DIR       compare the JSON that --record kept instead of running
Flags after -- go to every run of wordbench-bench after the script's own
--benchmark_repetitions=3, and win (e.g. --benchmark_filter=SignTest).
Environment: JOBS, compilers to run at once when building (default: all processors).

Exit status 0 when every build ran; the comparison itself decides nothing.
The system's Python with Debian's python3-scipy.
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
from dataclasses import dataclass, field

from scipy.stats import mannwhitneyu

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
STATEMENT = os.path.join(SOURCE, "tests", "form1.json")

# As the verdict: a difference counts at p below 0.05; the exact distribution
# of U up to this many values in all when there are no ties.
ALPHA = 0.05
EXACT_LIMIT = 50
# Above this spread (stddev / median) a loop ran on a busy machine.
NOISY_CV = 0.10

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


@dataclass(frozen=True)
class Line:
    routine: str
    calls: int


@dataclass(frozen=True)
class Comparison:
    name: str   # the button's caption
    id: str     # the benchmarks' prefix
    lines: tuple  # (first, second) Line


def comparison_id(caption):
    """The benchmarks' name of a comparison: its caption's words capitalised
    and run together, "Sign Test 1" -> "SignTest1"."""
    return "".join(word[:1].upper() + word[1:] for word in caption.split())


def read_statement(path=STATEMENT):
    with open(path, encoding="utf-8") as statement:
        buttons = json.load(statement)["buttons"]
    return [Comparison(button["caption"], comparison_id(button["caption"]),
                       tuple(Line(line["routine"], line["calls"]) for line in button["lines"]))
            for button in buttons]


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


def rank_test(first, second):
    """The verdict's rank test: two-sided p of Mann-Whitney U, exact for
    small samples without ties, otherwise the normal approximation with the
    tie and continuity corrections."""
    if not first or not second:
        return 1.0
    if len(set(first) | set(second)) == 1:
        return 1.0
    exact = len(first) + len(second) <= EXACT_LIMIT and len(set(first) | set(second)) == len(first) + len(second)
    return float(mannwhitneyu(first, second, alternative="two-sided", use_continuity=True,
                              method="exact" if exact else "asymptotic").pvalue)


def shift_p(first, second):
    """The verdict's test of no shift between the two samples: the rank
    test, and where values of the two are exactly equal, the larger p of the
    shifts just below and just above 0, where those ties break one way or
    the other (the tied test itself where 0 is the middle of the pairwise
    differences), so that no difference is found that a tie alone makes."""
    if not any(a == b for a in first for b in second):
        return rank_test(first, second)
    gaps = [abs(a - b) for a in first for b in second if a != b]
    epsilon = min(gaps) / 2 if gaps else 1.0
    below, above = ([a + epsilon for a in first], [a - epsilon for a in first])
    p = max(rank_test(below, second), rank_test(above, second))
    center = len(first) * len(second) / 2

    def u(sample):
        return sum(1 for a in sample for b in second if a > b)
    if u(below) >= center >= u(above):
        p = max(p, rank_test(first, second))
    return p


def holm(p_values):
    """Holm's step-down adjustment, as the verdict judges one run's
    comparisons together: each p times the number not yet judged, in
    increasing order, never below the one before, at most 1."""
    adjusted = [0.0] * len(p_values)
    running = 0.0
    for rank, i in enumerate(sorted(range(len(p_values)), key=lambda i: p_values[i])):
        running = max(running, min(1.0, (len(p_values) - rank) * p_values[i]))
        adjusted[i] = running
    return adjusted


def smallest_p(n, m):
    """The smallest p the test can give for samples of these sizes."""
    return min(1.0, 2 / math.comb(n + m, n)) if n and m else 1.0


def shift(first, second):
    """The Hodges-Lehmann estimate of first - second: the median of all the
    pairwise differences."""
    return statistics.median(a - b for a in first for b in second)


@dataclass
class Difference:
    """A sample against the base build's: its p, Holm-adjusted over the
    build's figures as the verdict adjusts over a run's comparisons, and the
    estimate of the shift."""
    p: float
    estimate: float
    tested: bool = True  # False: too few repetitions for the test to find anything
    adjusted: float = 1.0

    @property
    def real(self):
        return self.adjusted < ALPHA and self.estimate != 0

    def word(self):
        """"same", or the adjusted p of a real difference; the ratio beside
        it says which way."""
        if not self.real:
            return "same"
        return "p<0.001" if self.adjusted < 0.001 else f"p={self.adjusted:.3f}"


def differ(sample, base):
    if smallest_p(len(sample), len(base)) >= ALPHA:
        return Difference(1.0, 0.0, tested=False)
    return Difference(shift_p(sample, base), shift(sample, base))


def adjust(differences):
    """Holm's adjustment over those of DIFFERENCES that were tested."""
    tested = [difference for difference in differences if difference.tested]
    for difference, adjusted in zip(tested, holm([difference.p for difference in tested])):
        difference.adjusted = adjusted


def cv(values):
    if len(values) < 2:
        return 0.0
    median = statistics.median(values)
    return statistics.stdev(values) / median if median > 0 else 0.0


@dataclass
class Figures:
    """One build's figures for one comparison, ns per call."""
    empty: list                 # the empty loop's repetitions, per turn
    gross: dict                 # routine -> its loop's repetitions, per call
    noisy: list = field(default_factory=list)  # loops whose spread is above NOISY_CV

    @property
    def empty_median(self):
        return statistics.median(self.empty)

    def net(self, routine):
        return statistics.median(self.gross[routine]) - self.empty_median

    def net_repetitions(self, routine):
        """Each repetition less the empty loop's median: what the rank test
        compares between builds, whose empty loops differ."""
        return [value - self.empty_median for value in self.gross[routine]]


def figures(loops, comparison):
    """The build's Figures for COMPARISON from its pooled loops, or None when
    any of the three loops is missing (a filter left it out)."""
    calls = comparison.lines[0].calls
    empty = loops.get((comparison.id, EMPTY))
    if not empty or any(not loops.get((comparison.id, line.routine)) for line in comparison.lines):
        return None
    result = Figures([value / calls for value in empty],
                     {line.routine: [value / line.calls for value in loops[(comparison.id, line.routine)]]
                      for line in comparison.lines})
    for name, values in [("empty loop", result.empty)] + list(result.gross.items()):
        if cv(values) > NOISY_CV:
            result.noisy.append(f"{name} {100 * cv(values):.0f} %")
    return result


def verdicts(judged):
    """Which routine of each comparison is faster, as the benchmark's
    verdict decides it from one run: the test of no shift on the two
    routines' repetitions (the empty loop is in both), the comparisons'
    p-values adjusted together by Holm's method, the direction from the
    shift's estimate. JUDGED: [(comparison, Figures)] of one build. For each
    comparison's name the faster routine's, or "indistinguishable" or "too
    few repetitions"."""
    words, tested = {}, []
    for comparison, found in judged:
        first, second = (found.gross[line.routine] for line in comparison.lines)
        if smallest_p(len(first), len(second)) >= ALPHA:
            words[comparison.name] = "too few repetitions"
        else:
            tested.append((comparison, shift_p(first, second), shift(first, second)))
    for (comparison, _, estimate), adjusted in zip(tested, holm([p for _, p, _ in tested])):
        if adjusted >= ALPHA or estimate == 0:
            words[comparison.name] = "indistinguishable"
        else:
            words[comparison.name] = comparison.lines[0 if estimate < 0 else 1].routine
    return words


CELL = 22  # a build's cell: figure, ratio, difference


def report(comparisons, builds, out=None):
    """Prints the comparison of BUILDS, [(label, pooled loops)], the first
    the base, to OUT (standard output). Returns, per comparison that every
    build ran, whether every build reached the same verdict: {name: bool}."""
    labels = [label for label, _ in builds]

    def show(*text):
        print(*text, file=out or sys.stdout)

    def ratio(value, base):
        return value / base if base > 0 else math.nan

    ran, rows = [], {}
    for comparison in comparisons:
        per_build = [figures(loops, comparison) for _, loops in builds]
        if any(found is None for found in per_build):
            ran.append((comparison, None))
            continue
        ran.append((comparison, per_build))
        base = per_build[0]
        # Each row: its name, the base's figure, and each other build's
        # figure, ratio and difference.
        rows[comparison.name] = [("empty loop, a turn", base.empty_median,
                                  [(found.empty_median, ratio(found.empty_median, base.empty_median),
                                    differ(found.empty, base.empty)) for found in per_build[1:]])]
        for line in comparison.lines:
            rows[comparison.name].append((
                f"{line.routine}, net", base.net(line.routine),
                [(found.net(line.routine), ratio(found.net(line.routine), base.net(line.routine)),
                  differ(found.net_repetitions(line.routine), base.net_repetitions(line.routine)))
                 for found in per_build[1:]]))
    for build in range(len(builds) - 1):
        adjust([others[build][2] for table in rows.values() for _, _, others in table])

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
        for label, found in zip(labels, per_build):
            if found.noisy:
                show(f"  noisy in {label}: {', '.join(found.noisy)}")

    judged = [(comparison, per_build) for comparison, per_build in ran if per_build is not None]
    said = [verdicts([(comparison, per_build[build]) for comparison, per_build in judged])
            for build in range(len(builds))]
    agreement = {comparison.name: len({words[comparison.name] for words in said}) == 1
                 for comparison, _ in judged}
    if agreement:
        show("\nVerdicts: the faster routine by that test on each build's two routines.")
        for comparison, _ in judged:
            show(f"  {comparison.name}: {'the same' if agreement[comparison.name] else 'NOT the same'} "
                 f"in every build\n    "
                 + "; ".join(f"{label}: {words[comparison.name]}" for label, words in zip(labels, said)))
        if not all(agreement.values()):
            show("  Where the builds disagree, their code may differ: wordbench-bench --wordbench_disassemble\n"
                 "  shows the routines as each build made them.")
    return agreement


def load():
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


def last_allowed_cpu():
    with open("/proc/self/status") as status:
        allowed = re.search(r"^Cpus_allowed_list:\s*(\S+)", status.read(), re.MULTILINE).group(1)
    return allowed.split(",")[-1].split("-")[-1]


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
    args = parser.parse_args(argv)
    known = {preset.name: preset for preset in PRESETS}
    names = [name for name in args.presets.split(",") if name]
    unknown = [name for name in names if name not in known]
    if unknown or not names:
        sys.exit(f"no preset {', '.join(unknown) or '(none given)'}; the presets are: {', '.join(known)}")
    presets = [known[name] for name in names]
    comparisons = read_statement()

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
        cpu = args.cpu or last_allowed_cpu()
        if args.record:
            os.makedirs(args.record, exist_ok=True)
        print(f"\nRunning on CPU {cpu}, {args.rounds} round(s); load before: {load()}", flush=True)
        runs = measure(presets, args.rounds, cpu, flags, args.record)
        print(f"load after: {load()}")

    builds = [(preset.label, pool(read_run(text) for text in runs[preset.name])) for preset in presets]
    counts = ", ".join(f"{preset.label} ({preset.name}, {len(runs[preset.name])})" for preset in presets)
    print(f"\nBuilds (preset, runs): {counts}\n")
    report(comparisons, builds)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
