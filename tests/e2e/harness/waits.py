"""Waiting for something to happen: every wait polls its condition until a
deadline and, when the deadline passes, fails naming what it waited for."""

import time

# How long the tests wait unless a step says otherwise: generous, since a
# loaded machine is slow, and only ever spent when something is wrong.
DEFAULT_SECONDS = 20
POLL_SECONDS = 0.05


class Failure(AssertionError):
    """A wait ran out, or a step could not be done; the message says which.
    (A check is a plain assert.)"""


def wait_for(what, probe, seconds=DEFAULT_SECONDS, detail=None, interval=POLL_SECONDS):
    """Polls PROBE every INTERVAL seconds until it returns something true, and
    returns that. Fails after SECONDS naming WHAT it waited for, and what
    DETAIL() says of the state then, when given."""
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            message = f"waited {seconds:g} s for {what}, in vain"
            if detail is not None:
                message += f"; {detail()}"
            raise Failure(message)
        time.sleep(interval)


def within(probe, seconds):
    """Whether PROBE turns true within SECONDS: a look, which fails nothing."""
    deadline = time.monotonic() + seconds
    while not probe():
        if time.monotonic() >= deadline:
            return False
        time.sleep(POLL_SECONDS)
    return True


def stays(what, probe, seconds, detail=None):
    """PROBE stays true for SECONDS: for what can only be seen not to happen,
    such as a second box. Fails at the first moment it is false, naming WHAT,
    and what DETAIL() says of the state then, when given."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not probe():
            message = f"{what} did not hold for {seconds:g} s"
            if detail is not None:
                message += f"; {detail()}"
            raise Failure(message)
        time.sleep(POLL_SECONDS)
