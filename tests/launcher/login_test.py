#!/usr/bin/python3
"""A new user's first start, under Xvfb with real key events: the program on an
empty home opens into the connect page; choosing Subsonic, typing the address
and credentials of a Subsonic server on loopback and pressing connect ends on
the desktop frame with that server current, and the synchronisation that
follows fills the library file with the server's songs. The secret goes to the
session's Secret Service, never into the preferences file.

A second start on that home, with a saved queue of one of the server's songs,
plays it over the desktop media controls: it streams through the local proxy
and leaves the server's file, byte for byte, in the songs cache.

Usage: login_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import json
import re
import sqlite3
import subprocess
import sys
import tempfile
from pathlib import Path
from urllib.parse import unquote, urlparse

sys.path.insert(0, str(Path(__file__).resolve().parent))
from programrun import write_groups  # noqa: E402
from xsession import (Program, XServer, artifacts_dir, click, find_bar, finish, log_text, peer_address,  # noqa: E402
                      left_to_end, program_environment, running, settled, still_window, wait_for, window_pixels)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
USER, PASSWORD = "alice", "s3cr3t!"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def song_count(home):
    files = list(home.glob(".local/share/**/tolvane.db"))
    if not files:
        return 0
    try:
        with sqlite3.connect(f"file:{files[0]}?mode=ro", uri=True, timeout=1) as db:
            return db.execute("SELECT COUNT(*) FROM song").fetchone()[0]
    except sqlite3.Error:
        return 0


def peer_songs():
    """How many tracks the peer scanned (its own database)."""
    with sqlite3.connect(f"file:{PEER / 'supysonic.db'}?mode=ro", uri=True) as db:
        return db.execute("SELECT COUNT(*) FROM track").fetchone()[0]


def preferences(home):
    path = home / ".config/Tolvane/preferences.ini"
    return path.read_text(encoding="utf-8") if path.exists() else ""


def music_server(text):
    """The server registry group of the preferences file."""
    match = re.search(r"^music_server=(.*)$", text, re.M)
    if not match:
        return {}
    return json.loads(json.loads(match.group(1)))


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = peer_songs()
    x = XServer()
    shots = artifacts_dir("login")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-login-") as folder:
            home = Path(folder)
            synced = False
            with running(PROGRAM, program_environment(home, x.name), home, check, failures) as program:
                synced = run(x, program, home, address, expected, shots)
            if synced and not failures:
                plays_through_the_proxy(x, home)
                if failures:
                    print("--- log\n" + log_text(home)[-6000:], file=sys.stderr)
        if not failures:
            quits_on_the_success_view(x, address, expected, shots)
    finally:
        x.stop()


def first_start_synced(x, program_path, home, address, expected, shots):
    """A first start that logs in with typed keys, enters the frame, waits
    until the library file holds every song of the peer, and ends. Answers
    whether it got there; what went wrong is in `failures`."""
    program = Program(program_path, program_environment(home, x.name), home / "login.out")
    try:
        window, button = log_in(x, program, home, address, shots / "login")
        if not check(button is not None, "the login did not end on the success view"):
            return False
        click(x, window, *button)
        count = wait_for(lambda: song_count(home) >= expected and song_count(home), step=0.5)
        return check(count == expected, f"the library file holds {song_count(home)} songs, not {expected}")
    finally:
        program.terminate()


def log_in(x, program, home, address, shots):
    """Types the server and its credentials into the connect page; answers the
    window and the success view's button, or None when the view never shows."""
    window = x.main_window(program.pid)
    if not check(window is not None, "no window on screen"):
        return None, None
    wait_for(lambda: "应用初始化完毕" in log_text(home))
    # Keys sent before a page has come up are lost: each step waits until the
    # window stands still.
    check(still_window(x, window), "the welcome page does not settle")
    x.screenshot(window, shots / "01-welcome.png")

    # The kinds list has the focus on its first row, Subsonic; Down and Up
    # move there and back.
    x.focus(window)
    x.keys("Down", "Up")
    still_window(x, window)
    x.screenshot(window, shots / "01-welcome-row.png")
    welcome = window_pixels(x, window)
    x.keys("Return")
    check(still_window(x, window, other_than=welcome), "Return on Subsonic does not open a form that settles")
    x.screenshot(window, shots / "02-form.png")
    # Return moves to the next field; on the password it sends the form.
    x.type(address)
    x.keys("Return")
    x.type(USER)
    x.keys("Return")
    x.type(PASSWORD)
    x.keys("Return")

    # The outcome's filled white button ("Enter Home Page") shows the success.
    # The view slides in: click only once the button stays where it is.
    button = settled(lambda: find_bar(x, window, (255, 255, 255), 200), step=0.5,
                     what="the success view's white button standing still")
    x.screenshot(window, shots / "03-status.png")
    return window, button


