#!/usr/bin/python3
"""A user who has just logged in plays from the library's songs, under Xvfb with
real mouse and key events: after the login on the connect page and the
synchronisation, a click on the sidebar's "Songs" opens the list of the
library's songs; its rows arrive, a double click on a row plays that song from
a queue built from the list (the queue holds the list's window of songs and the
position moves on the null audio output), and Down and Enter play the next
row. The rows are found by name over the accessibility bus.

Usage: song_list_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import sqlite3
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from login_test import peer_songs, playerctl  # noqa: E402
from programrun import read_group  # noqa: E402
from xsession import (XServer, accessible_texts, artifacts_dir, peer_address, program_environment,  # noqa: E402
                      announcements, running, settled, wait_for)

import pyatspi  # noqa: E402

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def accessibles(pid):
    """Every named accessible of the program's window, with its extents."""
    return [(name, role, (x, y, w, h)) for name, role, x, y, w, h in accessible_texts(pid)]


def applications():
    try:
        return [(app.name, app.get_process_id()) for app in pyatspi.Registry.getDesktop(0) if app is not None]
    except Exception as error:
        return [str(error)]


def named(pid, name, role=None):
    """The first accessible with that name (and role) that lies on screen."""
    for text, kind, box in accessibles(pid):
        if text == name and (role is None or kind == role) and box[2] > 0 and box[3] > 0 and box[1] >= 0:
            return box
    return None


def centre(box):
    return box[0] + box[2] // 2, box[1] + box[3] // 2


def press(x, point, times=1):
    """Clicks at a point of the screen (the accessibility bus reports screen
    coordinates)."""
    # The program gets the motion before the press; --sync has moved the pointer.
    x.xdotool("mousemove", "--sync", str(point[0]), str(point[1]))
    x.xdotool("click", "--repeat", str(times), "--delay", "80", "1")


def position():
    text = playerctl("position")
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def library_titles(home):
    library = next(home.glob(".local/share/**/tolvane.db"))
    with sqlite3.connect(f"file:{library}?mode=ro", uri=True) as db:
        return {row[0] for row in db.execute("SELECT title FROM song")}


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = peer_songs()
    x = XServer()
    shots = artifacts_dir("song-list")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-songs-") as folder:
            home = Path(folder)
            env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
            with running(PROGRAM, env, home, check, failures) as program:
                run(x, program, home, address, expected, shots)
    finally:
        x.stop()


def run(x, program, home, address, expected, shots):
    # The first start's login and synchronisation, as the login test makes them.
    window = x.main_window(program.pid)
    if not login_test.run(x, program, home, address, expected, shots):
        return
    titles = library_titles(home)

    songs = wait_for(lambda: named(program.pid, "Songs"), step=0.5)
    if not check(songs is not None, "no sidebar entry named Songs on the accessibility bus; it shows "
                 f"{applications()} and {accessibles(program.pid)[:40]}"):
        return
    press(x, centre(songs))

    def first_row():
        rows = [(box[1], text, box) for text, kind, box in accessibles(program.pid)
                if kind == "list item" and text in titles and box[2] > 0 and box[1] >= 0]
        return sorted(rows)[0] if rows else None
    row = settled(first_row, step=0.5, what="the first row standing still")
    x.screenshot(window, shots / "01-songs.png")
    if not check(row is not None, "the songs list shows none of the library's songs"):
        return
    _, title, box = row

    # A double click on the row plays it.
    px, py = centre(box)
    # The songs last two seconds and the list plays on: what the media
    # controls announced is what played.
    with announcements() as (titles_announced, states):
        since = titles_announced.mark(), states.mark()
        press(x, (px - box[2] // 4, py), 2)
        playing = wait_for(lambda: states.played(title, since), step=0.2, what=f"{title!r} announced playing")
        if not check(playing, f"a double click on {title!r} did not play it: the media controls show "
                     f"{playerctl('metadata', 'title')!r}, {playerctl('status')!r}; announced {states.story(since)}"):
            return
        # Two readings of the position, the later one further on; the list
        # plays on, so a song's start may lie between them, and a song that
        # reached its end and made way for the next one has moved on too.
        readings = []

        def moving():
            reading = position()
            if reading is not None:
                readings.append(reading)
            return any(later > earlier + 0.5 for earlier, later in zip(readings, readings[1:]))

        def played_through():
            announced = titles_announced.titles[since[0]:]
            return title in announced and any(t != title for t in announced[announced.index(title) + 1:])
        moved = wait_for(lambda: played_through() or moving(), step=0.25, what="the position moving on")
        check(moved, f"the position stays at {position()} s; announced {states.story(since)}")
    x.screenshot(window, shots / "02-playing.png")

    # The queue is the list's: its id and its songs, saved within a second or so.
    def saved_queue():
        group = read_group(home, "last_playlist")
        return group if group and group.get("id") == "all_music" else None
    queue = wait_for(saved_queue, step=0.5)
    if check(queue is not None, f"the saved queue is not the songs list's: {read_group(home, 'last_playlist')}"):
        check(len(queue.get("songIds") or []) == min(500, expected),
              f"the queue holds {len(queue.get('songIds') or [])} songs, the list {expected}")

    # Down and Enter play a row further down (the songs last a few seconds,
    # so the queue itself does not get there in the meantime).
    rows = sorted((b[1], text) for text, kind, b in accessibles(program.pid)
                  if kind == "list item" and text in titles and b[2] > 0 and b[1] >= box[1])
    target = rows[min(5, len(rows) - 1)][1]
    steps = min(5, len(rows) - 1)
    with announcements() as (titles_announced, _):
        since = titles_announced.mark()
        x.keys(*(["Down"] * steps), "Return")
        chosen = wait_for(lambda: titles_announced.seen(target, since), step=0.2, what=f"{target!r} announced")
    check(chosen, f"Down x{steps} and Enter did not play {target!r}: the media controls show "
          f"{playerctl('metadata', 'title')!r}")
    x.screenshot(window, shots / "03-enter.png")

if __name__ == "__main__":
    main()
    failures.extend(login_test.failures)
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)
