#!/usr/bin/python3
"""The suggestions of the now-playing panel in the real program, under Xvfb
with real mouse events.

A first start connects to the shared Subsonic peer and syncs its songs; the
next start restores a queue of one song. The now-playing panel's suggestions
button shows the hot songs of the song's artist (the peer has no similar
songs); a click on another of them plays it (seen over the desktop media
controls). The texts are read over the accessibility bus.

Usage: suggestions_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import sqlite3
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test as login  # noqa: E402
import nowplaying_test as np  # noqa: E402
from programrun import write_groups  # noqa: E402
from xsession import (Program, XServer, accessible_nodes, accessible_texts, artifacts_dir, ended, finish, peer_address,  # noqa: E402
                      program_environment, settled, still_window, wait_for,
                      announcements)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
failures = login.failures
check = login.check


def lowest_named(pid, text, box):
    """The lowest object of that name inside the window: the panel's buttons
    lie below the sidebar's, which the panel covers but which still report
    themselves as showing."""
    wx, wy, ww, wh = box
    found = [e for e in accessible_texts(pid)
             if e[0] == text and e[4] > 0 and e[5] > 0 and wx <= e[2] < wx + ww and wy <= e[3] < wy + wh]
    return max(found, key=lambda e: e[3]) if found else None


def click_entry(x, window, entry):
    _, _, ex, ey, ew, eh = entry
    np.hover(x, ex + ew // 2, ey + eh // 2)
    np.click_at(x, window, ex + ew // 2, ey + eh // 2)


def hot_rows(pid, title):
    """The accessible buttons named `title` that a press plays: the hot songs'
    rows; the home's cover tiles under the panel have a place on screen."""
    found = []
    for node in accessible_nodes(pid):
        try:
            if node and node.name == title and node.getRoleName() == "push button":
                try:
                    box = node.queryComponent().getExtents(0)
                    placed = box.width > 0 and box.height > 0
                except Exception:
                    placed = False
                if not placed:
                    found.append(node)
        except Exception:
            continue
    return found


def hot_row(pid, title):
    rows = hot_rows(pid, title)
    return (title, "push button", 0, 0, 0, 0) if rows else None


def press_hot_row(pid, title):
    for node in hot_rows(pid, title):
        try:
            node.queryAction().doAction(0)
            return True
        except Exception:
            continue
    return False


def artist_songs(home):
    """The library's first song with an artist, and the titles of that artist's other songs."""
    library = next(home.glob(".local/share/**/tolvane.db"))
    with sqlite3.connect(f"file:{library}?mode=ro", uri=True) as db:
        rows = db.execute("SELECT _id, title, artist_id FROM song WHERE artist_id IS NOT NULL ORDER BY title").fetchall()
    by_artist = {}
    for row_id, title, artist_ids in rows:
        first = artist_ids.strip("/").split("/")[0]
        by_artist.setdefault(first, []).append((row_id, title))
    for songs in by_artist.values():
        if len(songs) >= 2:
            return songs
    return []


def drive(x, home, songs, shots):
    env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    with ended(Program(PROGRAM, env, home / "suggestions.out"), home, check, failures, start="start") as program:
        window = x.main_window(program.pid)
        if not check(window is not None, "no window on the second start"):
            return
        box = np.window_box(x, window)
        wx, wy, ww, wh = box
        first = songs[0][1]
        check(wait_for(lambda: np.now_playing_title(program.pid) == first, step=0.5),
              f"the bar's title is {np.now_playing_title(program.pid)!r}, not {first!r}")
        # The bar has come up where its cover is clicked.
        still_window(x, window)
        cover = (wx + 30, wy + wh - 32)
        np.hover(x, *cover)
        np.click_at(x, window, *cover)
        if not check(wait_for(lambda: np.panel_is_up(x, window), step=0.3), "the panel did not open"):
            return
        button = settled(lambda: lowest_named(program.pid, "Suggestions", box),
                         what="the panel's Suggestions button standing still")
        if not check(button, "no suggestions button in the panel"):
            return
        other = songs[1][1]
        click_entry(x, window, button)
        hot = wait_for(lambda: np.named(program.pid, "Hot Songs"), step=0.3)
        check(hot, "the suggestions do not show the hot songs: "
                   f"{[e for e in accessible_texts(program.pid) if 'Song' in e[0]]}")
        # The hot songs' rows report no place over the accessibility bus in
        # this Qt, so the row is pressed through its accessible action, which
        # is the row's own tap.
        row = settled(lambda: hot_row(program.pid, other), step=0.5,
                      what=f"the hot songs' row {other!r} standing still")
        x.screenshot(window, shots / "01-panel-suggestions.png")
        if check(row, f"the hot songs do not list {other!r}: "
                      f"{sorted({e[0] for e in accessible_texts(program.pid)})[:60]}"):
            # The songs last two seconds: what the media controls announced is what played.
            with announcements() as (titles, states):
                since = titles.mark(), states.mark()
                check(press_hot_row(program.pid, other), f"the hot songs' row {other!r} took no press")
                check(wait_for(lambda: states.played(other, since) or titles.seen(other, since[0]), step=0.2),
                      f"a press on {other!r} plays {states.story(since)}")



def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = login.peer_songs()
    x = XServer()
    shots = artifacts_dir("suggestions")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-suggestions-") as folder:
            home = Path(folder)
            if not login.first_start_synced(x, PROGRAM, home, address, expected, shots) or failures:
                return
            songs = artist_songs(home)
            if not check(len(songs) >= 2, "no artist with two songs in the library"):
                return
            write_groups(home, {"last_playlist": {
                "id": "suggestions-test", "effectiveIndices": [0], "currentIndex": 0, "position": 0,
                "playMode": 0, "pageInfo": None, "songIds": [songs[0][0]]}})
            write_groups(home, {"theme_settings": {"themeType": 1}})
            drive(x, home, songs, shots)
    finally:
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
