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
song; Alt+Space opens the panel again after the bar's cover shut it, and
Escape lowers it. The texts are read over the accessibility bus. A last start in Chinese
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
from waiting import left_to_end  # noqa: E402
from xsession import (PlayedTitles, Program, XServer, accessible_nodes, accessible_texts, artifacts_dir,  # noqa: E402
                      click, ended, finish, peer_address, program_environment, still_window, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
failures = login.failures
check = login.check


def shown(pid, text, window_box, exact=True):
    """The first object named `text` that lies inside the window, or None."""
    wx, wy, ww, wh = window_box
    for entry in accessible_texts(pid):
        name, _, x, y, w, h = entry
        if (name == text if exact else text in name) and w > 0 and h > 0 \
                and wx <= x < wx + ww and wy <= y < wy + wh:
            return entry
    return None


def now_playing_title(pid):
    """The title the bar's pager marks as the current song."""
    for node in accessible_nodes(pid):
        try:
            if node and node.description in ("Now playing", "正在播放") and node.name:
                return node.name
        except Exception:
            continue
    return None


def named(pid, text, exact=True):
    """Whether an object of that name exists; Qt 6.4 reports no position for
    many of them (labels inside rows, buttons)."""
    return any((e[0] == text if exact else text in e[0]) for e in accessible_texts(pid))


def bar_point(box, from_right):
    """A point on the bar's middle line, `from_right` px from the window's
    right edge (the bar's layout fixes where its buttons are)."""
    wx, wy, ww, wh = box
    return wx + ww - from_right, wy + wh - 32


# Where the desktop bar's buttons sit while the pointer is over its title.
PREVIOUS, PLAY, NEXT = 322, 269, 216


def panel_is_up(x, window):
    """The panel's dark layer covers the middle of the window."""
    from xsession import window_pixels
    width, height, raw = window_pixels(x, window)
    at = ((height // 2) * width + width // 2) * 3
    return sum(raw[at:at + 3]) < 3 * 70


def window_box(x, window):
    geometry = window.get_geometry()
    origin = window.translate_coords(x.display.screen().root, 0, 0)
    return (-origin.x, -origin.y, geometry.width, geometry.height)


def click_at(x, window, sx, sy):
    """A click at a point in screen coordinates."""
    origin = window.translate_coords(x.display.screen().root, 0, 0)
    click(x, window, sx + origin.x, sy + origin.y)


def hover(x, sx, sy):
    """The pointer moved there; what the hover shows is waited for by the caller."""
    x.xdotool("mousemove", "--sync", str(sx), str(sy))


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
    done = subprocess.run(["playerctl", "-p", "tolvane", *args], capture_output=True, text=True, timeout=left_to_end())
    return done.stdout.strip() if done.returncode == 0 else None


def time_text(pid, box):
    entry = shown(pid, " / ", box, exact=False)
    return entry[0] if entry else None


def steady_time(pid, box, within=30):
    """The bar's time once two readings a second apart agree, or None."""
    def steady():
        first = time_text(pid, box)
        time.sleep(1.0)
        return first if first and time_text(pid, box) == first else None
    return wait_for(steady, step=0)


def seconds_of(text):
    minutes, seconds = text.split(" / ")[0].split(":")
    return int(minutes) * 60 + int(seconds)


def drive_the_bar(x, home, songs, shots):
    env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    with ended(Program(PROGRAM, env, home / "bar.out"), home, check, failures, start="bar's start") as program:
        window = x.main_window(program.pid)
        if not check(window is not None, "no window on the second start"):
            return
        box = window_box(x, window)
        wx, wy, ww, wh = box
        first_title = songs[0][1]
        check(wait_for(lambda: now_playing_title(program.pid) == first_title, step=0.5),
              f"the bar's title is {now_playing_title(program.pid)!r}, not {first_title!r}")
        bar_title = wait_for(lambda: shown(program.pid, first_title, box), step=0.5)
        if not check(bar_title is not None, f"the control bar does not show {first_title!r}"):
            print(sorted({e[0] for e in accessible_texts(program.pid)})[:80], file=sys.stderr)
            return
        check(bar_title[3] > wy + wh - 70, f"the title {bar_title} is not in the bar at the bottom of the window")
        x.screenshot(window, shots / "01-bar-restored.png")
        frosted_over_songs(x, program, window, box, "Songs", shots / "01-bar-over-songs.png")

        # Over the title area the bar shows the title links and the play buttons.
        bar_y = wy + wh - 32
        hover(x, bar_title[2] + 10, bar_y)
        artist = songs[0][2].strip("/")
        if artist:
            check(wait_for(lambda: named(program.pid, artist)),
                  f"the bar does not show the artist {artist!r}")
        check(wait_for(lambda: named(program.pid, "Play")), "no play button under the pointer")
        x.screenshot(window, shots / "02-bar-hovered.png")
        click_at(x, window, *bar_point(box, PLAY))
        check(wait_for(lambda: playerctl("status") == "Playing"),
              f"the play button did not start playback: {playerctl('status')!r}")
        # The peer's songs last a few seconds: any two shown seconds in a row will do.
        # A busy accessibility bus may not answer the first reading: wait for one.
        first = wait_for(lambda: time_text(program.pid, box), step=0.2)
        later = wait_for(lambda: (t := time_text(program.pid, box)) and t != first and t, step=0.2)
        check(first and later, f"the time does not move: {first!r}, then {later!r}")
        x.screenshot(window, shots / "03-bar-playing.png")

        if check(wait_for(lambda: named(program.pid, "Pause")), "no pause button while playing"):
            click_at(x, window, *bar_point(box, PLAY))
            check(wait_for(lambda: playerctl("status") == "Paused"),
                  f"pause from the bar left the player {playerctl('status')!r}")
            # The last report before the pause may reach the bar after it, and
            # a song that ended as the pause came gives way to the next, paused:
            # the time first settles, then stays.
            stopped = steady_time(program.pid, box)
            # The span the time must stand still for: what this check watches.
            time.sleep(2.0)
            # A read over the accessibility bus may miss the text once.
            after = wait_for(lambda: time_text(program.pid, box), step=0.2)
            # A song paused in its last moment may still give way to the next,
            # which then stands paused at its start: that is no moving time.
            held = after == stopped or (after and seconds_of(after) == 0 and playerctl("status") == "Paused")
            if not held and stopped and after and seconds_of(after) == seconds_of(stopped) + 1:
                # The engine's last report of the pause can come later still and
                # cross a second boundary once: from then on the time must hold.
                time.sleep(2.0)
                held = wait_for(lambda: time_text(program.pid, box), step=0.2) == after
            check(stopped and held, f"the time still moves after pause: {stopped!r}, then {after!r}")

        # The peer's songs last two seconds and the queue plays round, so
        # playback may have moved on by itself: next and previous go from
        # where it stands while paused, and the songs they start are seen as
        # the media controls announce them, however soon the next takes over.
        titles = [song[1] for song in songs]
        played = PlayedTitles()
        try:
            if check(named(program.pid, "Next"), "no next button in the bar"):
                standing = playerctl("metadata", "title")
                at = titles.index(standing) if standing in titles else 0
                second = titles[(at + 1) % len(titles)]
                since = played.mark()
                click_at(x, window, *bar_point(box, NEXT))
                check(wait_for(lambda: played.seen(second, since)),
                      f"next from {standing!r} in the bar played {played.titles[since:]!r}, not {second!r}")
                # Away from the title area the bar shows its title pager again,
                # on what plays.
                hover(x, box[0] + box[2] // 2, box[1] + box[3] // 2)
                if not check(wait_for(lambda: (t := now_playing_title(program.pid)) in titles
                                      and t == playerctl("metadata", "title")),
                             f"the bar shows {now_playing_title(program.pid)!r}, not what plays "
                             f"({playerctl('metadata', 'title')!r})"):
                    x.screenshot(window, shots / "03-bar-next-missing.png")
                    print([e for e in accessible_texts(program.pid) if e[0] in titles], file=sys.stderr)
                hover(x, *bar_point(box, PLAY))
                playerctl("pause")
                check(wait_for(lambda: playerctl("status") == "Paused"), "the player did not pause for previous")
                if check(named(program.pid, "Previous"), "no previous button in the bar"):
                    standing = playerctl("metadata", "title")
                    at = titles.index(standing) if standing in titles else 0
                    before = titles[at - 1]
                    since = played.mark()
                    click_at(x, window, *bar_point(box, PREVIOUS))
                    check(wait_for(lambda: played.seen(before, since)),
                          f"previous from {standing!r} in the bar played {played.titles[since:]!r}, not {before!r}")
                    playerctl("pause")
                    check(wait_for(lambda: playerctl("status") == "Paused"), "the player did not pause")
        finally:
            played.stop()

        open_panel_and_queue(x, program, window, box, shots, len(songs))


def frosted_over_songs(x, program, window, box, entry, shot):
    """Opens the songs list from the sidebar: its rows pass under the bar,
    which lies frosted over them; the bar's strip stays one soft tone where a
    row's text runs under it (no sharp edges of letters)."""
    wx, wy, ww, wh = box
    songs = wait_for(lambda: shown(program.pid, entry, box), step=0.5)
    if not check(songs is not None, f"no sidebar entry {entry!r}"):
        return
    click_at(x, window, songs[2] + songs[4] // 2, songs[3] + songs[5] // 2)
    # The rows are there and the list has stopped moving under the bar.
    check(wait_for(lambda: any(e[1] == "list item" and e[4] > 0 for e in accessible_texts(program.pid)), step=0.5),
          f"{entry!r} opened no list of songs")
    still_window(x, window)
    x.screenshot(window, shot)
    from xsession import window_pixels
    width, height, raw = window_pixels(x, window)
    # One line across the strip under the bar's own texts, clear of its
    # cover on the left and its buttons on the right.
    y = height - 5
    line = [sum(raw[(y * width + px) * 3:(y * width + px) * 3 + 3]) for px in range(360, width - 420)]
    steps = max(abs(a - b) for a, b in zip(line, line[1:]))
    check(steps < 3 * 40, f"the bar's strip shows a sharp edge of {steps} over the list")
    # Back to where the test goes on.
    x.focus(window)


def open_panel_and_queue(x, program, window, box, shots, queue_size):
    wx, wy, ww, wh = box
    # The cover sits 8 px in from the left of the bar.
    cover = (wx + 30, wy + wh - 32)
    hover(x, *cover)
    click_at(x, window, *cover)
    if not check(wait_for(lambda: panel_is_up(x, window), step=0.3),
                 "a click on the bar's cover did not open the now-playing panel"):
        return
    still_window(x, window)
    x.screenshot(window, shots / "04-panel.png")

    # The panel's own bar: its queue button is the last one on the right.
    click_at(x, window, *bar_point(box, 28))
    sheet = wait_for(lambda: named(program.pid, f"({queue_size})"), step=0.3)
    check(sheet, f"the queue sheet does not show the queue's {queue_size} songs")
    still_window(x, window)
    x.screenshot(window, shots / "05-queue-sheet.png")
    # A click beside the sheet closes it.
    click_at(x, window, wx + 120, wy + wh // 2)
    check(wait_for(lambda: not named(program.pid, f"({queue_size})"), step=0.3),
          "a click beside the queue sheet did not close it")
    still_window(x, window)

    # In the panel's own bar the cover follows the 200 px of play buttons.
    click_at(x, window, wx + 230, wy + wh - 32)
    check(wait_for(lambda: not panel_is_up(x, window), step=0.3), "the bar's cover did not close the panel")
    x.focus(window)
    x.keys("alt+space")
    check(wait_for(lambda: panel_is_up(x, window), step=0.3), "Alt+Space did not open the now-playing panel")
    x.keys("Escape")
    check(wait_for(lambda: not panel_is_up(x, window), step=0.3), "Escape did not lower the now-playing panel")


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
        wait_for(lambda: shown(program.pid, "播放列表", box), step=0.5)
        still_window(x, window)
        x.screenshot(window, shots / "11-bar-zh-dark.png")
        frosted_over_songs(x, program, window, box, "歌曲", shots / "11-bar-over-songs-zh-dark.png")
        hover(x, wx + 200, wy + wh - 32)
        x.screenshot(window, shots / "12-bar-hovered-zh-dark.png")
        hover(x, wx + 30, wy + wh - 32)
        click_at(x, window, wx + 30, wy + wh - 32)
        wait_for(lambda: panel_is_up(x, window), step=0.3, what="the now-playing panel up")
        still_window(x, window)
        x.screenshot(window, shots / "13-panel-zh-dark.png")
    finally:
        program.terminate()


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = login.peer_songs()
    x = XServer()
    shots = artifacts_dir("nowplaying")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-nowplaying-") as folder:
            home = Path(folder)
            if not login.first_start_synced(x, PROGRAM, home, address, expected, shots) or failures:
                return
            songs = songs_of_the_server(home, 5)
            if not check(len(songs) >= 3, f"only {len(songs)} songs with titles of their own"):
                return
            write_groups(home, {"last_playlist": {
                "id": "nowplaying-test", "effectiveIndices": list(range(len(songs))), "currentIndex": 0, "position": 0,
                "playMode": 0, "pageInfo": None, "songIds": [s[0] for s in songs]}})
            # Round and round: the two-second songs do not run out while the
            # test reads the bar over the accessibility bus.
            write_groups(home, {"theme_settings": {"themeType": 1}, "play_mode_settings": {"loopMode": True}})
            drive_the_bar(x, home, songs, shots)
            screenshots_in_chinese_dark(x, home, shots)
    finally:
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
