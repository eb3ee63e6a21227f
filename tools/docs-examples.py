#!/usr/bin/env python3
"""docs-examples.py: the examples of wordbench-bench's output in the docs,
written afresh from today's build, or checked against it.

    tools/docs-examples.py [PRESET...]
        Writes every example of the PRESETs named (of every preset whose
        build is there, when none is) from that build's wordbench-bench:
        build/PRESET/bin/wordbench-bench, run under Wine for the windows
        presets. Build the presets first.

    tools/docs-examples.py --check PRESET COMMAND...
        Checks the examples of PRESET against the machine code the
        companion that COMMAND runs reports in its JSON output: every byte
        and instruction count and every call the examples give for a routine,
        and which pairs they call the same machine code. Exits with status 1
        when one differs, naming the example and the figure.

An example is the text between two comments in a page of docs/:

    <!-- docs-examples: KIND PRESET [from="TEXT"] -->
    ...
    <!-- /docs-examples -->

KIND is one of
    run    a run with the companion's defaults, its console output from the
           first line that starts with TEXT (from the start without it),
           after a line saying where and with what it was made
    code   the routines' machine code as --wordbench_disassemble lists it,
           addresses that change with the program's layout left out

The check reads the examples' figures loosely (a routine's name, then the
numbers before "bytes" and "instructions" and what follows "calls" up to the
next routine's name), so that it does not depend on the exact wording of the
console output; it fails when an example gives no figure at all.
"""

import datetime
import json
import os
import re
import shlex
import subprocess
import sys

import shared

SOURCE = shared.SOURCE
BEGIN = re.compile(r'^<!-- docs-examples: (\w+) ([\w-]+)(?: from="([^"]*)")? -->$')
END = "<!-- /docs-examples -->"
KINDS = ("run", "code")


class Failed(Exception):
    pass


def pages():
    folder = os.path.join(SOURCE, "docs")
    return [os.path.join(folder, name) for name in sorted(os.listdir(folder)) if name.endswith(".md")]


def examples(path):
    """The examples of the page PATH: (kind, preset, from, first line, last
    line), lines counted from 0, the comments excluded."""
    with open(path) as page:
        lines = page.read().split("\n")
    found, start = [], None
    for number, line in enumerate(lines):
        begin = BEGIN.match(line)
        if begin:
            if start is not None:
                raise Failed(f"{path}:{number + 1}: an example begins inside the one of line {start[3]}")
            if begin.group(1) not in KINDS:
                raise Failed(f"{path}:{number + 1}: no kind of example '{begin.group(1)}' (kinds: {', '.join(KINDS)})")
            start = (begin.group(1), begin.group(2), begin.group(3), number + 1)
        elif line == END:
            if start is None:
                raise Failed(f"{path}:{number + 1}: an example ends that did not begin")
            found.append(start + (number,))
            start = None
    if start is not None:
        raise Failed(f"{path}:{start[3]}: the example never ends ({END})")
    return lines, found


def run(command, what):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    if result.returncode != 0:
        raise Failed(f"{what}: {shlex.join(command)} ended with status {result.returncode}:\n"
                     + result.stderr.decode(errors="replace"))
    return result.stdout.decode(errors="replace").replace("\r", "")


# --- the companion's own account of its code

def code_facts(command):
    """For each routine, from the companion's JSON: (comparison, bytes,
    instructions, calls, same), same telling whether the pair is one machine
    code."""
    output = run(command + ["--benchmark_format=json", "--benchmark_min_time=0.001", "--benchmark_repetitions=1"],
                 "the companion's JSON")
    try:
        comparisons = json.loads(output)["wordbench"]["comparisons"]
        facts = {}
        for comparison in comparisons:
            code = comparison["code"]
            for routine, listing in routine_listings(code):
                if listing is None:
                    raise Failed(f"the companion found no machine code of {routine}")
                facts[routine] = (comparison["name"], listing["bytes"], listing["instructions"],
                                  listing["calls"], code["same"])
    except (ValueError, KeyError, TypeError) as error:
        raise Failed(f"the companion's JSON does not hold the code of each comparison as expected "
                     f"(.wordbench.comparisons[].code): {error!r}") from error
    if not facts:
        raise Failed("the companion's JSON names no routine")
    return facts


