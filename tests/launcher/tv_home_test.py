#!/usr/bin/python3
"""The TV home in the real program, under Xvfb, driven by key events only.

A first start connects to the shared Subsonic peer with typed keys and syncs
its songs. The next start is in TV mode with a queue of three of them: the TV
home opens on Discover with the tab bar focused; Down enters the shortcut
cards, Right walks them; Up goes back to the bar, Right and Left switch tabs;
Left reaches the Playing tab, whose now-playing page shows the queue's song;
Back gives the focus back to the tab bar; Back there opens the exit dialog,
Back closes it, Back opens it again; Up moves to Exit and Return ends the
program, with code 0. A third start finds the queue where it was. What is
focused and shown is read over the accessibility bus.

Usage: tv_home_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test as login  # noqa: E402
import nowplaying_test as nowplaying  # noqa: E402
from programrun import read_group, write_groups  # noqa: E402
from xsession import (Program, XServer, accessible_nodes, accessible_texts, artifacts_dir, finish,  # noqa: E402
                      left, log_text, peer_address, program_environment, still_window, wait_for)

PROGRAM = Path(sys.argv[1])
failures = login.failures
check = login.check


def focused_names(pid):
    """The names of the focused objects of the program's window."""
    import pyatspi
    names = []
    for node in accessible_nodes(pid):
        try:
            if node and node.name and node.getState().contains(pyatspi.STATE_FOCUSED):
                names.append(node.name)
        except Exception:
            continue
    return names


def wait_focus(pid, name):
    return wait_for(lambda: name in focused_names(pid), step=0.3)


def named(pid, text):
    return any(e[0] == text for e in accessible_texts(pid))


def selected_tab(pid):
    import pyatspi
    for node in accessible_nodes(pid):
        try:
            if node and node.getRoleName() == "page tab" and node.getState().contains(pyatspi.STATE_SELECTED):
                return node.name
        except Exception:
            continue
    return None


def press(x, *keys):
    """Keys to the focused window; each step then waits for the focus or the
    page the keys lead to."""
    x.keys(*keys)


def full_screen(x, window):
    """The window over the whole 1920x1080 screen, as on a TV."""
    window.configure(x=0, y=0, width=1920, height=1080)
    x.display.sync()
    wait_for(lambda: x.size(window) == (1920, 1080), what="the window at 1920x1080")
    still_window(x, window)


def tv_start(x, home, name):
    env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    return Program(PROGRAM, env, home / f"{name}.out")


