#!/usr/bin/env bash
# check-bench-json.sh COMMAND...: runs wordbench-bench (COMMAND, e.g. the
# program or Wine's runner and the program) briefly with JSON output and
# checks that the library's object carries the verdict of each comparison and
# the figures of every repetition of each loop, per call. Figures are not
# judged: this is about their form.
set -euo pipefail
out=$("$@" --benchmark_min_time=0.01 --benchmark_repetitions=5 --benchmark_format=json)
printf '%s\n' "$out" | jq -e '
    (.benchmarks | length) > 0
    and (.wordbench.unit == "ns per call")
    and ([.wordbench.comparisons[].id] == ["PowersOfTwo", "SignTest1", "SignTest2"])
    and all(.wordbench.comparisons[]; . as $comparison |
        (.verdict.faster | IN("first", "second", "indistinguishable"))
        and (.verdict.p_value | type == "number")
        and (.verdict.difference.estimate | type == "number")
        and (.verdict.text | startswith($comparison.name + ": "))
        and (.loops | length == 3)
        and all(.loops[]; (.repetitions | length == 5) and all(.repetitions[]; . > 0) and .median > 0)
        and (.code.same | type == "boolean"))
' >/dev/null || { printf '%s\n' "$out" | jq '.wordbench' || printf '%s\n' "$out"; echo "FAIL: JSON output" >&2; exit 1; }
echo "ok: verdicts and repetitions in the JSON output"
