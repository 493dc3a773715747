#!/usr/bin/env python3
"""Starts the built program three times on one temporary home: the queue each
run leaves is the queue the next one shows.

The home holds a server whose address refuses connections (its connection
check ends at once, and the start-up goes on), three songs in the library file
with their audio in the songs cache, and a saved queue standing on the second
song. The second start must restore it paused at its position in the real
player; the test then skips to the third song over the desktop media controls,
and the third start must come back on the third song with the queue the
program saved itself. Runs inside a private D-Bus session with a
keyring of its own; the audio goes to ALSA's null device.
"""
import json
import os
import socket
import sqlite3
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from program_test import environment  # noqa: E402
from programrun import day_log, read_group, report, start_and_end, write_groups  # noqa: E402
from waiting import left_to_end, wait_for  # noqa: E402

PROGRAM = Path(sys.argv[1])
PLAYER = "tolvane"
SERVER_ID = "srv1"
SONGS = [("S1", "Song one"), ("S2", "Song two"), ("S3", "Song three")]
SAVED_POSITION_MS = 2500


def row_id(item):
    return f"subsonic_{SERVER_ID}_sec1_{item}"


def refused_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def server_registry(port):
    return {
        "deviceId": "queuerestoretestdevice01",
        "clientName": "Tolvane",
        "clientVersion": "0.1.0",
        "device": "PC",
        "deviceName": "queue-restore-test",
        "osVersion": "1",
        "currentServerId": SERVER_ID,
        "servers": [{
            "id": SERVER_ID,
            "directMode": False,
            "nickname": "Refusing",
            "serverType": 0,
            "hosts": [{"url": f"http://127.0.0.1:{port}", "canModify": True}],
            "credentials": [{"username": "ann"}],
            "username": "ann",
        }],
    }


def find_one(home, pattern):
    found = sorted(home.rglob(pattern))
    return found[0] if found else None


def seed_library(home):
    """The three songs in the library file and their audio in the songs cache."""
    database = find_one(home, "*.db")
    songs_folder = find_one(home, "songs")
    if not database or not songs_folder:
        return [f"no library file or songs folder under {home} after the first start"]
    with sqlite3.connect(database) as db:
        for item, title in SONGS:
            db.execute(
                "INSERT INTO song (_id, server_type, server_id, section_id, item_id, title, album, artist,"
                " album_id, artist_id, type, duration, suffix) VALUES (?, 'subsonic', ?, 'sec1', ?, ?,"
                " 'Album', '/Ann/', 'AL1', '/AR1/', 'music', 6, 'm4a')",
                (row_id(item), SERVER_ID, item, title))
            db.execute("INSERT INTO local_song (_id) VALUES (?)", (row_id(item),))
    for item, _ in SONGS:
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=6",
                        "-c:a", "aac", str(songs_folder / f"{row_id(item)}.m4a")], check=True)
    return []


def saved_queue():
    return {
        "id": "queue-restore-test",
        "effectiveIndices": [0, 1, 2],
        "currentIndex": 1,
        "position": SAVED_POSITION_MS,
        "playMode": 0,
        "pageInfo": None,
        "songIds": [row_id(item) for item, _ in SONGS],
    }


def playerctl(*args):
    done = subprocess.run(["playerctl", "-p", PLAYER, *args], capture_output=True, text=True, timeout=left_to_end())
    return done.stdout.strip() if done.returncode == 0 else None


def position_near(expected_seconds):
    position = playerctl("position")
    try:
        return position is not None and abs(float(position) - expected_seconds) < 0.6
    except ValueError:
        return False


def run(home, label, during):
    """One start; answers its failures and the log lines it wrote."""
    env = environment(home)
    # The media controls need the session bus of this test.
    env["DBUS_SESSION_BUS_ADDRESS"] = os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")
    failures, new_lines = start_and_end(PROGRAM, env, home, label, during, "ended early with")
    report(label, home, failures, new_lines)
    return [f"{label}: {f}" for f in failures], new_lines


def first_start(home):
    # Up long enough to make its library file and folders and to check the server.
    ready = wait_for(lambda: playerctl("status"))
    return [] if ready else ["the media controls never came up"]


def second_start(home):
    failures = []
    title = wait_for(lambda: playerctl("metadata", "title"))
    if title != "Song two":
        return [f"the media controls show {title!r}, not the restored \"Song two\""]
    # The restored entry opens paused at the saved position.
    if not wait_for(lambda: position_near(SAVED_POSITION_MS / 1000)):
        failures.append(f"position {playerctl('position')} s, not the saved {SAVED_POSITION_MS / 1000} s")
    if playerctl("status") != "Paused":
        failures.append(f"status {playerctl('status')!r} after the restore, not \"Paused\"")
    # ALSA's null device takes a song at once: the third song plays, ends, and
    # being the last it stays current, paused at its start.
    playerctl("next")
    if not wait_for(lambda: playerctl("metadata", "title") == "Song three"):
        failures.append(f"after next the media controls show {playerctl('metadata', 'title')!r}")
    # The queue is saved a second after the playing state changed.
    saved = wait_for(lambda: (read_group(home, "last_playlist") or {}).get("currentIndex") == 2)
    if not saved:
        failures.append(f"the saved queue after the pause is {read_group(home, 'last_playlist')}")
    return failures


def third_start(home):
    title = wait_for(lambda: playerctl("metadata", "title"))
    if title != "Song three":
        return [f"the media controls show {title!r}, not the restored \"Song three\""]
    return []


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="tolvane-queue-") as folder:
        home = Path(folder)
        # ALSA's null device stands in for a sound card.
        (home / ".asoundrc").write_text("pcm.!default { type null }\n", encoding="utf-8")
        write_groups(home, {"music_server": server_registry(refused_port())})

        found, _ = run(home, "first start", first_start)
        failures += found
        failures += seed_library(home)
        write_groups(home, {"last_playlist": saved_queue()})

        found, lines = run(home, "second start", second_start)
        failures += found
        for expected in ("上次播放队列歌曲数量：3", "播放列表恢复完成"):
            if expected not in lines:
                failures.append(f"second start: no \"{expected}\" in the log")
        saved = read_group(home, "last_playlist") or {}
        if saved.get("songIds") != [row_id(item) for item, _ in SONGS] or saved.get("effectiveIndices") != [0, 1, 2]:
            failures.append(f"second start saved the queue as {saved}")

        found, lines = run(home, "third start", third_start)
        failures += found
        if "播放列表恢复完成" not in lines:
            failures.append("third start: no \"播放列表恢复完成\" in the log")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