def walk_and_exit(x, home, songs, shots):
    program = tv_start(x, home, "tv")
    try:
        window = x.main_window(program.pid)
        if not check(window is not None, "no window in TV mode"):
            return
        full_screen(x, window)
        x.focus(window)
        if not check(wait_for(lambda: named(program.pid, "Discover"), step=0.5), "no Discover tab"):
            print(sorted({e[0] for e in accessible_texts(program.pid)})[:80], file=sys.stderr)
            return
        check(wait_focus(program.pid, "Tabs"), f"the tab bar has no focus at the start: {focused_names(program.pid)}")
        check(selected_tab(program.pid) == "Discover", f"the selected tab is {selected_tab(program.pid)!r}")
        x.screenshot(window, shots / "01-tv-home.png")

        # Into Discover and along its shortcut cards.
        press(x, "Down")
        check(wait_focus(program.pid, "Daily Recommended"), f"Down did not enter the cards: {focused_names(program.pid)}")
        press(x, "Right")
        check(wait_focus(program.pid, "Favorite Songs"), f"Right did not move along: {focused_names(program.pid)}")
        x.screenshot(window, shots / "02-tv-discover.png")
        press(x, "Up")
        check(wait_focus(program.pid, "Tabs"), f"Up did not reach the tab bar: {focused_names(program.pid)}")

        # Switching tabs on the bar.
        press(x, "Right")
        check(wait_for(lambda: selected_tab(program.pid) == "Libraries", step=0.3), "Right did not select Libraries")
        press(x, "Left")
        press(x, "Left")
        check(wait_for(lambda: selected_tab(program.pid) == "Playing", step=0.3),
              f"Left twice did not select Playing: {selected_tab(program.pid)!r}")
        press(x, "Down")
        title = songs[0][1]
        check(wait_for(lambda: named(program.pid, title), step=0.5), f"the Playing tab does not show {title!r}")
        check(wait_for(lambda: "Tabs" not in focused_names(program.pid), step=0.3),
              "Down did not move the focus into the Playing tab")
        x.screenshot(window, shots / "03-tv-playing.png")

        # Back: the tab bar; Back again: the exit dialog; Back closes it.
        question = "Do you want to stop playing and exit the application?"
        press(x, "Escape")
        check(wait_focus(program.pid, "Tabs"), f"Back did not give the tab bar the focus: {focused_names(program.pid)}")
        press(x, "Escape")
        check(wait_for(lambda: named(program.pid, question), step=0.3), "Back at the tab bar shows no exit dialog")
        # The dialog takes the keys once it has the focus.
        wait_focus(program.pid, "Background Playback")
        x.screenshot(window, shots / "04-tv-exit-dialog.png")
        press(x, "Escape")
        check(wait_for(lambda: not named(program.pid, question), step=0.3), "Back did not close the exit dialog")
        check(wait_focus(program.pid, "Tabs"), f"the tab bar lost the focus to the dialog: {focused_names(program.pid)}")
        press(x, "Escape")
        check(wait_for(lambda: named(program.pid, question), step=0.3), "the exit dialog does not open again")
        check(wait_focus(program.pid, "Background Playback"), f"the dialog's focus: {focused_names(program.pid)}")
        press(x, "Up")
        check(wait_focus(program.pid, "Exit"), f"Up did not reach Exit: {focused_names(program.pid)}")
        press(x, "Return")
        code = program.wait(left())
        check(code == 0, f"the program did not end with 0 after Exit: {code}")
        check("用户选择退出应用" in log_text(home), "the exit is not in the log")
    finally:
        program.terminate()
        if failures:
            print("--- program\n" + program.tail(), file=sys.stderr)


def restores_the_queue(x, home, songs, shots):
    saved = read_group(home, "last_playlist") or {}
    check(saved.get("songIds") == [s[0] for s in songs], f"the exit left the queue {saved.get('songIds')}")
    program = tv_start(x, home, "tv-again")
    try:
        window = x.main_window(program.pid)
        if not check(window is not None, "no window on the third start"):
            return
        full_screen(x, window)
        x.focus(window)
        check(wait_for(lambda: named(program.pid, "Discover"), step=0.5), "no TV home on the third start")
        check(wait_focus(program.pid, "Tabs"), "the tab bar has no focus on the third start")
        press(x, "Left")
        title = songs[0][1]
        check(wait_for(lambda: named(program.pid, title), step=0.5), f"the restored queue does not show {title!r}")
        x.screenshot(window, shots / "05-tv-restored.png")
    finally:
        program.terminate()


def main():
    address = peer_address(nowplaying.PEER, check)
    if not address:
        return
    expected = login.peer_songs()
    x = XServer(1920, 1080)
    shots = artifacts_dir("tv_home")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-tvhome-") as folder:
            home = Path(folder)
            if not login.first_start_synced(x, PROGRAM, home, address, expected, shots) or failures:
                return
            songs = nowplaying.songs_of_the_server(home, 3)
            if not check(len(songs) >= 3, f"only {len(songs)} songs with titles of their own"):
                return
            personalization = read_group(home, "personalization") or {}
            personalization["tvMode"] = True
            write_groups(home, {"personalization": personalization, "last_playlist": {
                "id": "tv-home-test", "effectiveIndices": list(range(len(songs))), "currentIndex": 0, "position": 0,
                "playMode": 0, "pageInfo": None, "songIds": [s[0] for s in songs]}})
            walk_and_exit(x, home, songs, shots)
            if not failures:
                restores_the_queue(x, home, songs, shots)
            if failures:
                print("--- log\n" + log_text(home)[-6000:], file=sys.stderr)
    finally:
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
