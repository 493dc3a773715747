#!/usr/bin/python3
"""A user who has just logged in selects songs on the songs page and acts on
them, under Xvfb with real mouse and key events: the header's multi-select
button turns the rows into check boxes and puts the selection bar in the
control bar's place; a click selects one song, Down and Enter the next; the
bar's "Add to Playlist" opens the "Add" sheet, whose "Create Playlist" makes a
new playlist holding exactly the selected songs, which the Subsonic peer then
lists; the mode has ended and the control bar has its own controls again.
The new playlist's page, renamed from its "More" menu, takes the new name as
its title.
Then a song whose artist id the server does not know says so from its
menu's "Artist" and stays on the list; another song's "Artist" asks the server,
opens the artist's page, and the library file holds the artist again. The
program talks to the peer through a small front on loopback that answers the
one call the peer lacks ("getArtistInfo2", an empty artist information) and
hands every other request to the peer unchanged.
The selection mode is then shown in light and dark, in English and Chinese.
Everything is found by name over the accessibility bus.

Usage: songs_selection_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import http.server
import json
import sqlite3
import sys
import tempfile
import threading
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from login_test import PASSWORD, USER, peer_songs  # noqa: E402
from programrun import write_groups  # noqa: E402
from xsession import (Program, XServer, accessible_nodes, artifacts_dir, ended, focused_text, left_to_end,  # noqa: E402
                      log_text, peer_address, program_environment, settled, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
PLAYLIST = "Picked by the selection test"
RENAMED = "Picked and renamed"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def shown(pid):
    """The named accessibles that are visible and lie on screen: (name, role, box)."""
    import pyatspi
    found = []
    for node in accessible_nodes(pid):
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


def named(pid, name, role=None, below=None):
    for text, kind, box in shown(pid):
        if text == name and (role is None or kind == role) and (below is None or box[1] > below):
            return box
    return None


def centre(box):
    return box[0] + box[2] // 2, box[1] + box[3] // 2


def press(x, point):
    # The program gets the motion before the press; --sync has moved the pointer.
    x.xdotool("mousemove", "--sync", str(point[0]), str(point[1]))
    x.xdotool("click", "1")


def checked(pid, titles):
    """The titles whose row's check box is checked (the selection mode's rows)."""
    import pyatspi
    found = set()
    for node in accessible_nodes(pid):
        try:
            if node and node.name in titles and node.getRoleName() == "check box" \
                    and node.getState().contains(pyatspi.STATE_CHECKED):
                found.add(node.name)
        except Exception:
            continue
    return found


def library_titles(home):
    library = next(home.glob(".local/share/**/tolvane.db"))
    with sqlite3.connect(f"file:{library}?mode=ro", uri=True) as db:
        return {row[0] for row in db.execute("SELECT title FROM song")}


def rows(pid, titles):
    """The song rows on screen, top to bottom: (y, title, box)."""
    return sorted((box[1], text, box) for text, kind, box in shown(pid) if kind == "list item" and text in titles)


def rest(address, method, **params):
    query = {"u": USER, "p": PASSWORD, "v": "1.16.1", "c": "songs-selection-test", "f": "json", **params}
    with urllib.request.urlopen(f"{address}/rest/{method}?{urllib.parse.urlencode(query)}", timeout=left_to_end()) as answer:
        return json.load(answer)["subsonic-response"]


def server_playlist(address, name):
    for playlist in rest(address, "getPlaylists").get("playlists", {}).get("playlist", []):
        if playlist.get("name") == name:
            return playlist
    return None


def server_titles(address, playlist_id):
    entries = rest(address, "getPlaylist", id=playlist_id).get("playlist", {}).get("entry", [])
    return sorted(entry.get("title") for entry in entries)


class PeerFront:
    """An HTTP front on 127.0.0.1 for the peer at `address`."""

    def __init__(self, address):
        peer = address

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                if path.rstrip("/").split("/")[-1].removesuffix(".view") == "getArtistInfo2":
                    self.answer(200, "text/xml", b'<?xml version="1.0" encoding="UTF-8"?><subsonic-response '
                                b'xmlns="http://subsonic.org/restapi" status="ok" version="1.16.1">'
                                b'<artistInfo2/></subsonic-response>')
                    return
                self.forward(None)

            def do_POST(self):
                self.forward(self.rfile.read(int(self.headers.get("Content-Length") or 0)))

            def forward(self, body):
                opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
                request = urllib.request.Request(peer + self.path, data=body, method=self.command)
                if self.headers.get("Content-Type"):
                    request.add_header("Content-Type", self.headers["Content-Type"])
                try:
                    with opener.open(request, timeout=left_to_end()) as reply:
                        self.answer(reply.status, reply.headers.get("Content-Type", ""), reply.read())
                except urllib.error.HTTPError as error:
                    self.answer(error.code, error.headers.get("Content-Type", ""), error.read())

            def answer(self, status, kind, body):
                self.send_response(status)
                if kind:
                    self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    self.wfile.write(body)
                except (BrokenPipeError, ConnectionResetError):
                    # The program gave the request up (it ended, or a newer one replaced it).
                    pass

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.address = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def library(home):
    return next(home.glob(".local/share/**/tolvane.db"))


def lose_an_artist(home):
    """Gives one song an artist id the server does not know: (that song's
    title, another song's title, the other song's artist), or None."""
    with sqlite3.connect(library(home)) as db:
        # The song menu opens the first album artist, else the first artist.
        songs = db.execute("SELECT title, album_artist, artist FROM song WHERE artist_id NOT IN ('', '//') "
                           "ORDER BY title").fetchall()
        if len(songs) < 2 or songs[0][0] == songs[1][0]:
            return None
        unknown, (title, album_artists, artists) = songs[0][0], songs[1]
        db.execute("UPDATE song SET artist_id = '/no-such-artist/', album_artist_id = CASE WHEN album_artist_id "
                   "IS NULL THEN NULL ELSE '/no-such-artist/' END WHERE title = ?", (unknown,))
    return unknown, title, (album_artists or artists).strip("/").split("/")[0]


def artist_rows(home):
    with sqlite3.connect(f"file:{library(home)}?mode=ro", uri=True) as db:
        return {row[0] for row in db.execute("SELECT name FROM artist")}


def open_songs(x, pid, titles, label):
    entry = wait_for(lambda: named(pid, label), step=0.5)
    if not check(entry is not None, f"no sidebar entry named {label}"):
        return False
    press(x, centre(entry))
    return check(wait_for(lambda: rows(pid, titles), step=0.5), "the songs page shows none of the library's songs")


def start_selecting(x, pid, label):
    button = wait_for(lambda: named(pid, label, "push button") or named(pid, label), step=0.3)
    if not check(button is not None, f"the list header has no {label!r} button"):
        return False
    press(x, centre(button))
    return True


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = peer_songs()
    front = PeerFront(address)
    x = XServer()
    shots = artifacts_dir("songs-selection")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-songs-selection-") as folder:
            home = Path(folder)
            if not login_test.first_start_synced(x, PROGRAM, home, front.address, expected, shots) \
                    or login_test.failures:
                return
            try:
                act_on_a_selection(x, home, address, shots)
                open_artists_from_the_server(x, home, shots)
            finally:
                # The peer is shared: the playlist made here goes again.
                try:
                    for name in (PLAYLIST, RENAMED):
                        playlist = server_playlist(address, name)
                        if playlist:
                            rest(address, "deletePlaylist", id=playlist["id"])
                except OSError as error:
                    print(f"could not delete the playlist: {error}", file=sys.stderr)
            for dark, chinese in ((True, True), (True, False), (False, True)):
                shoot_the_selection_mode(x, home, shots, dark, chinese)
    finally:
        x.stop()
        front.stop()


def run_program(x, home, name, dark, chinese):
    write_groups(home, {"theme_settings": {"themeType": 2 if dark else 1}})
    extra = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
    if chinese:
        extra.update({"LANG": "zh_CN.UTF-8", "LANGUAGE": "zh_CN"})
    return Program(PROGRAM, program_environment(home, x.name, extra), home / f"{name}.out")


def act_on_a_selection(x, home, address, shots):
    titles = library_titles(home)
    with ended(run_program(x, home, "select", False, False), home, check, failures) as program:
        pid = program.pid
        window = x.main_window(pid)
        if not check(window is not None, "no window on screen"):
            return
        if not open_songs(x, pid, titles, "Songs") or not start_selecting(x, pid, "Multiple Selection"):
            return
        # The header now offers "Select All" and "Finished"; the control bar the selection's actions.
        check(wait_for(lambda: named(pid, "Select All"), step=0.3), "the header shows no Select All")
        add = wait_for(lambda: named(pid, "Add to Playlist"), step=0.3)
        if not check(add is not None, "the control bar shows no selection bar with Add to Playlist; the window "
                     f"shows {sorted({t for t, _, _ in shown(pid)})}"):
            return
        for name in ("Download", "Delete File", "Remove from Favorites"):
            check(named(pid, name) is not None, f"the selection bar has no {name}")
        check(named(pid, "Remove from Playlist") is None, "the library's songs offer Remove from Playlist")

        # A click selects the first row; Down and Enter the one below it.
        listed = rows(pid, titles)
        if not check(len(listed) >= 3, f"only {len(listed)} rows on screen"):
            return
        first, second = listed[0][1], listed[1][1]
        press(x, centre(listed[0][2]))
        if not check(wait_for(lambda: checked(pid, titles) == {first}), f"a click on {first!r} checks "
                     f"{checked(pid, titles)}, not that row alone"):
            return
        x.keys("Down", "Return")
        if not check(wait_for(lambda: checked(pid, titles) == {first, second}), f"Down and Enter left "
                     f"{checked(pid, titles)} checked, not {first!r} and {second!r}"):
            return
        x.screenshot(window, shots / "01-selection-light-en.png")
        check(named(pid, "Play Queue") is None, "the control bar shows its playback controls in the selection mode")
        check(not any("Play All" in t for t, _, _ in shown(pid)),
              "the list header shows Play All in the selection mode")

        press(x, centre(add))
        create = settled(lambda: named(pid, "Create Playlist"), what="the Add sheet's Create Playlist standing still")
        x.screenshot(window, shots / "02-add-sheet.png")
        if not check(create is not None, "the Add sheet has no Create Playlist"):
            return
        press(x, centre(create))
        if not check(wait_for(lambda: focused_text(pid) is not None),
                     "Create Playlist asks for no name in a focused text field"):
            return
        x.type(PLAYLIST)
        check(wait_for(lambda: focused_text(pid) == PLAYLIST),
              f"the name field holds {focused_text(pid)!r}, not {PLAYLIST!r}")
        x.screenshot(window, shots / "03-playlist-name.png")
        x.keys("Return")
        made = wait_for(lambda: server_playlist(address, PLAYLIST), step=0.5)
        if not check(made is not None, f"the server has no playlist named {PLAYLIST!r}"):
            return
        held = wait_for(lambda: (lambda t: t if t == sorted([first, second]) else None)(
            server_titles(address, made["id"])), step=0.5)
        check(held, f"the new playlist holds {server_titles(address, made['id'])}, not {sorted([first, second])}")

        # The action ended the mode: the bar and the header are back to their own.
        check(wait_for(lambda: named(pid, "Add to Playlist") is None and named(pid, "Select All") is None,
                       step=0.3), "the selection mode did not end after the playlist was made")
        check(wait_for(lambda: any("Play All" in t for t, _, _ in shown(pid)), step=0.3),
              "the list header shows no Play All after the selection mode")
        x.screenshot(window, shots / "04-after.png")
        rename_the_playlist(x, pid, window, address, shots)


def open_the_artist_of(x, pid, titles, title):
    """Searches the title and chooses "Artist" in its row's song menu."""
    field = wait_for(lambda: named(pid, "Search Song/Album/Artist"), step=0.3)
    if not check(field is not None, "no search field on the songs page"):
        return False
    press(x, centre(field))
    x.keys("ctrl+a", "BackSpace")
    x.type(title)
    # The list follows the field once its text has stopped changing; the row
    # is taken once it stands still where that search put it.
    check(wait_for(lambda: focused_text(pid) == title),
          f"the search field holds {focused_text(pid)!r}, not {title!r}")
    row = settled(lambda: (lambda r: r[0] if len(r) == 1 and r[0][1] == title else None)(rows(pid, titles)),
                  what=f"the one row {title!r} standing still")
    if not check(row is not None, f"searching {title!r} shows {[t for _, t, _ in rows(pid, titles)]}"):
        return False
    box = row[2]
    buttons = [b for text, kind, b in shown(pid)
               if text == "More" and b[1] <= box[1] + box[3] // 2 <= b[1] + b[3] and b[0] > box[0] + box[2] // 2]
    press(x, centre(buttons[0]) if buttons else (box[0] + box[2] - 24, box[1] + box[3] // 2))
    artist = wait_for(lambda: named(pid, "Artist"), step=0.3)
    if not check(artist is not None, f"the song menu of {title!r} has no Artist"):
        return False
    press(x, centre(artist))
    return True


def rename_the_playlist(x, pid, window, address, shots):
    """Opens the playlist from the sidebar and renames it from its page's menu."""
    def on_the_page(name):
        # The page's title lies right of the sidebar, which lists the playlist too.
        return next((box for text, _, box in shown(pid) if text == name and box[0] > 260), None)
    entry = wait_for(lambda: named(pid, PLAYLIST), step=0.5)
    if not check(entry is not None, f"the sidebar does not list {PLAYLIST!r}"):
        return
    press(x, centre(entry))
    if not check(wait_for(lambda: on_the_page(PLAYLIST), step=0.3), f"the page of {PLAYLIST!r} did not open"):
        return
    # The toolbar's, above the rows' own "More" buttons.
    more = wait_for(lambda: min((box for text, _, box in shown(pid) if text == "More"), key=lambda b: b[1],
                                default=None), step=0.3)
    if not check(more is not None, "no More button on the playlist's page"):
        return
    press(x, centre(more))
    rename = wait_for(lambda: named(pid, "Rename Playlist"), step=0.3)
    if not check(rename is not None, "the playlist's More menu has no Rename Playlist"):
        return
    press(x, centre(rename))
    if not check(wait_for(lambda: focused_text(pid) is not None), "Rename Playlist asks for no name in a "
                 "focused text field"):
        return
    x.keys("ctrl+a")
    x.type(RENAMED)
    check(wait_for(lambda: focused_text(pid) == RENAMED),
          f"the rename field holds {focused_text(pid)!r}, not {RENAMED!r}")
    x.screenshot(window, shots / "04-rename-dialog.png")
    x.keys("Return")
    check(wait_for(lambda: server_playlist(address, RENAMED), step=0.5), "the server did not take the new name")
    titled = wait_for(lambda: on_the_page(RENAMED), step=0.3)
    x.screenshot(window, shots / "04-renamed.png")
    check(titled, f"the playlist's page keeps its old title; it shows {sorted({t for t, _, _ in shown(pid)})}")
    check(on_the_page(PLAYLIST) is None, "the playlist's page still shows its old name")


def open_artists_from_the_server(x, home, shots):
    """A start of its own: the library file is changed while no program runs."""
    titles = library_titles(home)
    forgotten = lose_an_artist(home)
    if not check(forgotten is not None, "the library has no two songs with artists"):
        return
    unknown, title, real = forgotten
    with ended(run_program(x, home, "artist", False, False), home, check, failures) as program:
        pid = program.pid
        window = x.main_window(pid)
        if check(window is not None, "no window on screen") and open_songs(x, pid, titles, "Songs"):
            open_both_artists(x, pid, window, home, titles, unknown, title, real, shots)


def open_both_artists(x, pid, window, home, titles, unknown, title, real, shots):
    if not open_the_artist_of(x, pid, titles, unknown):
        return
    # The server was asked and refused; the list stays where it was.
    refused = wait_for(lambda: "artistDetailExt error" in log_text(home), step=0.3)
    # The refusal is handled where it is logged: the menu has closed and no page opened.
    wait_for(lambda: named(pid, "Artist") is None, what="the song menu closed")
    x.screenshot(window, shots / "06-artist-unknown.png")
    check(refused, "the server was not asked for the unknown artist")
    check(named(pid, "Search Song/Album/Artist") is not None and named(pid, "Artist") is None,
          "the songs page went away for an artist the server lacks")

    if not open_the_artist_of(x, pid, titles, title):
        return
    page = wait_for(lambda: named(pid, real), step=0.5)
    x.screenshot(window, shots / "07-artist-from-the-server.png")
    check(page is not None, f"the artist page does not show {real!r}; the window shows "
          f"{sorted({t for t, _, _ in shown(pid)})}")
    check(wait_for(lambda: real in artist_rows(home), step=0.5),
          f"the library file does not hold the artist {real!r} the server gave")


def shoot_the_selection_mode(x, home, shots, dark, chinese):
    titles = library_titles(home)
    variant = ("dark" if dark else "light") + ("-zh" if chinese else "-en")
    program = run_program(x, home, variant, dark, chinese)
    try:
        pid = program.pid
        window = x.main_window(pid)
        if not check(window is not None, f"no window ({variant})"):
            return
        if not open_songs(x, pid, titles, "歌曲" if chinese else "Songs"):
            return
        if not start_selecting(x, pid, "多选" if chinese else "Multiple Selection"):
            return
        bar = wait_for(lambda: named(pid, "添加到歌单" if chinese else "Add to Playlist"), step=0.3)
        check(bar is not None, f"no selection bar ({variant})")
        listed = rows(pid, titles)
        for count, (_, title, box) in enumerate(listed[:2], 1):
            press(x, centre(box))
            check(wait_for(lambda: len(checked(pid, titles)) == count),
                  f"a click on {title!r} leaves {checked(pid, titles)} checked ({variant})")
        x.screenshot(window, shots / f"05-selection-{variant}.png")
    finally:
        program.terminate()


if __name__ == "__main__":
    main()
    failures.extend(login_test.failures)
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)
