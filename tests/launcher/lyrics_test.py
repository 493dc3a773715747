#!/usr/bin/python3
"""The lyrics of what plays, in the real program under Xvfb with real mouse
events.

A first start connects to the shared Subsonic peer and syncs its songs; the
next start restores a queue whose first song's file carries timed lyrics
(written into its tags when the peer's music folder was made). The
now-playing panel's lyrics half shows the lines; playing marks the line of
the position, the control bar shows it, and the desktop media controls carry
it under their lyric key (read with playerctl); a drag over the lines and the
play button of the picked line seek there; the lyric menu opens the adjust
toolbar and the switch-lyrics dialog. A last start in Chinese with the dark
theme shows saved Chinese lyrics with a translation for the screenshots.

Usage: lyrics_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import sqlite3
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test as login  # noqa: E402
import nowplaying_test as np  # noqa: E402
from programrun import write_groups  # noqa: E402
from xsession import (Program, XServer, accessible_nodes, accessible_texts, artifacts_dir, ended, finish,  # noqa: E402
                      peer_address, program_environment, settled, wait_for, window_pixels)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
failures = login.failures
check = login.check

FIRST, SECOND = "Morning tide is rising", "Over the harbour wall"
CHINESE = ("[00:00.50]故事的小黄花\n[00:00.50]The little yellow flower\n"
           "[00:01.20]从出生那年就飘着\n[00:01.20]Has floated since the year I was born")


def described(pid, description):
    """The name of the first object with that description, or None."""
    for node in accessible_nodes(pid):
        try:
            if node and node.description == description and node.name:
                return node.name
        except Exception:
            continue
    return None


def clock_text(pid, window):
    """The first "mm:ss" text in the window's right half (the picked line's time)."""
    import re
    wx, wy, ww, wh = window
    for entry in accessible_texts(pid):
        name, _, ex, ey, ew, eh = entry
        if re.fullmatch(r"\d\d:\d\d", name) and ew > 0 and ex >= wx + ww // 2 - 2 and ey < wy + wh - 80:
            return entry
    return None


def box_of(pid, text, window):
    return np.shown(pid, text, window)


def row_of(home, title):
    library = next(home.glob(".local/share/**/tolvane.db"))
    with sqlite3.connect(f"file:{library}?mode=ro", uri=True) as db:
        row = db.execute("SELECT _id FROM song WHERE title = ?", (title,)).fetchone()
    return library, row[0] if row else None


def playerctl_lyric():
    return np.playerctl("metadata", "tolvane:current_lyrics")


def position_seconds():
    text = np.playerctl("position")
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def play_to_a_line():
    """Plays until the media controls carry a line, then pauses there. The
    song repeats, so a pause that lands before its first line goes again."""
    line = None
    for _ in range(3):
        np.playerctl("play")
        line = wait_for(lambda: playerctl_lyric() or None, step=0.05)
        np.playerctl("pause")
        wait_for(lambda: np.playerctl("status") == "Paused")
        if playerctl_lyric():
            return line
    return line


def pixel_at(x, window, sx, sy):
    """The colour of the window at a point in screen coordinates."""
    wx, wy, _, _ = np.window_box(x, window)
    width, height, raw = window_pixels(x, window)
    at = ((sy - wy) * width + (sx - wx)) * 3
    return tuple(raw[at:at + 3])


def open_panel(x, window, box):
    wx, wy, ww, wh = box
    np.hover(x, wx + 30, wy + wh - 32)
    np.click_at(x, window, wx + 30, wy + wh - 32)
    return wait_for(lambda: np.panel_is_up(x, window), step=0.3)


def drive_the_lyrics(x, home, shots):
    env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    with ended(Program(PROGRAM, env, home / "lyrics.out"), home, check, failures, start="lyrics start") as program:
        window = x.main_window(program.pid)
        if not check(window is not None, "no window on the lyrics start"):
            return
        box = np.window_box(x, window)
        check(wait_for(lambda: np.now_playing_title(program.pid) == "Morning Tide", step=0.5),
              f"the bar's title is {np.now_playing_title(program.pid)!r}, not 'Morning Tide'")
        if not check(open_panel(x, window, box), "the bar's cover did not open the now-playing panel"):
            return
        first = wait_for(lambda: box_of(program.pid, FIRST, box), step=0.5)
        if not check(first is not None, f"the panel's lyrics do not show {FIRST!r}"):
            print(sorted({e[0] for e in accessible_texts(program.pid)})[:80], file=sys.stderr)
            return
        check(first[2] >= box[0] + box[2] // 2 - 2, f"the lyric line {first} is not in the panel's right half")
        x.screenshot(window, shots / "01-lyrics-panel.png")

        # Playing marks the line of the position; the media controls carry it.
        line = play_to_a_line()
        check(line in (FIRST, SECOND), f"the media controls carry the lyric {line!r}")
        check(wait_for(lambda: np.playerctl("status") == "Paused"), "the player did not pause")
        shown = wait_for(lambda: described(program.pid, "Current lyric line"), step=0.3)
        check(shown == playerctl_lyric(), f"the view marks {shown!r}, the media controls say {playerctl_lyric()!r}")
        check(wait_for(lambda: described(program.pid, "Lyric line") == playerctl_lyric()
                       or described(program.pid, "Lyric line") in (FIRST, SECOND), step=0.3),
              f"the control bar shows {described(program.pid, 'Lyric line')!r} as its lyric line")
        x.screenshot(window, shots / "02-lyrics-playing.png")

        # A drag moves the other line to the centre; its play button seeks there.
        target = SECOND if shown == FIRST else FIRST
        start = box_of(program.pid, shown, box)
        other = box_of(program.pid, target, box)
        if check(start and other, f"the lines are not both shown: {start}, {other}"):
            sx, sy = start[2] + start[4] // 2, start[3] + start[5] // 2
            distance = other[3] - start[3]
            x.xdotool("mousemove", "--sync", str(sx), str(sy))
            x.xdotool("mousedown", "1")
            for step in range(1, 11):
                x.xdotool("mousemove", "--sync", str(sx), str(int(sy - distance * step / 10)))
                time.sleep(0.03)
            # Held, the lines stay picked however long the checks take; let go,
            # the view keeps the pick three seconds, time for one click.
            clock = "00:01" if target == SECOND else "00:00"
            has_clock = wait_for(lambda: np.named(program.pid, clock), step=0.2)
            picked = box_of(program.pid, target, box)
            x.screenshot(window, shots / "03-lyrics-picked.png")
            x.xdotool("mouseup", "1")
            # Buttons report no position on Qt 6.4: the play button ends the
            # row of the picked line's time, which lies on the picked line.
            if check(has_clock and picked, f"the picked line shows no time {clock!r}: the times shown "
                     f"{sorted({e[0] for e in accessible_texts(program.pid) if ':' in e[0] and len(e[0]) == 5})}, "
                     f"the line {target!r} at {picked}, dragged from {start} to {other}"):
                np.click_at(x, window, start[2] + start[4] - 25, picked[3] + picked[5] // 2)
                expected = 1.2 if target == SECOND else 0.5
                moved = wait_for(lambda: (p := position_seconds()) is not None and abs(p - expected) < 0.3)
                check(moved, f"the picked line's play button left the position at {position_seconds()!r}, "
                             f"not near {expected}")
                check(wait_for(lambda: playerctl_lyric() == target),
                      f"after the seek the media controls carry {playerctl_lyric()!r}, not {target!r}")

        # The volume icon opens the 144 px bar; a click half-way sets half.
        icon = box_of(program.pid, "Volume", box)
        if check(icon is not None, "no volume icon beside the lyric menu"):
            left = icon[2] - 8
            half = (left + 72, icon[3] + icon[5] // 2)
            before = pixel_at(x, window, *half)
            np.click_at(x, window, icon[2] + icon[4] // 2, icon[3] + icon[5] // 2)
            # The bar unrolls from its left end; once it covers its middle, the middle takes the click.
            wait_for(lambda: pixel_at(x, window, *half) != before, what="the volume bar unrolled past its middle")
            np.click_at(x, window, *half)
            volume = wait_for(lambda: (v := np.playerctl("volume")) and abs(float(v) - 0.5) < 0.02 and v)
            check(volume, f"a click half-way along the volume bar left the volume at {np.playerctl('volume')!r}")
            # The pointer still over the bar previews its own level, a pixel either way.
            check(wait_for(lambda: any(np.named(program.pid, f"{p}%") for p in (49, 50, 51)), step=0.2),
                  "the volume bar does not read 50%")
            x.screenshot(window, shots / "06-volume-bar.png")

        # The lyric menu: the adjust toolbar, then the switch-lyrics dialog.
        lrc = box_of(program.pid, "Lyric menu", box)
        if check(lrc is not None, "no lyric menu button"):
            lrc_point = (lrc[2] + lrc[4] // 2, lrc[3] + lrc[5] // 2)
            np.click_at(x, window, *lrc_point)
            if check(wait_for(lambda: np.named(program.pid, "Adjust Lyrics"), step=0.2),
                     "the lyric menu does not offer Adjust Lyrics"):
                x.keys("Down", "Return")
                offset = wait_for(lambda: box_of(program.pid, "0.0s", box), step=0.2)
                offset = offset and settled(lambda: box_of(program.pid, "0.0s", box),
                                            what="the adjust toolbar's 0.0s standing still")
                if check(offset is not None, "no adjust toolbar with 0.0s"):
                    # "Later" is the button under the offset; each press shows the offset it made.
                    for shown in ("0.5s", "1.0s"):
                        np.click_at(x, window, offset[2] + offset[4] // 2, offset[3] + offset[5] + 17)
                        wait_for(lambda: box_of(program.pid, shown, box), step=0.2, what=f"the offset {shown}")
                    check(box_of(program.pid, "1.0s", box), "two presses of Later do not show 1.0s")
                    x.screenshot(window, shots / "04-lyrics-adjust.png")
                # The same button closes the toolbar; the program handles that
                # click before the next one, which opens the menu again.
                np.click_at(x, window, *lrc_point)
            np.click_at(x, window, *lrc_point)
            if check(wait_for(lambda: np.named(program.pid, "Switch Lyrics"), step=0.2),
                     "the lyric menu does not offer Switch Lyrics"):
                x.keys("Down", "Down", "Return")
                check(wait_for(lambda: np.named(program.pid, "Disable current song's lyrics"), step=0.3),
                      "the switch-lyrics dialog did not open")
                x.screenshot(window, shots / "05-switch-lyrics.png")


def screenshots_in_chinese(x, home, shots, dark, queue):
    library, row = row_of(home, "Morning Tide")
    with sqlite3.connect(library) as db:
        db.execute("INSERT OR REPLACE INTO local_song (_id, saved_lyrics) VALUES (?, ?)", (row, CHINESE))
    # The dark start also shows the other line style: left aligned, a lyric
    # colour of its own and a larger size.
    theme = {"themeType": 2, "playingLyricCenter": False, "playingLyricColor": 0xFFFFC107,
             "playingLyricTextSize": 20} if dark else {"themeType": 1}
    # Each start begins the song from its start: a start that played it on
    # leaves a later position behind.
    write_groups(home, {"theme_settings": theme, "last_playlist": queue})
    env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                                             "LANG": "zh_CN.UTF-8", "LANGUAGE": "zh_CN"})
    program = Program(PROGRAM, env, home / "zh.out")
    variant = "dark" if dark else "light"
    try:
        window = x.main_window(program.pid)
        if not check(window is not None, "no window in Chinese"):
            return
        box = np.window_box(x, window)
        wait_for(lambda: np.now_playing_title(program.pid) == "Morning Tide", step=0.5)
        # The desktop bar shows the line while it plays.
        play_to_a_line()
        bar_line = wait_for(lambda: described(program.pid, "歌词"), step=0.3)
        check(bar_line in ("故事的小黄花", "从出生那年就飘着"), f"the control bar's lyric line is {bar_line!r}")
        x.screenshot(window, shots / f"10-bar-lyric-zh-{variant}.png")
        if not check(open_panel(x, window, box), "the panel did not open in Chinese"):
            return
        check(wait_for(lambda: box_of(program.pid, "故事的小黄花", box), step=0.5),
              "the panel does not show the saved Chinese lyrics")
        x.screenshot(window, shots / f"11-lyrics-zh-{variant}.png")
        lrc = box_of(program.pid, "歌词菜单", box)
        if check(lrc is not None, "no lyric menu button in Chinese"):
            np.click_at(x, window, lrc[2] + lrc[4] // 2, lrc[3] + lrc[5] // 2)
            if wait_for(lambda: np.named(program.pid, "切换歌词"), step=0.2):
                x.keys("Down", "Down", "Return")
                wait_for(lambda: np.named(program.pid, "禁用当前歌曲的歌词"), step=0.3)
                x.screenshot(window, shots / f"12-switch-lyrics-zh-{variant}.png")
    finally:
        program.terminate()


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = login.peer_songs()
    x = XServer()
    shots = artifacts_dir("lyrics")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-lyrics-") as folder:
            home = Path(folder)
            if not login.first_start_synced(x, PROGRAM, home, address, expected, shots) or failures:
                return
            _, first = row_of(home, "Morning Tide")
            _, second = row_of(home, "Salt Wind")
            if not check(first and second, "the library has no 'Morning Tide' or 'Salt Wind'"):
                return
            # The two-second song repeats: the lines stay its own however late
            # the pause comes on a loaded machine.
            queue = {"id": "lyrics-test", "effectiveIndices": [0, 1], "currentIndex": 0, "position": 0,
                     "playMode": 2, "pageInfo": None, "songIds": [first, second]}
            write_groups(home, {"last_playlist": queue})
            write_groups(home, {"theme_settings": {"themeType": 1},
                                "player_settings": {"enableSystemStatusBarLyric": True}})
            drive_the_lyrics(x, home, shots)
            screenshots_in_chinese(x, home, shots, False, queue)
            screenshots_in_chinese(x, home, shots, True, queue)
    finally:
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
