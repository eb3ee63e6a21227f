"""A program run under callgrind, and what its profile counts: the calls
along each arc from caller to callee, and the instructions each function
executes itself."""

import collections
import os

from .processes import run


class Profile:
    """The profile callgrind wrote to PATH (uncompressed names and positions)."""

    def __init__(self, path):
        self.calls = collections.Counter()  # (caller, callee): calls
        self.self_cost = collections.Counter()  # function: instructions of its own
        caller = callee = None
        in_call = False
        with open(path, errors="replace") as profile:
            for line in profile:
                line = line.rstrip("\n")
                if line.startswith("fn="):
                    caller = line[3:]
                elif line.startswith("cfn="):
                    callee = line[4:]
                elif line.startswith("calls="):
                    self.calls[caller, callee] += int(line[6:].split()[0])
                    in_call = True
                elif line[:1].isdigit() or line[:1] in "+-":
                    if in_call:
                        # The cost line of a call arc is inclusive: not the caller's own.
                        in_call = False
                        continue
                    fields = line.split()
                    if len(fields) >= 2:
                        self.self_cost[caller] += int(fields[1])

    def calls_from(self, caller, callee=None):
        """The calls made by every function whose name contains CALLER to every
        function whose name contains CALLEE (to any, when None)."""
        return sum(count for (source, target), count in self.calls.items()
                   if caller in source and (callee is None or callee in target))

    def arcs(self):
        return self.calls.items()

    def instructions(self, function):
        """The instructions executed in every function whose name contains FUNCTION."""
        return sum(count for name, count in self.self_cost.items() if function in name)


def profile(command, folder):
    """Runs COMMAND under callgrind, its profile and what it printed go to
    FOLDER; returns the Profile and the output."""
    out = os.path.join(folder, "cg.out")
    result = run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", "--compress-strings=no",
                  "--compress-pos=no", *command], seconds=540, what="running the driver under callgrind")
    return Profile(out), result.stdout.decode(errors="replace")
