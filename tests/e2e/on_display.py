#!/usr/bin/python3
"""on_display.py x11|wayland COMMAND...: runs COMMAND on a private display
and exits with its status: an X server (Xvfb) with a window manager
(openbox), or a Wayland compositor (sway, headless) with a keyboard on its
seat. COMMAND gets the display's environment (DISPLAY; or WAYLAND_DISPLAY,
SWAYSOCK and a private XDG_RUNTIME_DIR, DISPLAY unset) and, in
WORDBENCH_DISPLAY_PIDS, the ids of the server and of the process beside it.
Whatever happens, also when the display goes away before COMMAND ends or
when this runner is told to stop (TERM), everything started here is ended
and every folder made here removed, a home and a temporary folder of its
own too (harness/private.py).

The system's Python, which the end-to-end tests' harness is written for.
"""

import signal
import sys

from harness.private import private_home
from harness.processes import Processes
from harness.waits import Failure
from harness.wayland import WaylandDisplay
from harness.x11 import X11Display


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("x11", "wayland"):
        sys.exit(__doc__)
    # A test runner that gives up sends TERM: the cleanup still runs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    with private_home(), Processes() as processes:
        try:
            display = (X11Display if sys.argv[1] == "x11" else WaylandDisplay)(processes)
        except Failure as failure:
            sys.exit(f"FAIL: {failure}")
        pids = f"{display.server.pid} {display.helper.pid}"
        command = processes.start(sys.argv[2:], env=dict(display.env, WORDBENCH_DISPLAY_PIDS=pids))
        status = command.wait()
    sys.exit(status if status >= 0 else 128 - status)


if __name__ == "__main__":
    main()
