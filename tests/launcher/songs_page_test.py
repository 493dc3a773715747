#!/usr/bin/python3
"""A user who has just logged in finds a song on the songs page and acts on it,
under Xvfb with real mouse and key events: after the login and the
synchronisation, "Songs" opens the library's songs; typing a word of a title
into the search field leaves the songs that hold it; the "More" menu's "Sort
Method" sorts the list by song name descending (the rows follow, the setting
is stored); the row's song menu opens the song's details page; the song menu's
heart stars the song, and the Subsonic peer lists it among its starred songs.
Everything is found by name over the accessibility bus.

Usage: songs_page_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import json
import sqlite3
import sys
import tempfile
import urllib.parse
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from login_test import PASSWORD, USER, peer_songs  # noqa: E402
from programrun import read_group  # noqa: E402
from xsession import (Program, XServer, accessible_nodes, artifacts_dir, log_text, peer_address,  # noqa: E402
                      left_to_end, program_environment, settled, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
WORD = "Tide"
failures = []
# The titles this test starred, unstarred at its end.
starred_by_test = set()


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def shown(pid):
    """The named accessibles that are visible and lie on screen: (name, role, box).
    A list keeps rows it took out for reuse; those say they are not visible."""
    import pyatspi
    found = []
    for node in accessible_nodes(pid):
        # An object may go while it is read (a list reloads its rows): it is skipped.
        try:
            if not node or not node.name or not node.getState().contains(pyatspi.STATE_VISIBLE):
                continue
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            entry = (node.name, node.getRoleName(), (box.x, box.y, box.width, box.height))
        except Exception:
            continue
        if box.width > 0 and box.height > 0 and box.y >= 0:
            found.append(entry)
    return found


def named(pid, name, role=None):
    for text, kind, box in shown(pid):
        if text == name and (role is None or kind == role):
            return box
    return None


def centre(box):
    return box[0] + box[2] // 2, box[1] + box[3] // 2


def press(x, point, times=1):
    # The program gets the motion before the press; --sync has moved the pointer.
    x.xdotool("mousemove", "--sync", str(point[0]), str(point[1]))
    x.xdotool("click", "--repeat", str(times), "--delay", "80", "1")


def library_titles(home):
    library = next(home.glob(".local/share/**/tolvane.db"))
    with sqlite3.connect(f"file:{library}?mode=ro", uri=True) as db:
        return {row[0] for row in db.execute("SELECT title FROM song")}


def rows(pid, titles):
    """The song rows on screen, top to bottom: (y, title, box)."""
    return sorted((box[1], text, box) for text, kind, box in shown(pid) if kind == "list item" and text in titles)


def starred_on_server(address):
    query = urllib.parse.urlencode({"u": USER, "p": PASSWORD, "v": "1.16.1", "c": "songs-page-test", "f": "json"})
    with urllib.request.urlopen(f"{address}/rest/getStarred2?{query}", timeout=left_to_end()) as answer:
        body = json.load(answer)["subsonic-response"]
    return {song["title"] for song in (body.get("starred2") or {}).get("song", [])}


def unstar(address, titles):
    """Takes the stars this test set off again: the peer is shared by the other tests."""
    query = {"u": USER, "p": PASSWORD, "v": "1.16.1", "c": "songs-page-test", "f": "json"}
    with urllib.request.urlopen(f"{address}/rest/getStarred2?{urllib.parse.urlencode(query)}", timeout=left_to_end()) as answer:
        body = json.load(answer)["subsonic-response"]
    for song in (body.get("starred2") or {}).get("song", []):
        if song["title"] in titles:
            params = urllib.parse.urlencode({**query, "id": song["id"]})
            urllib.request.urlopen(f"{address}/rest/unstar?{params}", timeout=left_to_end()).close()


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = peer_songs()
    x = XServer()
    shots = artifacts_dir("songs-page")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-songs-page-") as folder:
            home = Path(folder)
            env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
            program = Program(PROGRAM, env, home / "program.out")
            try:
                run(x, program, home, address, expected, shots)
            finally:
                try:
                    unstar(address, starred_by_test)
                except OSError as error:
                    print(f"could not take the stars off: {error}", file=sys.stderr)
                code = program.terminate()
                check(code == 0, f"SIGTERM ended the program with {code}")
                if failures:
                    print("--- program output\n" + program.tail(), file=sys.stderr)
                    print("--- log\n" + log_text(home)[-6000:], file=sys.stderr)
    finally:
        x.stop()


def run(x, program, home, address, expected, shots):
    pid = program.pid
    window = x.main_window(pid)
    if not login_test.run(x, program, home, address, expected, shots):
        return
    titles = library_titles(home)
    matching = {t for t in titles if WORD.lower() in t.lower()}
    if not check(matching and matching != titles, f"the library has no title with {WORD!r} among others: {titles}"):
        return
    check(WORD not in starred_on_server(address) and not (starred_on_server(address) & matching),
          "the song is starred on the server before the test")

    songs = wait_for(lambda: named(pid, "Songs"), step=0.5)
    if not check(songs is not None, "no sidebar entry named Songs"):
        return
    press(x, centre(songs))
    if not check(wait_for(lambda: rows(pid, titles), step=0.5), "the songs page shows none of the library's songs"):
        return

    # Search: the rows that stay all hold the word, half a second after the last key.
    field = wait_for(lambda: named(pid, "Search Song/Album/Artist"), step=0.3)
    if not check(field is not None, "no search field on the songs page"):
        return
    press(x, centre(field))
    x.type(WORD)
    found = wait_for(lambda: (lambda r: r if r and {t for _, t, _ in r} <= matching else None)(rows(pid, titles)),
                     step=0.3)
    x.screenshot(window, shots / "01-search.png")
    if not check(found, f"searching {WORD!r} left rows {[t for _, t, _ in rows(pid, titles)]}"):
        return
    check({t for _, t, _ in found} == matching, f"the search shows {[t for _, t, _ in found]}, expected {matching}")

    # Sort by song name descending through the "More" menu and the sort dialog.
    more = wait_for(lambda: named(pid, "More", "push button") or named(pid, "More"), step=0.3)
    if not check(more is not None, "no More button in the songs page's toolbar"):
        return
    press(x, centre(more))
    entry = settled(lambda: named(pid, "Sort Method"), what="Sort Method standing still in the More menu")
    x.screenshot(window, shots / "02-more-menu.png")
    if not check(entry is not None, "the More menu has no Sort Method"):
        return
    press(x, centre(entry))
    option = settled(lambda: named(pid, "Sort by Song Name Descending"),
                     what="Sort by Song Name Descending standing still in the sort dialog")
    x.screenshot(window, shots / "03-sort-dialog.png")
    if not check(option is not None, "the sort dialog has no Sort by Song Name Descending"):
        return
    press(x, centre(option))
    stored = wait_for(lambda: (read_group(home, "sort_type_settings") or {}).get("allSongSortType") == 3, step=0.3)
    check(stored, f"the sort is not stored: {read_group(home, 'sort_type_settings')}")

    # The search is cleared with its button: the whole list, by name descending.
    clear = wait_for(lambda: named(pid, "Clear"), step=0.3)
    if check(clear is not None, "no clear button in the search field"):
        press(x, centre(clear))

        def descending():
            shown_rows = rows(pid, titles)
            names = [t for _, t, _ in shown_rows]
            return names if len(names) >= min(len(titles), 3) and names == sorted(names, key=str.lower,
                                                                                   reverse=True) else None
        order = wait_for(descending, step=0.3)
        x.screenshot(window, shots / "04-sorted.png")
        check(order, f"the rows are not by name descending: {[t for _, t, _ in rows(pid, titles)]}")

    # The song's menu: its details page.
    title = sorted(matching)[0]
    field = named(pid, "Search Song/Album/Artist")
    press(x, centre(field))
    x.type(WORD)

    def searched_row():
        # The list is the search's once every row holds the word (half a second after the last key).
        shown_rows = rows(pid, titles)
        if not shown_rows or not {t for _, t, _ in shown_rows} <= matching:
            return None
        return next((r for r in shown_rows if r[1] == title), None)
    row = settled(searched_row, what=f"the row {title!r} of the search standing still")
    if not check(row is not None, f"{title!r} is not shown after the second search"):
        return

    def open_song_menu():
        box = row[2]
        buttons = [b for text, kind, b in shown(pid)
                   if text == "More" and b[1] <= box[1] + box[3] // 2 <= b[1] + b[3] and b[0] > box[0] + box[2] // 2]
        # Some buttons report no position: the more button closes the row at its right end.
        point = centre(buttons[0]) if buttons else (box[0] + box[2] - 24, box[1] + box[3] // 2)
        press(x, point)
        return wait_for(lambda: named(pid, "Info"), step=0.3)
    info = open_song_menu()
    x.screenshot(window, shots / "05-song-menu.png")
    if not check(info is not None, f"the song menu of {title!r} did not open; the window shows "
                 f"{sorted({t for t, _, _ in shown(pid)})}"):
        return
    press(x, centre(info))
    details = wait_for(lambda: named(pid, f"Title: {title}"), step=0.3)
    x.screenshot(window, shots / "06-details.png")
    if not check(details is not None, f"the details page does not show the title {title!r}"):
        return
    check(named(pid, "Song Details") is not None, "the details page has no title bar")
    check(any(text.startswith("Year: 2") for text, _, _ in shown(pid)), "the details page shows no year")

    # Back, and star the song from its menu.
    back = wait_for(lambda: named(pid, "Back"), step=0.3)
    if back is not None:
        press(x, centre(back))
    else:
        x.keys("Escape")
        x.xdotool("key", "alt+Left")
    row = settled(lambda: next((r for r in rows(pid, titles) if r[1] == title), None),
                  what=f"the row {title!r} standing still after going back")
    if not check(row is not None, f"{title!r} is not shown after going back"):
        return
    if not check(open_song_menu() is not None, "the song menu did not open again"):
        return
    heart = wait_for(lambda: named(pid, "Add to Favorites"), step=0.3)
    if not check(heart is not None, "the song menu has no heart to star the song"):
        return
    starred_by_test.add(title)
    press(x, centre(heart))
    starred = wait_for(lambda: title in starred_on_server(address), step=0.5)
    x.screenshot(window, shots / "07-starred.png")
    check(starred, f"the server does not list {title!r} as starred: {starred_on_server(address)}")


if __name__ == "__main__":
    main()
    failures.extend(login_test.failures)
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)
