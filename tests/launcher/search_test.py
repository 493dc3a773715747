#!/usr/bin/python3
"""A user who has just logged in browses and finds an album by search, under
Xvfb with real mouse and key events: the sidebar's Albums, Artists and Genres
show the library's album, artist and genres; a word typed into the sidebar's search box and
Enter open the search page, which lists the matching artist, album and songs;
a click on the album opens its songs, and a double click on one plays it from
a queue of that album. The entries are found by name over the accessibility
bus.

Usage: search_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from login_test import peer_songs, playerctl  # noqa: E402
from programrun import read_group  # noqa: E402
from xsession import (XServer, accessible_texts, artifacts_dir, focused_text, peer_address,  # noqa: E402
                      program_environment, running, settled, wait_for, announcements)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
# What the peer's music folder holds (tests/scripts/supysonic/make_music.py).
WORD = "Ada"
ARTIST = "Ada Vale"
ALBUM = "Harbour Lights"
ALBUM_SONGS = {"Morning Tide", "Salt Wind", "Low Water", "Gull Song"}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def accessibles(pid):
    return [(name, role, (x, y, w, h)) for name, role, x, y, w, h in accessible_texts(pid)]


def on_screen(box):
    return box[2] > 0 and box[3] > 0 and box[0] >= 0 and box[1] >= 0


def named(pid, name, role=None):
    for text, kind, box in accessibles(pid):
        if text == name and (role is None or kind == role) and on_screen(box):
            return box
    return None


def centre(box):
    return box[0] + box[2] // 2, box[1] + box[3] // 2


def press(x, point, times=1):
    # The program gets the motion before the press; --sync has moved the pointer.
    x.xdotool("mousemove", "--sync", str(point[0]), str(point[1]))
    x.xdotool("click", "--repeat", str(times), "--delay", "80", "1")


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = peer_songs()
    x = XServer()
    shots = artifacts_dir("search")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-search-") as folder:
            home = Path(folder)
            env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
            with running(PROGRAM, env, home, check, failures) as program:
                run(x, program, home, address, expected, shots)
    finally:
        x.stop()


def run(x, program, home, address, expected, shots):
    window = x.main_window(program.pid)
    if not login_test.run(x, program, home, address, expected, shots):
        return

    # The sidebar's Albums, Artists and Genres open their pages on the peer's library.
    for entry, expect, shot in (("Albums", ALBUM, "00-albums.png"), ("Artists", ARTIST, "00-artists.png"),
                                ("Genres", "Folk", "00-genres.png")):
        place = wait_for(lambda: named(program.pid, entry), step=0.5)
        if not check(place is not None, f"no sidebar entry named {entry}"):
            return
        press(x, centre(place))
        shown = wait_for(lambda: named(program.pid, expect), step=0.5)
        x.screenshot(window, shots / shot)
        check(shown is not None, f"the {entry} page does not show {expect!r}")
    # A Subsonic genre opens its detail: the genre's songs, asked of the server.
    folk = named(program.pid, "Folk")
    if folk is not None:
        press(x, centre(folk))
        detail = wait_for(lambda: [t for t, k, b in accessibles(program.pid)
                                   if k == "list item" and t in ALBUM_SONGS and on_screen(b)], step=0.5)
        x.screenshot(window, shots / "00-genre-detail.png")
        check(detail, "the Folk genre's detail page lists none of its songs")

    # The sidebar's box: the leftmost field named "Search".
    def search_box():
        boxes = sorted(box for text, kind, box in accessibles(program.pid)
                       if text == "Search" and kind in ("entry", "text", "editbar") and on_screen(box))
        return boxes[0] if boxes else None
    box = wait_for(search_box, step=0.5)
    if not check(box is not None, f"no search box on the accessibility bus: {accessibles(program.pid)[:40]}"):
        return
    press(x, centre(box))
    check(wait_for(lambda: focused_text(program.pid) is not None), "a click on the search box does not focus it")
    x.type(WORD)
    check(wait_for(lambda: focused_text(program.pid) == WORD),
          f"the search box holds {focused_text(program.pid)!r}, not {WORD!r}")
    # Typing alone opens nothing.
    check(named(program.pid, f"Search: {WORD}") is None, "the search page opened before Enter")
    x.keys("Return")

    def results():
        names = {text for text, kind, b in accessibles(program.pid) if on_screen(b)}
        songs = ALBUM_SONGS & names
        return (ARTIST in names and ALBUM in names and songs) and songs
    found = wait_for(results, step=0.5)
    x.screenshot(window, shots / "01-results.png")
    if not check(found, f"the results do not list {ARTIST!r}, {ALBUM!r} and its songs: "
                 f"{sorted({t for t, k, b in accessibles(program.pid) if on_screen(b)})[:60]}"):
        return
    check(named(program.pid, f"Search: {WORD}") is not None, "the search page's title does not name the word")

    # The box suggests the word from the history once typed again.
    press(x, centre(box))
    x.keys("ctrl+a", "BackSpace")
    x.type(WORD[:2])

    def suggestion():
        return next((b for text, kind, b in accessibles(program.pid)
                     if text == WORD and on_screen(b) and b[1] > box[1] + box[3] // 2 and b[0] < box[0] + box[2]),
                    None)
    suggested = wait_for(suggestion, step=0.3)
    x.screenshot(window, shots / "01-suggestion.png")
    check(suggested is not None, f"typing {WORD[:2]!r} again does not suggest {WORD!r} from the history")
    x.keys("Escape")
    wait_for(lambda: suggestion() is None, step=0.3, what="the suggestions closed")

    # The album opens its songs.
    album = named(program.pid, ALBUM, "push button") or named(program.pid, ALBUM)
    press(x, centre(album))

    def album_row():
        rows = [(b[1], text, b) for text, kind, b in accessibles(program.pid)
                if kind == "list item" and text in ALBUM_SONGS and on_screen(b)]
        return sorted(rows)[0] if len(rows) == len(ALBUM_SONGS) else None
    row = settled(album_row, step=0.5, what="the album's rows standing still")
    x.screenshot(window, shots / "02-album.png")
    if not check(row is not None, f"the album's songs page does not list its {len(ALBUM_SONGS)} songs"):
        return
    _, title, row_box = row
    px, py = centre(row_box)
    # The songs last two seconds: what the media controls announced is what played.
    with announcements() as (titles, states):
        since = titles.mark(), states.mark()
        press(x, (px - row_box[2] // 4, py), 2)
        playing = wait_for(lambda: states.played(title, since), step=0.2, what=f"{title!r} announced playing")
    check(playing, f"a double click on {title!r} did not play it: the media controls show "
          f"{playerctl('metadata', 'title')!r}, {playerctl('status')!r}; announced {states.story(since)}")
    x.screenshot(window, shots / "03-playing.png")

    def saved_queue():
        group = read_group(home, "last_playlist")
        return group if group and str(group.get("id", "")).startswith("album=") else None
    queue = wait_for(saved_queue, step=0.5)
    if check(queue is not None, f"the saved queue is not the album's: {read_group(home, 'last_playlist')}"):
        check(len(queue.get("songIds") or []) == len(ALBUM_SONGS),
              f"the album's queue holds {len(queue.get('songIds') or [])} songs")


if __name__ == "__main__":
    main()
    failures.extend(login_test.failures)
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)
