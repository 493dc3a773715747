#!/usr/bin/python3
"""The control bar and the now-playing panel in the real program, under Xvfb
with real mouse and key events.

A first start connects to the shared Subsonic peer with typed keys and syncs
its songs; the next start restores a queue of three of them. The control bar
at the bottom of the window then shows the first song's title, artist and
album; its play button starts it through the local proxy and the time moves;
pause, next and previous from the bar act on the player (seen over the
desktop media controls and in the bar); a click on the bar's cover opens the
now-playing panel, whose queue button shows the queue sheet on the current
song; Alt+Space opens the panel again after Escape and the close button shut
it. The texts are read over the accessibility bus. A last start in Chinese
with the dark theme takes the same screenshots.

Usage: nowplaying_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test as login  # noqa: E402
from programrun import write_groups  # noqa: E402
from xsession import (Program, XServer, artifacts_dir, click, log_text,  # noqa: E402
                      program_environment, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
failures = login.failures
check = login.check


def accessible_texts(pid):
    """Every named object of the program's window: (name, role, x, y, w, h) in
    screen coordinates, read fresh over the accessibility bus."""
    import pyatspi
    found = []
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                name = node.name
                role = node.getRoleName()
                try:
                    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    extents = (box.x, box.y, box.width, box.height)
                except Exception:
                    extents = (0, 0, 0, 0)
                if name:
                    found.append((name, role) + extents)
                for i in range(node.childCount):
                    child = node.getChildAtIndex(i)
                    if child is not None:
                        stack.append(child)
            except Exception:
                continue
    return found


def shown(pid, text, window_box, exact=True):
    """The first object named `text` that lies inside the window, or None."""
    wx, wy, ww, wh = window_box
    for entry in accessible_texts(pid):
        name, _, x, y, w, h = entry
        if (name == text if exact else text in name) and w > 0 and h > 0 \
                and wx <= x < wx + ww and wy <= y < wy + wh:
            return entry
    return None


def window_box(x, window):
    geometry = window.get_geometry()
    origin = window.translate_coords(x.display.screen().root, 0, 0)
    return (-origin.x, -origin.y, geometry.width, geometry.height)


def click_at(x, window, sx, sy):
    """A click at a point in screen coordinates."""
    origin = window.translate_coords(x.display.screen().root, 0, 0)
    click(x, window, sx + origin.x, sy + origin.y)


def hover(x, sx, sy):
    x.xdotool("mousemove", "--sync", str(sx), str(sy))
    time.sleep(0.3)


def songs_of_the_server(home, count):
    """Row ids, titles and artists of `count` library songs with titles of their own."""
    library = next(home.glob(".local/share/**/tolvane.db"))
    with sqlite3.connect(f"file:{PEER / 'supysonic.db'}?mode=ro", uri=True) as peer:
        unique = [t for (t,) in peer.execute(
            "SELECT title FROM track GROUP BY title HAVING COUNT(*) = 1 ORDER BY title")]
    chosen = []
    with sqlite3.connect(f"file:{library}?mode=ro", uri=True) as db:
        for title in unique:
            row = db.execute("SELECT _id, artist FROM song WHERE title = ?", (title,)).fetchone()
            if row:
                chosen.append((row[0], title, row[1] or ""))
            if len(chosen) == count:
                break
    return chosen


def playerctl(*args):
    done = subprocess.run(["playerctl", "-p", "tolvane", *args], capture_output=True, text=True, timeout=10)
    return done.stdout.strip() if done.returncode == 0 else None


def time_text(pid, box):
    entry = shown(pid, " / ", box, exact=False)
    return entry[0] if entry else None


def seconds_of(text):
    minutes, seconds = text.split(" / ")[0].split(":")
    return int(minutes) * 60 + int(seconds)


def drive_the_bar(x, home, songs, shots):
    env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    program = Program(PROGRAM, env, home / "bar.out")
    try:
        window = x.main_window(program.pid)
        if not check(window is not None, "no window on the second start"):
            return
        box = window_box(x, window)
        wx, wy, ww, wh = box
        first_title = songs[0][1]
        bar_title = wait_for(lambda: shown(program.pid, first_title, box), 40, step=0.5)
        if not check(bar_title is not None, f"the control bar does not show {first_title!r}"):
            print(sorted({e[0] for e in accessible_texts(program.pid)})[:80], file=sys.stderr)
            return
        check(bar_title[3] > wy + wh - 70, f"the title {bar_title} is not in the bar at the bottom of the window")
        time.sleep(1.0)
        x.screenshot(window, shots / "01-bar-restored.png")

        # Over the title area the bar shows the title links and the play buttons.
        bar_y = wy + wh - 32
        hover(x, bar_title[2] + 10, bar_y)
        artist = songs[0][2]
        if artist:
            check(wait_for(lambda: shown(program.pid, artist, box), 10) is not None,
                  f"the bar does not show the artist {artist!r}")
        play = wait_for(lambda: shown(program.pid, "Play", box), 10)
        if not check(play is not None, "no play button under the pointer"):
            return
        x.screenshot(window, shots / "02-bar-hovered.png")
        click_at(x, window, play[2] + play[4] // 2, play[3] + play[5] // 2)
        check(wait_for(lambda: playerctl("status") == "Playing", 30) is not None,
              f"the play button did not start playback: {playerctl('status')!r}")
        first = wait_for(lambda: (t := time_text(program.pid, box)) and seconds_of(t) >= 1 and t, 30, step=0.5)
        later = wait_for(lambda: (t := time_text(program.pid, box)) and first and seconds_of(t) > seconds_of(first)
                         and t, 10, step=0.5)
        check(first and later, f"the time does not move: {first!r}, then {later!r}")
        x.screenshot(window, shots / "03-bar-playing.png")

        pause = wait_for(lambda: shown(program.pid, "Pause", box), 10)
        if check(pause is not None, "no pause button while playing"):
            click_at(x, window, pause[2] + pause[4] // 2, pause[3] + pause[5] // 2)
            check(wait_for(lambda: playerctl("status") == "Paused", 15) is not None,
                  f"pause from the bar left the player {playerctl('status')!r}")
            stopped = time_text(program.pid, box)
            time.sleep(2.0)
            check(time_text(program.pid, box) == stopped, "the time still moves after pause")

        nxt = shown(program.pid, "Next", box)
        if check(nxt is not None, "no next button in the bar"):
            click_at(x, window, nxt[2] + nxt[4] // 2, nxt[3] + nxt[5] // 2)
            second = songs[1][1]
            check(wait_for(lambda: playerctl("metadata", "title") == second, 20) is not None,
                  f"next from the bar plays {playerctl('metadata', 'title')!r}, not {second!r}")
            check(wait_for(lambda: shown(program.pid, second, box), 10) is not None,
                  f"the bar does not show the next song {second!r}")
            check(wait_for(lambda: playerctl("status") == "Playing", 15) is not None,
                  "next from the bar did not resume playback")
            prev = wait_for(lambda: shown(program.pid, "Previous", box), 10)
            if check(prev is not None, "no previous button in the bar"):
                click_at(x, window, prev[2] + prev[4] // 2, prev[3] + prev[5] // 2)
                check(wait_for(lambda: playerctl("metadata", "title") == first_title, 20) is not None,
                      f"previous from the bar plays {playerctl('metadata', 'title')!r}")

        open_panel_and_queue(x, program, window, box, shots)
    finally:
        code = program.terminate()
        check(code == 0, f"SIGTERM ended the bar's start with {code}")
        if failures:
            print("--- bar start output\n" + program.tail(), file=sys.stderr)
            print("--- log\n" + log_text(home)[-5000:], file=sys.stderr)


def panel_is_up(pid, box):
    entry = shown(pid, "Close", box)
    return entry if entry and entry[3] < box[1] + 80 else None


def open_panel_and_queue(x, program, window, box, shots):
    wx, wy, ww, wh = box
    # The cover sits 8 px in from the left of the bar.
    hover(x, wx + 30, wy + wh - 32)
    cover = shown(program.pid, "Open Now Playing", box)
    target = (cover[2] + cover[4] // 2, cover[3] + cover[5] // 2) if cover else (wx + 30, wy + wh - 32)
    click_at(x, window, *target)
    up = wait_for(lambda: panel_is_up(program.pid, box), 10, step=0.3)
    if not check(up is not None, "a click on the bar's cover did not open the now-playing panel"):
        return
    time.sleep(1.5)
    x.screenshot(window, shots / "04-panel.png")

    queue = [e for e in accessible_texts(program.pid) if e[0] in ("Play Queue", "播放列表") and e[3] > wy + wh - 70]
    if check(queue, "no queue button in the panel's bar"):
        q = queue[0]
        click_at(x, window, q[2] + q[4] // 2, q[3] + q[5] // 2)
        sheet = wait_for(lambda: shown(program.pid, "(3)", box), 10, step=0.3)
        check(sheet is not None, "the queue sheet does not show the queue's three songs")
        time.sleep(0.8)
        x.screenshot(window, shots / "05-queue-sheet.png")
        x.keys("Escape")
        time.sleep(0.8)

    close = panel_is_up(program.pid, box)
    if check(close is not None, "the panel's close button is gone"):
        click_at(x, window, close[2] + close[4] // 2, close[3] + close[5] // 2)
        check(wait_for(lambda: panel_is_up(program.pid, box) is None, 10, step=0.3),
              "the close button did not close the panel")
    x.focus(window)
    x.keys("alt+space")
    check(wait_for(lambda: panel_is_up(program.pid, box), 10, step=0.3) is not None,
          "Alt+Space did not open the now-playing panel")


def screenshots_in_chinese_dark(x, home, shots):
    write_groups(home, {"theme_settings": {"themeType": 2}})
    env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                                             "LANG": "zh_CN.UTF-8", "LANGUAGE": "zh_CN"})
    program = Program(PROGRAM, env, home / "zh.out")
    try:
        window = x.main_window(program.pid)
        if not check(window is not None, "no window in Chinese"):
            return
        box = window_box(x, window)
        wx, wy, ww, wh = box
        wait_for(lambda: shown(program.pid, "播放列表", box), 40, step=0.5)
        time.sleep(2.0)
        x.screenshot(window, shots / "11-bar-zh-dark.png")
        hover(x, wx + 200, wy + wh - 32)
        x.screenshot(window, shots / "12-bar-hovered-zh-dark.png")
        hover(x, wx + 30, wy + wh - 32)
        click_at(x, window, wx + 30, wy + wh - 32)
        time.sleep(1.5)
        x.screenshot(window, shots / "13-panel-zh-dark.png")
    finally:
        program.terminate()


def main():
    port_file = PEER / "port"
    if not check(port_file.exists(), f"no Subsonic peer: {port_file} is missing"):
        return
    address = f"http://127.0.0.1:{port_file.read_text().strip()}"
    expected = login.peer_songs()
    x = XServer()
    shots = artifacts_dir("nowplaying")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-nowplaying-") as folder:
            home = Path(folder)
            program = Program(PROGRAM, program_environment(home, x.name), home / "login.out")
            try:
                window, button = login.log_in(x, program, home, address, shots / "login")
                if not check(button is not None, "the login did not end on the success view"):
                    return
                click(x, window, *button)
                count = wait_for(lambda: login.song_count(home) >= expected and login.song_count(home), 90, step=0.5)
                check(count == expected, f"the library file holds {login.song_count(home)} songs, not {expected}")
            finally:
                program.terminate()
            if failures:
                return
            songs = songs_of_the_server(home, 3)
            if not check(len(songs) == 3, f"only {len(songs)} songs with titles of their own"):
                return
            write_groups(home, {"last_playlist": {
                "id": "nowplaying-test", "effectiveIndices": [0, 1, 2], "currentIndex": 0, "position": 0,
                "playMode": 0, "pageInfo": None, "songIds": [s[0] for s in songs]}})
            drive_the_bar(x, home, songs, shots)
            screenshots_in_chinese_dark(x, home, shots)
    finally:
        x.stop()


if __name__ == "__main__":
    main()
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)
