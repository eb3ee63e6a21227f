#!/usr/bin/env python3
"""check-style.py [--base REF]: the house rules (.clang-format for C++, .flake8
for Python) on the lines a change writes, so that code laid out by hand before
the rules came is left as it is until someone changes it.

The change is what the working tree holds beyond REF: by default the merge
base with main or, on main itself, the last commit that changed a rule file.
Prints what clang-format would make of each changed line, and each finding of
flake8 on a changed line; exits 1 when there is any."""

import argparse
import os
import re
import subprocess
import sys

RULES = (".clang-format", ".flake8")
CPP = (".cpp", ".h")


def git(*args):
    return subprocess.run(["git", *args], check=True, capture_output=True, text=True).stdout


def default_base():
    head = git("rev-parse", "HEAD").strip()
    try:
        base = git("merge-base", "HEAD", "main").strip()
    except subprocess.CalledProcessError:
        base = head
    if base != head:
        return base
    last = git("log", "-1", "--format=%H", "--", *RULES).strip()
    if not last:
        sys.exit("check-style.py: no commit holds the rules (" + ", ".join(RULES) + ")")
    return last


def changed_lines(base, suffixes):
    """{file: set of its line numbers the change writes}, for the files still
    there that end in one of SUFFIXES."""
    diff = git("diff", "-U0", "--no-color", "--no-ext-diff", base, "--")
    lines, current = {}, None
    for line in diff.splitlines():
        if line.startswith("+++ "):
            name = line[4:]
            current = name[2:] if name.startswith("b/") and name.endswith(suffixes) else None
            if current is not None:
                lines.setdefault(current, set())
        elif current is not None and line.startswith("@@"):
            start, count = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", line).groups()
            count = 1 if count is None else int(count)
            lines[current].update(range(int(start), int(start) + count))
    return {name: numbers for name, numbers in lines.items() if numbers and os.path.isfile(name)}


def cpp_findings(changed):
    """clang-format's layout of each changed line, as a diff, where it differs."""
    found = []
    for name, numbers in sorted(changed.items()):
        ranges = [f"--lines={first}:{last}" for first, last in _runs(sorted(numbers))]
        formatted = subprocess.run(["clang-format", "--style=file", *ranges, name],
                                   check=True, capture_output=True, text=True).stdout
        with open(name, encoding="utf-8") as source:
            original = source.read()
        if formatted != original:
            diff = subprocess.run(["diff", "-u", f"--label={name}", f"--label={name} (clang-format)", name, "-"],
                                  input=formatted, capture_output=True, text=True).stdout
            found.append(diff)
    return found


def python_findings(changed):
    """flake8's findings on the changed lines."""
    if not changed:
        return []
    result = subprocess.run([sys.executable, "-m", "flake8", "--format=%(path)s:%(row)d:%(col)d: %(code)s %(text)s",
                             *sorted(changed)], capture_output=True, text=True)
    if result.returncode not in (0, 1):
        sys.exit(f"check-style.py: flake8 did not run: {result.stderr.strip()}")
    found = []
    for line in result.stdout.splitlines():
        path, row = line.split(":", 2)[:2]
        if int(row) in changed.get(os.path.normpath(path), ()):
            found.append(line)
    return found


def _runs(numbers):
    """The consecutive runs of sorted NUMBERS, as (first, last)."""
    first = last = numbers[0]
    for number in numbers[1:]:
        if number != last + 1:
            yield first, last
            first = number
        last = number
    yield first, last


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--base", help="the commit the change is measured from")
    args = parser.parse_args()
    os.chdir(git("rev-parse", "--show-toplevel").strip())
    base = args.base or default_base()
    found = cpp_findings(changed_lines(base, CPP)) + python_findings(changed_lines(base, (".py",)))
    for finding in found:
        print(finding)
    if found:
        print(f"check-style.py: lines changed since {base[:12]} break the house rules; "
              "clang-format -i --lines=... or the finding's fix mends them", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
