#!/usr/bin/python3
"""A user who has just logged in downloads a whole album, under Xvfb with real
mouse events: the sidebar's "Albums" lists the peer's albums; an album opens
its songs; the "More" menu's "Download All" opens the download settings, whose
"Start Download" queues every song of the album; every song lands in the
download folder byte for byte as the peer holds it, and the download manager
then has nothing left to do. Everything is found by name over the
accessibility bus.

Usage: album_download_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import filecmp
import sqlite3
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from login_test import peer_songs  # noqa: E402
from songs_page_test import centre, named, press, shown  # noqa: E402
from xsession import (XServer, artifacts_dir, finish, peer_address, program_environment, running, settled,  # noqa: E402
                      wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
# One list with the login's own checks, so that a failed login fails the test.
failures = login_test.failures
check = login_test.check


def album_songs(home):
    """The album with the most songs in the library file, and its song titles."""
    library = next(home.glob(".local/share/**/tolvane.db"))
    with sqlite3.connect(f"file:{library}?mode=ro", uri=True) as db:
        album = db.execute("SELECT album FROM song GROUP BY album_id ORDER BY count(*) DESC, album LIMIT 1").fetchone()[0]
        titles = {row[0] for row in db.execute("SELECT title FROM song WHERE album = ?", (album,))}
    return album, titles


def downloaded(home):
    """The downloaded files by name: the download folder lies in the program's data folder."""
    return {path.name: path for path in home.glob(".local/share/**/songs/*") if path.is_file()}


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = peer_songs()
    x = XServer()
    shots = artifacts_dir("album-download")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-album-download-") as folder:
            home = Path(folder)
            env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
            with running(PROGRAM, env, home, check, failures) as program:
                run(x, program, home, address, expected, shots)
    finally:
        x.stop()


def run(x, program, home, address, expected, shots):
    pid = program.pid
    window = x.main_window(pid)
    if not login_test.run(x, program, home, address, expected, shots):
        return
    album, titles = album_songs(home)

    albums = wait_for(lambda: named(pid, "Albums"), step=0.5)
    if not check(albums is not None, "no sidebar entry named Albums"):
        return
    press(x, centre(albums))
    tile = wait_for(lambda: named(pid, album), step=0.5)
    if not check(tile is not None, f"the albums page shows no album {album!r}"):
        return
    press(x, centre(tile))
    if not check(wait_for(lambda: all(named(pid, t) for t in titles), step=0.5),
                 f"the album's page does not list {sorted(titles)}"):
        return

    more = wait_for(lambda: named(pid, "More", "push button") or named(pid, "More"), step=0.3)
    if not check(more is not None, "no More button on the album's page"):
        return
    press(x, centre(more))
    entry = wait_for(lambda: named(pid, "Download All"), step=0.3)
    if not check(entry is not None, "the More menu has no Download All"):
        return
    press(x, centre(entry))
    start = settled(lambda: named(pid, "Start Download"), what="Start Download standing still")
    x.screenshot(window, shots / "01-download-settings.png")
    if not check(start is not None, "the download settings show no Start Download"):
        return
    press(x, centre(start))

    # Small files finish at once: the files themselves tell the downloads ended.
    originals = {path.name: path for path in (PEER / "music").rglob("*") if path.is_file()}

    def complete():
        files = downloaded(home)
        names = {title: [name for name in files if title in name] for title in titles}
        return files if all(len(found) == 1 and found[0] in originals
                            and filecmp.cmp(files[found[0]], originals[found[0]], shallow=False)
                            for found in names.values()) else None
    files = wait_for(complete, step=0.5)
    check(files, f"the download folder does not hold the album's songs as the peer does: {sorted(downloaded(home))}")

    # Finished downloads leave the download manager: nothing of the album waits there.
    manage = wait_for(lambda: named(pid, "Download Manage"), step=0.3)
    if not check(manage is not None, "no sidebar entry named Download Manage"):
        return
    press(x, centre(manage))
    empty = wait_for(lambda: named(pid, "No download task"), step=0.3)
    x.screenshot(window, shots / "02-download-manager.png")
    check(empty, f"the download manager still lists {[t for t, _, _ in shown(pid) if t.split(' ')[0] in titles]}")


if __name__ == "__main__":
    finish(main, failures)