def run(x, program, home, address, expected, shots):
    window, button = log_in(x, program, home, address, shots)
    if not check(button is not None, "the login did not end on the success view"):
        return
    success = window_pixels(x, window)
    click(x, window, *button)
    # The frame takes the success view's place.
    still_window(x, window, other_than=success)
    x.screenshot(window, shots / "04-frame.png")

    # The server is current and its secret is not in the file.
    text = preferences(home)
    check(PASSWORD not in text, "the password is in the preferences file")
    registry = music_server(text)
    servers = registry.get("servers") or []
    check(len(servers) == 1 and servers[0]["hosts"][0]["url"] == address + "/"
          and registry.get("currentServerId") == servers[0]["id"],
          f"the server is not registered as current: {registry}")

    # The synchronisation fills the library file.
    count = wait_for(lambda: song_count(home) >= expected and song_count(home), step=0.5)
    check(count == expected, f"the library file holds {song_count(home)} songs, the server {expected}")
    x.screenshot(window, shots / "05-frame-synced.png")
    return True


def a_song_of_the_server(home):
    """A song of the library file whose title the server holds once: its row
    id and the server's file for it."""
    library = next(home.glob(".local/share/**/tolvane.db"))
    with sqlite3.connect(f"file:{PEER / 'supysonic.db'}?mode=ro", uri=True) as peer:
        unique = peer.execute(
            "SELECT title, path FROM track GROUP BY title HAVING COUNT(*) = 1 ORDER BY title").fetchall()
    with sqlite3.connect(f"file:{library}?mode=ro", uri=True) as db:
        for title, path in unique:
            row = db.execute("SELECT _id, suffix FROM song WHERE title = ?", (title,)).fetchone()
            if row:
                return row[0], title, Path(path)
    return None


def playerctl(*args):
    done = subprocess.run(["playerctl", "-p", "tolvane", *args], capture_output=True, text=True, timeout=left_to_end())
    return done.stdout.strip() if done.returncode == 0 else None


def plays_through_the_proxy(x, home):
    chosen = a_song_of_the_server(home)
    if not check(chosen is not None, "no song of the server with a title of its own in the library file"):
        return
    row_id, title, original = chosen
    (home / ".asoundrc").write_text("pcm.!default { type null }\n", encoding="utf-8")
    write_groups(home, {"last_playlist": {
        "id": "login-test", "effectiveIndices": [0], "currentIndex": 0, "position": 0, "playMode": 0,
        "pageInfo": None, "songIds": [row_id]}})
    program = Program(PROGRAM, program_environment(home, x.name), home / "second.out")
    try:
        shown = wait_for(lambda: playerctl("metadata", "title"))
        if not check(shown == title, f"the media controls show {shown!r}, not the restored {title!r}"):
            return
        playerctl("play")

        def cached():
            for path in home.glob(f".cache/**/songs/{row_id}.*"):
                if not path.name.endswith(".caching") and not Path(str(path) + ".caching").exists():
                    return path
            return None
        path = wait_for(cached, step=0.5)
        log = log_text(home)
        check("[player]开始播放" in log, "the second start never reported playing")
        if check(path is not None, "no complete cache file of the played song"):
            check(path.read_bytes() == original.read_bytes(),
                  f"the cache file {path.name} differs from the server's {original.name}")

        # The playing song's cover comes from its server and reaches the media controls as a file.
        def cover_file():
            url = playerctl("metadata", "mpris:artUrl") or ""
            if not url.startswith("file://"):
                return None
            file = Path(unquote(urlparse(url).path))
            return file if file.is_file() and file.stat().st_size > 0 else None
        cover = wait_for(cover_file, step=0.5)
        check(cover is not None, "the media controls show no cover file of the playing song, "
              f"artUrl {playerctl('metadata', 'mpris:artUrl')!r}")
    finally:
        code = program.terminate()
        check(code == 0, f"SIGTERM ended the second start with {code}")
        if failures:
            print("--- second start output\n" + program.tail(), file=sys.stderr)


def quits_on_the_success_view(x, address, expected, shots):
    """A user who closes the program while the login's success view still shows
    is not asked for the password again: the next start syncs the server."""
    with tempfile.TemporaryDirectory(prefix="tolvane-quit-") as folder:
        home = Path(folder)
        program = Program(PROGRAM, program_environment(home, x.name), home / "first.out")
        try:
            _, button = log_in(x, program, home, address, shots / "quit")
            check(button is not None, "the quick quit's login did not end on the success view")
        finally:
            code = program.terminate()
            check(code == 0, f"SIGTERM on the success view ended the program with {code}")
        if failures:
            return
        again = Program(PROGRAM, program_environment(home, x.name), home / "again.out")
        try:
            count = wait_for(lambda: song_count(home) >= expected and song_count(home), step=0.5)
            check(count == expected, "after a quit on the success view the next start synced "
                  f"{song_count(home)} of {expected} songs: its password was lost")
        finally:
            again.terminate()
            if failures:
                print("--- quick quit log\n" + log_text(home)[-6000:], file=sys.stderr)


if __name__ == "__main__":
    finish(main, failures)
