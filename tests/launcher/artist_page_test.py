#!/usr/bin/python3
"""A user who has just logged in opens an artist and cleans up its copies,
under Xvfb with real mouse events, on a Subsonic peer of its own whose library
holds a live copy of one song on a second album: the artist's page opens on
its Albums tab, newest album first; a tap on the live album opens its songs and
a double click plays one. The "More" menu's "Duplicate Song Detection" lists
the song's group; its copies each offer Play, which plays that copy at once,
and Add to Playlist, which puts it into a playlist on the server (the card then
counts the playlist). The line that deletes a copy's file is offered only for
an absolute path, which a Subsonic server does not give.

Usage: artist_page_test.py <program> <state folder for the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import json
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
from pathlib import Path

from mutagen.id3 import ID3, TALB, TDRC, TIT2

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from login_test import peer_songs, playerctl  # noqa: E402
from xsession import (XServer, accessible_nodes, accessible_texts, announcements, artifacts_dir, left,  # noqa: E402
                      left_to_end, program_environment, running, settled, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
PEER_SCRIPTS = Path(__file__).resolve().parent.parent / "scripts" / "supysonic"
ARTIST = "Ada Vale"
# The peer's song (tests/scripts/supysonic/make_music.py) and the live copy made here.
ORIGINAL, ORIGINAL_ALBUM = "Morning Tide", "Harbour Lights"
LIVE, LIVE_ALBUM = "Morning Tide (Live)", "Live at Sea"
PLAYLIST = "Keepers"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def accessibles(pid):
    return [(name, role, (x, y, w, h)) for name, role, x, y, w, h in accessible_texts(pid)]


def on_screen(box):
    return box[2] > 0 and box[3] > 0 and box[0] >= 0 and box[1] >= 0


def named(pid, name, role=None, right_of=None):
    for text, kind, box in accessibles(pid):
        if text == name and (role is None or kind == role) and on_screen(box):
            if right_of is None or box[0] > right_of:
                return box
    return None


def all_named(pid, name, right_of=0):
    """Every box of that name right of the sidebar, top to bottom."""
    return sorted({box for text, kind, box in accessibles(pid)
                   if text == name and on_screen(box) and box[0] > right_of}, key=lambda b: (b[1], b[0]))


def centre(box):
    return box[0] + box[2] // 2, box[1] + box[3] // 2


def enabled_named(pid, name, right_of=0):
    """The box of the enabled object of that name, or None."""
    import pyatspi
    for node in accessible_nodes(pid):
        try:
            if node.name != name or not node.getState().contains(pyatspi.STATE_ENABLED):
                continue
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            box = (box.x, box.y, box.width, box.height)
        except Exception:
            continue
        if on_screen(box) and box[0] > right_of:
            return box
    return None


def press(x, point, times=1):
    # The program gets the motion before the press; --sync has moved the pointer.
    x.xdotool("mousemove", "--sync", str(point[0]), str(point[1]))
    x.xdotool("click", "--repeat", str(times), "--delay", "80", "1")


def page_names(pid, edge):
    """The names the page right of the sidebar shows."""
    return {text for text, kind, box in accessibles(pid) if on_screen(box) and box[0] > edge}


def sidebar_edge(pid):
    box = named(pid, "Music Library")
    return box[0] + 190 if box else 0


def rest(address, method, **params):
    query = {"u": "alice", "p": "enc:" + login_test.PASSWORD.encode().hex(), "v": "1.12.0", "c": "test",
             "f": "json", **params}
    with urllib.request.urlopen(f"{address}/rest/{method}.view?{urllib.parse.urlencode(query)}", timeout=left_to_end()) as r:
        return json.loads(r.read().decode())["subsonic-response"]


def playlist_titles(address, name):
    for playlist in rest(address, "getPlaylists").get("playlists", {}).get("playlist", []):
        if playlist.get("name") == name:
            entries = rest(address, "getPlaylist", id=playlist["id"]).get("playlist", {}).get("entry", [])
            return [entry.get("title") for entry in entries]
    return None


def close_now_playing(x, window, program, opened=True):
    """Shuts the now-playing panel a song opened: a click on the cover in its bar,
    right after the 200 px of play buttons. With opened False the song need not
    have opened it (a Play button leaves the page in front), and a panel that is
    down stays down."""
    # The bar's cover says which way it moves the panel.
    if not opened:
        if named(program.pid, "Close Now Playing") is None:
            return
    elif not check(wait_for(lambda: named(program.pid, "Close Now Playing"), what="the now-playing panel up"),
                   "the song did not open the now-playing panel"):
        return
    frame = next((box for text, kind, box in accessibles(program.pid) if kind == "frame" and on_screen(box)), None)
    if frame is None:
        return
    wx, wy, ww, wh = frame
    press(x, (wx + 230, wy + wh - 32))
    check(wait_for(lambda: named(program.pid, "Open Now Playing"), what="the now-playing panel down"),
          "a click on the bar's cover did not shut the now-playing panel")


def start_peer():
    """A peer of this test alone: the shared library plus the live copy, scanned again."""
    subprocess.run(["sh", str(PEER_SCRIPTS / "start.sh"), str(PEER)], check=True, stdout=subprocess.DEVNULL)
    source = PEER / "music" / "Ada Vale" / "Harbour Lights" / "01 Morning Tide.mp3"
    copy = PEER / "music" / "Ada Vale" / LIVE_ALBUM / "01 Morning Tide (Live).mp3"
    copy.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(source, copy)
    tags = ID3(copy)
    tags.setall("TIT2", [TIT2(encoding=3, text=LIVE)])
    tags.setall("TALB", [TALB(encoding=3, text=LIVE_ALBUM)])
    tags.setall("TDRC", [TDRC(encoding=3, text="2022")])
    tags.save(copy)
    subprocess.run(["/usr/bin/supysonic-cli", "folder", "scan", "--foreground", "Music"], cwd=PEER, check=True,
                   stdout=subprocess.DEVNULL)
    address = f"http://127.0.0.1:{(PEER / 'port').read_text().strip()}"
    rest(address, "createPlaylist", name=PLAYLIST)
    return address


def out_of_time(signum, frame):
    raise TimeoutError("the test ran out of its time")


def step(text):
    print(f"[{time.strftime('%H:%M:%S')}] {text}", file=sys.stderr, flush=True)


def main():
    x = None
    # Ends before CTest's limit, so that the peer of this test is always stopped.
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(int(left()) + 10)
    try:
        address = start_peer()
        x = XServer()
        shots = artifacts_dir("artist-page")
        with tempfile.TemporaryDirectory(prefix="tolvane-artist-") as folder:
            home = Path(folder)
            env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
            with running(PROGRAM, env, home, check, failures) as program:
                run(x, program, home, address, shots)
    except TimeoutError as error:
        check(False, str(error))
    finally:
        signal.alarm(0)
        if x:
            x.stop()
        subprocess.run(["sh", str(PEER_SCRIPTS / "stop.sh"), str(PEER)], check=False)


def run(x, program, home, address, shots):
    window = x.main_window(program.pid)
    # The login test reads the same peer folder (its second argument).
    if not login_test.run(x, program, home, address, peer_songs(), shots):
        return
    edge = sidebar_edge(program.pid)

    # The artist's page opens on its Albums tab, the newest album first.
    entry = wait_for(lambda: named(program.pid, "Artists"), step=0.5)
    if not check(entry is not None, "no sidebar entry named Artists"):
        return
    press(x, centre(entry))
    artist = wait_for(lambda: named(program.pid, ARTIST, right_of=edge), step=0.5)
    if not check(artist is not None, f"the artists page does not list {ARTIST!r}"):
        return
    press(x, centre(artist))

    def album_tiles():
        live, original = named(program.pid, LIVE_ALBUM, right_of=edge), named(program.pid, ORIGINAL_ALBUM, right_of=edge)
        return (live, original) if live and original else None
    tiles = settled(album_tiles, step=0.5, what="both album tiles standing still")
    x.screenshot(window, shots / "01-albums-tab.png")
    if not check(tiles is not None, f"the Albums tab does not show {LIVE_ALBUM!r} and {ORIGINAL_ALBUM!r}"):
        return
    live, original = tiles
    check((live[1], live[0]) < (original[1], original[0]), "the 2022 album does not come before the 2019 one")
    for tab in ("Albums", "Songs", "Similar"):
        check(named(program.pid, tab, right_of=edge + 200) is not None, f"the artist page has no {tab} tab")

    # The live album's songs; a double click plays one.
    press(x, centre(live))
    row = wait_for(lambda: next((b for t, k, b in accessibles(program.pid)
                                 if k == "list item" and t == LIVE and on_screen(b)), None), step=0.5)
    if not check(row is not None, f"the album's page does not list {LIVE!r}"):
        return
    # The songs last two seconds: what the media controls announced is what played.
    with announcements() as (titles, states):
        since = titles.mark(), states.mark()
        press(x, (row[0] + row[2] // 4, centre(row)[1]), 2)
        playing = wait_for(lambda: states.played(LIVE, since), step=0.2, what=f"{LIVE!r} announced playing")
    check(playing, f"a double click on {LIVE!r} did not play it: {playerctl('metadata', 'title')!r}; "
          f"announced {states.story(since)}")
    x.screenshot(window, shots / "02-album-playing.png")

    step("the album song plays")
    # The now-playing panel that opened with the song shuts again; back
    # on the artist page, "More" opens the duplicates of its songs.
    close_now_playing(x, window, program)
    on_artist_page = None
    for _ in range(3):
        back = wait_for(lambda: named(program.pid, "Back", role="push button") or named(program.pid, "Back"),
                        step=0.3)
        if not check(back is not None, "no back button"):
            return
        before = page_names(program.pid, edge)
        press(x, centre(back))
        # Back shows the page below, the artist's or one on the way to it.
        wait_for(lambda: named(program.pid, "Similar", right_of=edge) or page_names(program.pid, edge) != before,
                 step=0.3, what="the page Back goes to")
        on_artist_page = named(program.pid, "Similar", right_of=edge)
        if on_artist_page:
            break
    if not check(on_artist_page is not None, "the back button did not go back to the artist page"):
        return
    more = wait_for(lambda: (all_named(program.pid, "More", edge) or [None])[0], step=0.5)
    if not check(more is not None, "the artist page has no More button"):
        return
    press(x, centre(more))
    # The entry is enabled once the analysis of the artist's songs has run.
    entry = settled(lambda: enabled_named(program.pid, "Duplicate Song Detection"),
                    what="an enabled Duplicate Song Detection standing still in the More menu")
    if not check(entry is not None, "the More menu has no enabled Duplicate Song Detection"):
        return
    x.screenshot(window, shots / "03-more-menu.png")
    step("the More menu offers the duplicates")
    press(x, centre(entry))
    group = settled(lambda: named(program.pid, ORIGINAL, right_of=edge), what=f"the group {ORIGINAL!r} standing still")
    x.screenshot(window, shots / "04-duplicates.png")
    if not check(group is not None, f"the duplicates page does not list the group {ORIGINAL!r}"):
        return
    press(x, centre(group))

    def cards():
        plays = all_named(program.pid, "Play", edge)
        return plays if len(plays) == 2 else None
    plays = settled(cards, what="two Play buttons standing still")
    x.screenshot(window, shots / "05-copies.png")
    if not check(plays is not None, "the detail page does not show two copies with a Play button"):
        return
    # The original, with the earlier release date, comes first.
    first_title = f"{ORIGINAL} - {ORIGINAL_ALBUM}"
    title_box = named(program.pid, first_title, right_of=edge)
    check(title_box is not None and title_box[1] < plays[0][1], f"the first card is not {first_title!r}")
    check(any(text.endswith("Earlier release date") for text, kind, box in accessibles(program.pid)
              if on_screen(box) and box[0] > edge), "no card says Earlier release date")

    step("the copies are shown")
    # Play: the first copy plays at once.
    with announcements() as (titles, states):
        since = titles.mark(), states.mark()
        press(x, centre(plays[0]))
        playing = wait_for(lambda: states.played(ORIGINAL, since), step=0.2,
                           what=f"{ORIGINAL!r} announced playing")
    check(playing, f"Play on the first copy did not play {ORIGINAL!r}: {playerctl('metadata', 'title')!r}; "
          f"announced {states.story(since)}")
    x.screenshot(window, shots / "05-copy-playing.png")
    close_now_playing(x, window, program, opened=False)

    step("the copy played")
    # Add to Playlist: the second copy goes into Keepers on the server.
    adds = all_named(program.pid, "Add to Playlist", edge)
    if not check(len(adds) == 2, f"the cards show {len(adds)} Add to Playlist buttons"):
        return
    press(x, centre(adds[1]))
    target = settled(lambda: named(program.pid, PLAYLIST, right_of=edge),
                     what=f"{PLAYLIST!r} standing still in the add sheet")
    x.screenshot(window, shots / "06-add-sheet.png")
    if not check(target is not None, f"the add sheet does not offer {PLAYLIST!r}"):
        return
    press(x, centre(target))
    added = wait_for(lambda: playlist_titles(address, PLAYLIST) == [LIVE], step=0.5)
    check(added, f"the server's {PLAYLIST!r} holds {playlist_titles(address, PLAYLIST)}, not [{LIVE!r}]")
    counted = wait_for(lambda: any(text.endswith("Added to 1 playlists") for text, kind, box in accessibles(program.pid)
                                   if on_screen(box) and box[0] > edge), step=0.5)
    check(counted, "the copy's card does not count the playlist it went into")

    step("added to the playlist")
    # Copy: offered only with a delete line, which needs an absolute path;
    # Subsonic servers give paths inside their music folder.
    with sqlite3.connect(f"file:{next(home.glob('.local/share/**/tolvane.db'))}?mode=ro", uri=True) as db:
        paths = [row[0] or "" for row in db.execute("SELECT path FROM song WHERE title = ?", (ORIGINAL,))]
    copies = all_named(program.pid, "Copy", edge)
    if paths and paths[0].startswith("/"):
        if check(copies, "the cards have no Copy button"):
            press(x, centre(copies[0]))
            check(wait_for(lambda: named(program.pid, "Copy Success"), step=0.2),
                  "Copy did not say Copy Success")
    else:
        check(not copies, f"a Copy button is offered for the relative path {paths}")
    x.screenshot(window, shots / "07-after-actions.png")


if __name__ == "__main__":
    main()
    failures.extend(login_test.failures)
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)
