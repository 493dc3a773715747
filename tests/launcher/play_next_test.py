#!/usr/bin/python3
"""A user who has just logged in plays a song of the library's songs and picks
the song to hear after it, under Xvfb with real mouse and key events: a double
click on a row of the songs page plays it; the "More" button of a row further
down opens that song's action sheet, whose "Play Next" puts the song in the
queue right after the one playing; the queue sheet, opened from the control
bar, shows it there, and Escape closes it. The songs list plays one song on repeat, so the current
entry stays put while the test reads the queue. Everything is found by name
over the accessibility bus.

Usage: play_next_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from login_test import peer_songs, playerctl  # noqa: E402
from programrun import write_groups  # noqa: E402
from songs_page_test import centre, library_titles, named, press, rows, shown  # noqa: E402
from xsession import (XServer, announcements, artifacts_dir, finish, peer_address, program_environment,  # noqa: E402
                      running, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
# The songs list's play mode (all, shuffle, one): one song on repeat.
SINGLE_LOOP = 2
failures = login_test.failures
check = login_test.check


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    x = XServer()
    shots = artifacts_dir("play-next")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-play-next-") as folder:
            home = Path(folder)
            # The now-playing panel stays shut when a song starts: the list stays in view.
            write_groups(home, {"play_mode_settings": {"allSong": SINGLE_LOOP},
                                "personalization": {"autoOpenPlayingPage": False}})
            env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
            with running(PROGRAM, env, home, check, failures) as program:
                run(x, program, home, address, shots)
    finally:
        x.stop()


def run(x, program, home, address, shots):
    pid = program.pid
    window = x.main_window(pid)
    if not login_test.run(x, program, home, address, peer_songs(), shots):
        return
    titles = library_titles(home)
    # A taller window: the rows the test uses stand clear of the control bar.
    x.resize(window, 1000, 880)
    songs = wait_for(lambda: named(pid, "Songs"), step=0.5)
    if not check(songs is not None, "no sidebar entry named Songs"):
        return
    press(x, centre(songs))
    shown_rows = wait_for(lambda: (r := rows(pid, titles)) and len(r) >= 3 and r, step=0.5)
    if not check(shown_rows, f"the songs page shows fewer than three songs: {rows(pid, titles)}"):
        return
    # The first row plays; the third is to be heard next, in place of the
    # second, which follows the first in the queue of the list.
    playing, chosen = shown_rows[0][1], shown_rows[2][1]
    box = shown_rows[0][2]
    # The songs last two seconds: what the media controls announced is what played.
    with announcements() as (titles_announced, states):
        since = titles_announced.mark(), states.mark()
        press(x, (box[0] + box[2] // 4, box[1] + box[3] // 2), 2)
        started = wait_for(lambda: states.played(playing, since), step=0.2, what=f"{playing!r} announced playing")
    if not check(started, f"a double click on {playing!r} did not play it: {playerctl('metadata', 'title')!r}; "
                 f"announced {states.story(since)}"):
        return
    x.screenshot(window, shots / "01-playing.png")

    # The chosen row's More button opens its action sheet.
    row = wait_for(lambda: next((r for r in rows(pid, titles) if r[1] == chosen), None), step=0.3)
    if not check(row is not None, f"{chosen!r} is no longer shown"):
        return
    box = row[2]
    more = [b for text, kind, b in shown(pid)
            if text == "More" and b[1] <= box[1] + box[3] // 2 <= b[1] + b[3] and b[0] > box[0] + box[2] // 2]
    press(x, centre(more[0]) if more else (box[0] + box[2] - 24, box[1] + box[3] // 2))
    entry = wait_for(lambda: named(pid, "Play Next"), step=0.3)
    x.screenshot(window, shots / "02-sheet.png")
    if not check(entry is not None, f"the action sheet of {chosen!r} did not open with a Play Next entry; the window "
                 f"shows {sorted({t for t, _, _ in shown(pid)})}"):
        return
    press(x, centre(entry))
    check(wait_for(lambda: named(pid, "Play Next") is None, step=0.3), "the action sheet stays open")

    # The queue sheet's rows, top to bottom: each holds a Remove button; the
    # songs list's rows under the sheet hold their More buttons.
    def queue_titles():
        found = shown(pid)

        def holds(box, name):
            points = [centre(b) for t, _, b in found if t == name]
            return any(box[0] <= px < box[0] + box[2] and box[1] <= py < box[1] + box[3] for px, py in points)
        return [t for _, t in sorted((b[1], t) for t, kind, b in found if kind == "list item" and t in titles
                                     and holds(b, "Remove") and not holds(b, "More"))]

    def after_playing():
        order = queue_titles()
        at = order.index(playing) if playing in order else -1
        return order[at + 1] if 0 <= at < len(order) - 1 else None
    queue = wait_for(lambda: named(pid, "Play Queue", "push button"), step=0.3)
    if not check(queue is not None, "no Play Queue button in the control bar"):
        return
    press(x, centre(queue))
    following = wait_for(lambda: after_playing() == chosen, step=0.3)
    x.screenshot(window, shots / "03-queue.png")
    check(following, f"after Play Next on {chosen!r} the queue holds {queue_titles()}: "
          f"{after_playing()!r} follows {playing!r}")
    check(playerctl("metadata", "title") == playing, f"{playerctl('metadata', 'title')!r} plays, not {playing!r}")
    # Escape closes the sheet, as a click beside it does.
    x.keys("Escape")
    check(wait_for(lambda: not queue_titles(), step=0.3), f"Escape left the queue sheet open: {queue_titles()}")


if __name__ == "__main__":
    finish(main, failures)