def routine_listings(code):
    """(name, listing) of each routine in a comparison's code: members named
    by the routine, or a list of listings that name it."""
    for key, value in code.items():
        if isinstance(value, list):
            for listing in value:
                if isinstance(listing, dict) and "instructions" in listing:
                    yield listing.get("routine", listing.get("name")), listing
        elif key != "same" and (value is None or isinstance(value, dict)):
            yield key, value


def claims(text, routines):
    """What TEXT says of each routine: (routine, line, bytes, instructions,
    calls, same), each None where the text does not say. A routine's part of
    a line runs from its name to the next routine's name."""
    names = re.compile(r"\b(" + "|".join(map(re.escape, sorted(routines, key=len, reverse=True))) + r")\b")
    said = []
    for number, line in enumerate(text.split("\n")):
        marks = list(names.finditer(line))
        for index, mark in enumerate(marks):
            end = marks[index + 1].start() if index + 1 < len(marks) else len(line)
            part = line[mark.end():end]
            size = re.search(r"(\d+) bytes", part)
            count = re.search(r"(\d+) instructions", part)
            calls = None
            if re.search(r"\bno calls\b", part):
                calls = []
            else:
                called = re.search(r"\bcalls ([\w@.]+(?:, [\w@.]+)*)", part)
                if called:
                    calls = called.group(1).split(", ")
            # "A and B are the same machine code": said of both.
            same = "same machine code" in line or None
            said.append((mark.group(1), number, size and int(size.group(1)), count and int(count.group(1)),
                         calls, same))
    return said


def check(preset, command):
    facts = code_facts(command)
    problems, checked_any = [], False
    for path in pages():
        lines, found = examples(path)
        for kind, block_preset, _, first, last in found:
            if block_preset != preset:
                continue
            where = f"{os.path.relpath(path, SOURCE)}:{first} ({kind} {preset})"
            figures = 0
            for routine, number, size, count, calls, same in claims("\n".join(lines[first:last]), facts):
                comparison, real_size, real_count, real_calls, real_same = facts[routine]
                line = first + number + 1
                for what, claimed, real in (("bytes", size, real_size), ("instructions", count, real_count)):
                    if claimed is not None:
                        figures += 1
                        if claimed != real:
                            problems.append(f"{where}, line {line}: {routine} {claimed} {what}, "
                                            f"the build's has {real}")
                if calls is not None:
                    figures += 1
                    if sorted(calls) != sorted(real_calls):
                        problems.append(f"{where}, line {line}: {routine} calls {calls or 'nothing'}, "
                                        f"the build's calls {real_calls or 'nothing'}")
                if same and not real_same:
                    problems.append(f"{where}, line {line}: the routines of {comparison} are called the same "
                                    f"machine code, the build's are not")
            if figures == 0:
                problems.append(f"{where}: no figure of any routine found in it")
            else:
                print(f"{where}: {figures} figures read")
            checked_any = True
    if not checked_any:
        problems.append(f"no example of the {preset} preset in docs/")
    for problem in problems:
        print(f"FAIL: {problem}")
    if problems:
        print(f"The examples no longer show what this build makes: build the {preset} preset and run "
              f"tools/docs-examples.py {preset}")
        return 1
    print(f"ok: the examples of the {preset} preset agree with the build's machine code")
    return 0


# --- writing the examples

def companion(preset):
    """The command that runs the companion of PRESET's build, or None when
    that build has none."""
    return shared.companion(os.path.join(SOURCE, "build", preset), "wineprefix-docs")


def compiler(preset):
    """The compiler of PRESET's build, as CMake identified it."""
    found = {}
    folder = os.path.join(SOURCE, "build", preset, "CMakeFiles")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        path = os.path.join(folder, name, "CMakeCXXCompiler.cmake")
        if os.path.isfile(path):
            with open(path) as settings:
                found = dict(re.findall(r'^set\((CMAKE_CXX_COMPILER(?:_ID|_VERSION)?) "([^"]*)"\)', settings.read(),
                                        re.M))
    if not found:
        return None
    name = {"GNU": "GCC"}.get(found.get("CMAKE_CXX_COMPILER_ID"), found.get("CMAKE_CXX_COMPILER_ID"))
    if "mingw" in found.get("CMAKE_CXX_COMPILER", ""):
        name = f"MinGW-w64 {name}"
    return f"{name} {found.get('CMAKE_CXX_COMPILER_VERSION', '')}".strip()


