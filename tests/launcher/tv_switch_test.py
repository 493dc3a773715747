#!/usr/bin/python3
"""TV mode switched on, off and on again on the connect page of a first
start, with the confirm key held down as a person holds it, under Xvfb.

After every switch the connect page alone is on screen: its list of kinds has
the focus on a row that is drawn inside the window, and Down and Up move it.
The home of the mode now on lies under the page and takes no key. What is
focused is read over the accessibility bus.

Usage: tv_switch_test.py <program>
Run inside a private session bus with an unlocked keyring.
"""
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from programrun import read_group  # noqa: E402
from xsession import (Program, XServer, accessible_nodes, artifacts_dir, finish, log_text,  # noqa: E402
                      program_environment, wait_for)

PROGRAM = Path(sys.argv[1])
KINDS = ["Subsonic", "Navidrome", "Jellyfin", "Emby", "Audio Station", "Plex"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def focused(pid):
    """(name, x, y, w, h) of each focused object of the program's window."""
    import pyatspi
    found = []
    for node in accessible_nodes(pid):
        try:
            if node and node.name and node.getState().contains(pyatspi.STATE_FOCUSED):
                box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                found.append((node.name, box.x, box.y, box.width, box.height))
        except Exception:
            continue
    return found


def focused_kind(pid):
    names = [f[0] for f in focused(pid) if f[0] in KINDS]
    return names[0] if len(names) == 1 else None


def long_press(x, pid):
    # The server's own key repeat starts only after 30 s (see XServer below),
    # so the hold is one press and one release. The program times the hold
    # from when it handles the press: the hold counts from the program's
    # answer over the accessibility bus, which it gives once it has caught up
    # with its events, and lasts half as long again as a long press.
    x.xdotool("keydown", "Return")
    focused(pid)
    time.sleep(1.5)
    x.xdotool("keyup", "Return")


def switch_and_check(x, program, home, window, tv, step, shots):
    long_press(x, program.pid)
    settled = wait_for(lambda: (read_group(home, "personalization") or {}).get("tvMode") is tv, step=0.2)
    check(settled, f"{step}: tvMode is not {tv} after the long press")
    # The focus lands once the new form is drawn.
    kind = wait_for(lambda: focused_kind(program.pid), step=0.2)
    x.screenshot(window, shots / f"{step}.png")
    if not check(kind is not None, f"{step}: no row of the kinds has the focus: {focused(program.pid)}"):
        return
    geometry = window.get_geometry()
    origin = window.translate_coords(x.display.screen().root, 0, 0)
    for name, fx, fy, fw, fh in focused(program.pid):
        if name == kind:
            inside = (-origin.x <= fx and fx + fw <= -origin.x + geometry.width
                      and -origin.y <= fy and fy + fh <= -origin.y + geometry.height)
            check(inside and fw > 0 and fh > 0, f"{step}: the focused row {kind} is not drawn in the window")
    # The keys reach the list: Down moves to the next kind, Up back.
    x.keys("Down")
    after = KINDS[min(KINDS.index(kind) + 1, len(KINDS) - 1)]
    check(wait_for(lambda: focused_kind(program.pid) == after, step=0.2),
          f"{step}: Down did not reach the list: {focused(program.pid)}")
    x.keys("Up")
    check(wait_for(lambda: focused_kind(program.pid) == kind, step=0.2),
          f"{step}: Up did not reach the list: {focused(program.pid)}")
    # Nothing of the TV home under the page has the focus.
    check("Tabs" not in [f[0] for f in focused(program.pid)], f"{step}: the hidden tab bar has the focus")


def main():
    x = XServer(1280, 800, extra=("-ardelay", "30000"))
    shots = artifacts_dir("tv_switch")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-tvswitch-") as folder:
            home = Path(folder)
            env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
            program = Program(PROGRAM, env, home / "tv-switch.out")
            try:
                window = x.main_window(program.pid)
                if not check(window is not None, "no window on screen"):
                    return
                wait_for(lambda: "应用初始化完毕" in log_text(home))
                x.focus(window)
                check(wait_for(lambda: focused_kind(program.pid) == "Subsonic", step=0.3),
                      f"the connect page's list has no focus at the start: {focused(program.pid)}")
                for tv, step in ((True, "01-on"), (False, "02-off"), (True, "03-on-again")):
                    switch_and_check(x, program, home, window, tv, step, shots)
            finally:
                program.terminate()
                if failures:
                    print("--- program\n" + program.tail(), file=sys.stderr)
    finally:
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
