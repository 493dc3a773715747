#!/usr/bin/python3
"""A user who has just logged in makes playlists from the window, under Xvfb
with real mouse and key events: "Create Playlist" in the sidebar's playlist
menu asks for a name and the new playlist appears in the sidebar; three songs
of the library's list go into it through each row's menu and "Add", in that
order, which the server then holds; a second playlist is made, and on "Custom
Sorting" a drag of its handle puts the first one back on top, which the sidebar
shows and the library file keeps (the order stays on this device).

Usage: playlist_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import json
import sqlite3
import sys
import tempfile
import time
import urllib.parse
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from login_test import peer_songs  # noqa: E402
from waiting import left_to_end  # noqa: E402
from xsession import (XServer, accessible_texts, artifacts_dir, focused_text, peer_address,  # noqa: E402
                      program_environment, running, settled, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def accessibles(pid):
    return [(name, role, (x, y, w, h)) for name, role, x, y, w, h in accessible_texts(pid)]


def named(pid, name, role=None, right_of=None):
    """The first accessible with that name (and role) that lies on screen."""
    for text, kind, box in accessibles(pid):
        if text == name and (role is None or kind == role) and box[2] > 0 and box[3] > 0 and box[1] >= 0:
            if right_of is None or box[0] > right_of:
                return box
    return None


def centre(box):
    return box[0] + box[2] // 2, box[1] + box[3] // 2


def press(x, point):
    # The program gets the motion before the press; --sync has moved the pointer.
    x.xdotool("mousemove", "--sync", str(point[0]), str(point[1]))
    x.xdotool("click", "1")


def drag(x, start, end):
    """A drag at a hand's pace: the pauses are the gesture's own, not waits."""
    x.xdotool("mousemove", "--sync", str(start[0]), str(start[1]))
    time.sleep(0.2)
    x.xdotool("mousedown", "1")
    steps = 12
    for i in range(1, steps + 1):
        x.xdotool("mousemove", "--sync", str(start[0] + (end[0] - start[0]) * i // steps),
                  str(start[1] + (end[1] - start[1]) * i // steps))
        time.sleep(0.05)
    time.sleep(0.2)
    x.xdotool("mouseup", "1")


def rest(address, method, **params):
    query = {"u": "alice", "p": "enc:" + login_test.PASSWORD.encode().hex(), "v": "1.12.0", "c": "test",
             "f": "json", **params}
    with urllib.request.urlopen(f"{address}/rest/{method}.view?{urllib.parse.urlencode(query)}", timeout=left_to_end()) as r:
        return json.loads(r.read().decode())["subsonic-response"]


def server_playlist(address, name):
    for playlist in rest(address, "getPlaylists").get("playlists", {}).get("playlist", []):
        if playlist.get("name") == name:
            return playlist
    return None


def server_titles(address, playlist_id):
    entries = rest(address, "getPlaylist", id=playlist_id).get("playlist", {}).get("entry", [])
    return [entry.get("title") for entry in entries]


def library(home):
    return next(home.glob(".local/share/**/tolvane.db"))


def library_titles(home):
    with sqlite3.connect(f"file:{library(home)}?mode=ro", uri=True) as db:
        return {row[0] for row in db.execute("SELECT title FROM song")}


def local_order(home, names):
    """The stored order of these playlists; other tests share the server and
    may have playlists of their own on it."""
    with sqlite3.connect(f"file:{library(home)}?mode=ro", uri=True) as db:
        return [row[0] for row in db.execute(
            "SELECT s.name FROM local_playlist l JOIN song_list s ON s._id = l._id ORDER BY l.order_index")
            if row[0] in names]


def sidebar_edge(pid):
    """The right edge of the sidebar on the screen: a little past its "Music Library"."""
    box = named(pid, "Music Library")
    return box[0] + 190 if box else 0


def sidebar_playlists(pid, names):
    """The playlists the sidebar shows, top to bottom."""
    edge = sidebar_edge(pid)
    rows = sorted((box[1], text) for text, kind, box in accessibles(pid)
                  if text in names and box[0] < edge and box[2] > 0 and box[1] >= 0)
    return [text for _, text in rows]


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    x = XServer()
    shots = artifacts_dir("playlists")
    made = []
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-playlists-") as folder:
            home = Path(folder)
            env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
            with running(PROGRAM, env, home, check, failures) as program:
                run(x, program, home, address, shots, made)
    finally:
        x.stop()
        # The peer is shared: the playlists made here go again.
        for name in made:
            playlist = server_playlist(address, name)
            if playlist:
                rest(address, "deletePlaylist", id=playlist["id"])


def create_playlist(x, program, window, address, name, shots, made):
    menu = wait_for(lambda: named(program.pid, "Playlist menu"), step=0.5)
    if not check(menu is not None, "the sidebar has no playlist menu button"):
        return None
    press(x, centre(menu))
    entry = wait_for(lambda: named(program.pid, "Create Playlist"), step=0.3)
    if not check(entry is not None, "the playlist menu has no Create Playlist"):
        return None
    press(x, centre(entry))
    field = wait_for(lambda: named(program.pid, "Create Playlist", right_of=sidebar_edge(program.pid)), step=0.3)
    check(field is not None, "no dialog asks for the playlist's name")
    check(wait_for(lambda: focused_text(program.pid) is not None), "the name dialog has no focused text field")
    x.type(name)
    check(wait_for(lambda: focused_text(program.pid) == name),
          f"the name field holds {focused_text(program.pid)!r}, not {name!r}")
    x.screenshot(window, shots / f"01-name-{len(made)}.png")
    x.keys("Return")
    made.append(name)
    created = wait_for(lambda: server_playlist(address, name), step=0.5)
    check(created is not None, f"the server has no playlist named {name!r}")
    shown = wait_for(lambda: name in sidebar_playlists(program.pid, {name}), step=0.5)
    check(shown, f"the sidebar does not show {name!r}")
    return created


def run(x, program, home, address, shots, made):
    window = x.main_window(program.pid)
    if not login_test.run(x, program, home, address, peer_songs(), shots):
        return
    first = create_playlist(x, program, window, address, "Road trip", shots, made)
    if not first:
        return

    # Three songs of the list, each through its menu's "Add".
    titles = library_titles(home)
    songs = wait_for(lambda: named(program.pid, "Songs"), step=0.5)
    if not check(songs is not None, "no sidebar entry named Songs"):
        return
    press(x, centre(songs))

    def rows():
        found = [(box[1], text, box) for text, kind, box in accessibles(program.pid)
                 if kind == "list item" and text in titles and box[2] > 0 and box[1] >= 0]
        return sorted(found) if len(found) >= 3 else None
    listed = wait_for(rows, step=0.5)
    if not check(listed is not None, "the songs list shows fewer than three songs"):
        return
    chosen = [text for _, text, _ in listed[:3]]
    for i, (_, title, box) in enumerate(listed[:3]):
        more = [b for text, kind, b in accessibles(program.pid)
                if text == "More" and abs(centre(b)[1] - centre(box)[1]) < box[3] // 2 and b[2] > 0]
        if not check(more, f"the row of {title!r} has no More button"):
            return
        press(x, centre(more[0]))
        add = wait_for(lambda: named(program.pid, "Add"), step=0.3)
        if not check(add is not None, "the song menu has no Add"):
            return
        press(x, centre(add))
        target = wait_for(lambda: named(program.pid, "Road trip", right_of=sidebar_edge(program.pid)), step=0.3)
        if i == 0:
            x.screenshot(window, shots / "02-add-sheet.png")
        if not check(target is not None, "the add sheet does not offer Road trip"):
            return
        press(x, centre(target))
        wait_for(lambda: len(server_titles(address, first["id"])) == i + 1, step=0.5)
        # The sheet has gone before the next row's menu is opened.
        wait_for(lambda: named(program.pid, "Road trip", right_of=sidebar_edge(program.pid)) is None, step=0.3,
                 what="the add sheet closed")
    check(server_titles(address, first["id"]) == chosen,
          f"the server holds {server_titles(address, first['id'])}, the user added {chosen}")

    second = create_playlist(x, program, window, address, "Evening", shots, made)
    if not second:
        return
    names = {"Road trip", "Evening"}
    check(sidebar_playlists(program.pid, names) == ["Evening", "Road trip"],
          f"the newest playlist is not on top: {sidebar_playlists(program.pid, names)}")

    # Custom Sorting: Road trip's handle dragged above Evening.
    menu = named(program.pid, "Playlist menu")
    press(x, centre(menu))
    entry = wait_for(lambda: named(program.pid, "Custom Sorting"), step=0.3)
    if not check(entry is not None, "the playlist menu has no Custom Sorting"):
        return
    press(x, centre(entry))

    def page_rows():
        found = sorted((box[1], text, box) for text, kind, box in accessibles(program.pid)
                       if text in names and box[0] > sidebar_edge(program.pid) and box[2] > 0 and box[1] >= 0)
        return found if len(found) == 2 else None
    ordered = settled(page_rows, what="both playlists standing still on the Custom Sorting page")
    if not check(ordered is not None, "Custom Sorting does not list both playlists"):
        return
    x.screenshot(window, shots / "03-custom-sorting.png")
    (top_y, top_name, top_box), (_, low_name, low_box) = ordered
    check([top_name, low_name] == ["Evening", "Road trip"], f"Custom Sorting lists {[top_name, low_name]}")
    # The handle sits at the start of the row, left of the name.
    handle = (low_box[0] - 20, centre(low_box)[1])
    drag(x, handle, (handle[0], handle[1] - (centre(low_box)[1] - centre(top_box)[1]) - 8))
    moved = wait_for(lambda: local_order(home, names) == ["Road trip", "Evening"], step=0.3)
    check(moved, f"the library keeps the order {local_order(home, names)}")
    check(wait_for(lambda: sidebar_playlists(program.pid, names) == ["Road trip", "Evening"], step=0.3),
          f"the sidebar shows {sidebar_playlists(program.pid, names)} after the drag")
    x.screenshot(window, shots / "04-sorted.png")
    check(server_titles(address, first["id"]) == chosen, "the drag changed the songs on the server")


if __name__ == "__main__":
    main()
    failures.extend(login_test.failures)
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)
