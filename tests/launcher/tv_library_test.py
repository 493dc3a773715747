#!/usr/bin/python3
"""The TV Libraries tab in the real program, under Xvfb, driven only by key
events as a remote sends them (arrows, Return for Select, Escape for Back).

A first start connects to the shared Subsonic peer with typed keys and syncs
its songs. The next start, with the TV mode setting on, opens on the TV home:
Right moves the tab bar to Libraries, Down enters its side menu on Songs,
Down and Return show the albums, Right enters the grid and Return opens the
first album as the TV songs page, its cover panel focused. Right twice
reaches the list and Return plays its first song through the local proxy;
the TV now-playing page opens by itself (the "auto open" setting), and Back
returns to the album and Back again to the Libraries tab. The texts are read
over the accessibility bus.

Usage: tv_library_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test as login  # noqa: E402
from programrun import write_groups  # noqa: E402
from tv_home_test import focused_names, selected_tab  # noqa: E402
from waiting import left_to_end  # noqa: E402
from xsession import (Program, XServer, accessible_texts, artifacts_dir, ended, finish, peer_address,  # noqa: E402
                      announcements, program_environment, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
failures = login.failures
check = login.check


def named(pid, text):
    return any(e[0] == text for e in accessible_texts(pid))


def count_named(pid, text):
    return sum(1 for e in accessible_texts(pid) if e[0] == text)


def shown(pid, text, box):
    """Whether an object named `text` lies inside the window; Qt 6.4 reports
    no position for some, so those count when they exist at all."""
    wx, wy, ww, wh = box
    for name, _, x, y, w, h in accessible_texts(pid):
        if name != text:
            continue
        if w <= 0 or h <= 0 or (wx <= x < wx + ww and wy <= y < wy + wh):
            return True
    return False


def window_box(x, window):
    geometry = window.get_geometry()
    origin = window.translate_coords(x.display.screen().root, 0, 0)
    return (-origin.x, -origin.y, geometry.width, geometry.height)


def playerctl(*args):
    done = subprocess.run(["playerctl", "-p", "tolvane", *args], capture_output=True, text=True, timeout=left_to_end())
    return done.stdout.strip() if done.returncode == 0 else None


def key(x, pid, name, moves=True):
    """A key as the remote sends it. One that moves the focus (along a row,
    into or out of a page) is waited for until the focus has moved."""
    before = focused_names(pid)
    x.keys(name)
    if moves:
        wait_for(lambda: focused_names(pid) != before, step=0.3, what=f"the focus moved by {name} from {before}")


def shown_names(pid):
    return {e[0] for e in accessible_texts(pid) if e[4] > 0 and e[5] > 0}


def drive_the_tab(x, home, shots):
    env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    with ended(Program(PROGRAM, env, home / "tv.out"), home, check, failures, start="TV start") as program:
        window = x.main_window(program.pid)
        if not check(window is not None, "no window in TV mode"):
            return
        box = window_box(x, window)
        x.focus(window)
        if not check(wait_for(lambda: named(program.pid, "Libraries"), step=0.5),
                     "the TV home shows no Libraries tab"):
            print(sorted({e[0] for e in accessible_texts(program.pid)})[:80], file=sys.stderr)
            return
        check(wait_for(lambda: "Tabs" in focused_names(program.pid), step=0.3),
              f"the tab bar has no focus at the start: {focused_names(program.pid)}")
        x.screenshot(window, shots / "01-tv-home.png")
        key(x, program.pid, "Right", moves=False)
        check(wait_for(lambda: selected_tab(program.pid) == "Libraries", step=0.3),
              f"Right selected {selected_tab(program.pid)!r}, not Libraries")
        key(x, program.pid, "Down")
        check(wait_for(lambda: named(program.pid, "Library List") and named(program.pid, "Folders")),
              "Libraries shows no side menu")
        x.screenshot(window, shots / "02-libraries-songs.png")
        key(x, program.pid, "Down")
        # Return shows the albums beside the menu, which keeps the focus.
        before = shown_names(program.pid)
        key(x, program.pid, "Return", moves=False)
        wait_for(lambda: shown_names(program.pid) - before, step=0.5, what="the albums shown")
        key(x, program.pid, "Right")
        x.screenshot(window, shots / "03-libraries-albums.png")
        # The Libraries tab's own song page has the two play buttons too: the
        # album's page brings another pair.
        shuffles = count_named(program.pid, "Shuffle Play")
        # Return opens the album with its cover panel focused.
        key(x, program.pid, "Return")
        if not check(wait_for(lambda: count_named(program.pid, "Shuffle Play") > shuffles),
                     "the first album did not open as the TV songs page"):
            x.screenshot(window, shots / "03-no-album.png")
            return
        x.screenshot(window, shots / "04-album.png")
        # The home keeps a now-playing page as its Playing tab: the one the
        # song opens is a second one.
        playing_pages = count_named(program.pid, "Similar Songs")
        key(x, program.pid, "Right")
        key(x, program.pid, "Right")
        # The songs last two seconds: the state the media controls announced is what happened.
        with announcements() as (_, states):
            since = states.mark()
            key(x, program.pid, "Return", moves=False)
            check(wait_for(lambda: states.seen_state("Playing", since), step=0.2),
                  f"Return on the first row did not play: {states.titles[since:]!r}")
        opened = wait_for(lambda: count_named(program.pid, "Similar Songs") > playing_pages, step=0.5)
        check(opened, "the TV now-playing page did not open")
        x.screenshot(window, shots / "05-now-playing.png")
        key(x, program.pid, "Escape")
        check(wait_for(lambda: count_named(program.pid, "Similar Songs") == playing_pages),
              "Back did not close the TV now-playing page")
        check(wait_for(lambda: count_named(program.pid, "Shuffle Play") > shuffles),
              "Back did not return to the album")
        x.screenshot(window, shots / "06-back-to-album.png")
        key(x, program.pid, "Escape")
        check(wait_for(lambda: count_named(program.pid, "Shuffle Play") == shuffles),
              "Back did not return to the Libraries tab")
        check(named(program.pid, "Library List"), "the Libraries tab is not shown after Back")
        x.screenshot(window, shots / "07-back-to-libraries.png")


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = login.peer_songs()
    x = XServer(1920, 1080)
    shots = artifacts_dir("tv-library")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-tv-library-") as folder:
            home = Path(folder)
            if not login.first_start_synced(x, PROGRAM, home, address, expected, shots) or failures:
                return
            write_groups(home, {"personalization": {"tvMode": True}})
            drive_the_tab(x, home, shots)
    finally:
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
