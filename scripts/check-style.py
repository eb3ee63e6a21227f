#!/usr/bin/env python3
"""check-style.py [--base REF]: the house rules (.clang-format for C++, .flake8
for Python) on the lines a change writes under them, so that code laid out by
hand before the rules came is left as it is until someone rewrites it.

A line is held to the rules when the change writes it (it differs from REF:
by default the merge base with main or, on main itself, the last commit that
changed a rule file) and it was written under the rules: uncommitted, or by a
commit that has the last change of a rule file in its history. Prints what
clang-format would make of each such line, and each finding of flake8 on
one; exits 1 when there is any."""

import argparse
import os
import re
import subprocess
import sys

RULES = (".clang-format", ".flake8")
CPP = (".cpp", ".h")


def git(*args):
    return subprocess.run(["git", *args], check=True, capture_output=True, text=True).stdout


def rules_commit():
    """The last commit that changed a rule file."""
    last = git("log", "-1", "--format=%H", "--", *RULES).strip()
    if not last:
        sys.exit("check-style.py: no commit holds the rules (" + ", ".join(RULES) + ")")
    return last


def default_base(rules):
    head = git("rev-parse", "HEAD").strip()
    try:
        base = git("merge-base", "HEAD", "main").strip()
    except subprocess.CalledProcessError:
        base = head
    return rules if base == head else base


class UnderRules:
    """Which lines of a file were written under the rules, from git blame."""

    NOT_COMMITTED = "0" * 40

    def __init__(self, rules):
        self.rules = rules
        self.known = {}

    def _has_rules(self, commit):
        if commit not in self.known:
            self.known[commit] = commit == self.NOT_COMMITTED or subprocess.run(
                ["git", "merge-base", "--is-ancestor", self.rules, commit], capture_output=True).returncode == 0
        return self.known[commit]

    def lines(self, name, numbers):
        """Of NUMBERS, the lines of NAME written under the rules."""
        blame = git("blame", "--porcelain", "--", name)
        written = set()
        for line in blame.splitlines():
            fields = line.split()
            # A line's header: its commit, its line in that commit, its line now.
            if len(fields) >= 3 and len(fields[0]) == 40 and fields[2].isdigit():
                if int(fields[2]) in numbers and self._has_rules(fields[0]):
                    written.add(int(fields[2]))
        return written


def changed_lines(base, suffixes, under_rules):
    """{file: set of its line numbers the change writes under the rules}, for
    the files still there that end in one of SUFFIXES."""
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
    held = {}
    for name, numbers in lines.items():
        if numbers and os.path.isfile(name):
            numbers = under_rules.lines(name, numbers)
            if numbers:
                held[name] = numbers
    return held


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
    # flake8 says 1 for findings, and so does a Python that lacks it: findings
    # come on stdout, the missing module on stderr alone.
    if result.returncode not in (0, 1) or (result.returncode == 1 and not result.stdout.strip()):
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
    rules = rules_commit()
    base = args.base or default_base(rules)
    under_rules = UnderRules(rules)
    found = (cpp_findings(changed_lines(base, CPP, under_rules))
             + python_findings(changed_lines(base, (".py",), under_rules)))
    for finding in found:
        print(finding)
    if found:
        print(f"check-style.py: lines changed since {base[:12]} break the house rules; "
              "clang-format -i --lines=... or the finding's fix mends them", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
