"""How long a program test may wait, and the waits on the state it checks.

A run has one deadline: the seconds ctest gives the test (TOLVANE_TEST_SECONDS,
which tests.cmake sets from the test's TIMEOUT; run by hand, a generous
default) less a share kept for ending the program and printing what failed.
Every wait polls the state it is for until that state comes or the deadline
passes, so a busy machine makes a test slower, never wrong; nothing waits a
fixed time. A wait that ends without its state says on stderr where it
waited, for what, what it last saw and what the program showed then."""
import inspect
import os
import sys
import time
from pathlib import Path

_STARTED = time.monotonic()
DEFAULT_SECONDS = 900.0


def _seconds():
    try:
        seconds = float(os.environ.get("TOLVANE_TEST_SECONDS", ""))
        return seconds if seconds > 0 else DEFAULT_SECONDS
    except ValueError:
        return DEFAULT_SECONDS


SECONDS = _seconds()
# Ending a program (SIGTERM, then its exit), the Xvfb and the peer front, and
# printing the program's output and log all happen after the last wait.
WIND_DOWN = min(60.0, max(20.0, SECONDS * 0.15))
DEADLINE = _STARTED + SECONDS - WIND_DOWN
END = _STARTED + SECONDS - 5.0

_describers = []


def left(least=1.0):
    """Seconds until the run's deadline, at least `least`: the bound of one
    call that itself blocks (a subprocess, a request, a process's exit)."""
    return max(least, DEADLINE - time.monotonic())


def left_to_end(least=1.0):
    """Seconds until just before ctest ends the run: the bound of the steps
    that wind a run down after its last wait."""
    return max(least, END - time.monotonic())


def describe_with(describer):
    """Adds a function that tells what the program shows now (a string, or
    None), printed when a wait fails; answers the function that removes it."""
    _describers.append(describer)

    def remove():
        if describer in _describers:
            _describers.remove(describer)
    return remove


def _caller():
    """Where the test called the wait: 'file:line: source line'."""
    here = Path(__file__).resolve()
    for frame in inspect.stack()[2:]:
        if Path(frame.filename).resolve() != here and frame.function not in ("wait_for", "settled"):
            source = frame.code_context[0].strip() if frame.code_context else ""
            return f"{Path(frame.filename).name}:{frame.lineno} ({frame.function}): {source}"
    return "?"


def report(what, last, started):
    """Prints a wait that ended without its state."""
    lines = [f"waited {time.monotonic() - started:.1f} s (the run's deadline) at {_caller()}"]
    if what:
        lines.append(f"  for: {what}")
    lines.append(f"  last saw: {last!r}"[:2000])
    for describer in list(_describers):
        try:
            text = describer()
        except Exception as error:  # a program that went while we looked
            text = f"(could not look: {error})"
        if text:
            lines.append("  " + text[:4000])
    print("\n".join(lines), file=sys.stderr, flush=True)


def wait_for(condition, step=0.1, what=None):
    """The first true value of `condition`, polled every `step` seconds until
    the run's deadline; its last value, reported, when none came."""
    started = time.monotonic()
    value = condition()
    while not value and time.monotonic() < DEADLINE:
        time.sleep(step)
        value = condition()
    if not value:
        report(what, value, started)
    return value


def settled(read, step=0.3, what=None):
    """A value once two readings `step` apart agree and it is not empty, e.g.
    a control's box once its page has stopped moving; the last reading,
    reported, when it never settled."""
    started = time.monotonic()
    last = read()
    while time.monotonic() < DEADLINE:
        time.sleep(step)
        now = read()
        if now and now == last:
            return now
        last = now
    report(what or "two equal readings in a row", last, started)
    return None


def holds(condition, seconds, step=0.2):
    """Whether `condition` stays true for `seconds` from now: a check that
    something does not change (a paused clock, a page that is not left), the
    one kind of wait that watches for a span of time, and it watches the
    state throughout that span."""
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if not condition():
            return False
        time.sleep(step)
    return bool(condition())