def first_line(command):
    try:
        return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60,
                              text=True).stdout.split("\n")[0].strip()
    except OSError:
        return None


def machine(preset, command):
    """One line on what made the example: the build and the machine."""
    made = [f"the `{preset}` preset", compiler(preset)]
    if command[0].endswith("wine-run.sh"):
        made.append(f"under {first_line(['wine', '--version'])}")
    system = None
    try:
        with open("/etc/os-release") as release:
            system = dict(line.rstrip("\n").split("=", 1) for line in release if "=" in line)
        system = system.get("PRETTY_NAME", "").strip('"') or None
    except OSError:
        pass
    processor = None
    try:
        with open("/proc/cpuinfo") as info:
            processor = next((line.split(":", 1)[1].strip() for line in info if line.startswith("model name")), None)
    except OSError:
        pass
    virtual = first_line(["systemd-detect-virt", "--vm"])
    cpus = f"{os.cpu_count()} CPUs" + (f", virtual machine: {virtual}" if virtual and virtual != "none" else "")
    where = ", ".join(part for part in (system, processor and f"{processor} ({cpus})") if part)
    load = os.getloadavg()[0]
    day = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
    return (f"Made by `tools/docs-examples.py` on {day} with {', '.join(part for part in made if part)}; "
            f"on {where}, load average {load:.1f} at the start.")


def write_example(kind, preset, start, command):
    if kind == "code":
        listing = run(command + ["--wordbench_disassemble"], "the companion's listing")
        # Where the program was loaded, and where its constants lie from the
        # code: neither is the routines' own.
        listing = re.sub(r" at 0x[0-9a-f]+", "", listing)
        listing = re.sub(r"\[rip \+ 0x[0-9a-f]+\]", "[rip + ...]", listing)
        return ["```text", *listing.rstrip("\n").split("\n"), "```"]
    output = run(command, "a run of the companion").rstrip("\n").split("\n")
    if start:
        begin = next((number for number, line in enumerate(output) if line.startswith(start)), None)
        if begin is None:
            raise Failed(f'no line of the companion\'s output starts with "{start}": '
                         f"the example's from=\"...\" has to follow its output")
        output = output[begin:]
    return [machine(preset, command), "", "```text", *output, "```"]


def write(presets):
    made = {}
    for preset in presets:
        command = companion(preset)
        if command is None:
            print(f"{preset}: no build/{preset}/bin/wordbench-bench, its examples are left as they are")
        else:
            made[preset] = command
    for path in pages():
        lines, found = examples(path)
        changed = False
        for kind, preset, start, first, last in reversed(found):
            if preset not in made:
                continue
            print(f"{os.path.relpath(path, SOURCE)}:{first}: {kind} {preset}")
            lines[first:last] = write_example(kind, preset, start, made[preset])
            changed = True
        if changed:
            with open(path, "w") as page:
                page.write("\n".join(lines))


def main(arguments):
    if arguments[:1] == ["--check"]:
        if len(arguments) < 3:
            print("usage: docs-examples.py --check PRESET COMMAND...", file=sys.stderr)
            return 2
        return check(arguments[1], arguments[2:])
    if any(argument.startswith("-") for argument in arguments):
        print(__doc__, file=sys.stderr)
        return 2
    builds = os.path.join(SOURCE, "build")
    presets = arguments or sorted(name for name in (os.listdir(builds) if os.path.isdir(builds) else [])
                                  if companion(name) is not None)
    if not presets:
        print("no build with wordbench-bench: build a preset first (cmake --preset ci && "
              "cmake --build --preset ci)", file=sys.stderr)
        return 1
    write(presets)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Failed as failure:
        print(f"docs-examples.py: {failure}", file=sys.stderr)
        sys.exit(1)
