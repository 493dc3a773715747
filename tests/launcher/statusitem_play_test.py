#!/usr/bin/python3
"""The tray item's menu acting on the real player: a first start logs in to
the shared Subsonic peer and syncs its songs; the next start, with the
status-bar lyric on and a queue of three of its songs, registers its tray item
with a StatusNotifier watcher of the test's own. The menu's Play starts the
queue (seen over the desktop media controls), the tooltip names the song, and
the menu's Pause, offered in Play's place, pauses it.

Usage: statusitem_play_test.py <program> <state folder of the Subsonic peer> <sni_watcher>
Run inside a private session bus with an unlocked keyring.
"""
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test as login  # noqa: E402
from nowplaying_test import playerctl, songs_of_the_server  # noqa: E402
from programrun import write_groups  # noqa: E402
from statusitem_test import gdbus, menu_click, menu_layout  # noqa: E402
from xsession import (Program, XServer, artifacts_dir, click, ended, finish, peer_address,  # noqa: E402
                      left_to_end, program_environment, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
WATCHER = Path(sys.argv[3])
failures = login.failures
check = login.check


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = login.peer_songs()
    x = XServer(1280, 800)
    shots = artifacts_dir("statusitem-play")
    watcher = None
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-statusitem-play-") as folder:
            home = Path(folder)
            program = Program(PROGRAM, program_environment(home, x.name), home / "login.out")
            try:
                window, button = login.log_in(x, program, home, address, shots / "login")
                if not check(button is not None, "the login did not end on the success view"):
                    return
                click(x, window, *button)
                wait_for(lambda: login.song_count(home) >= expected, step=0.5)
            finally:
                program.terminate()
            songs = songs_of_the_server(home, 3)
            if not check(len(songs) >= 3, f"only {len(songs)} songs with titles of their own"):
                return
            write_groups(home, {"last_playlist": {
                "id": "statusitem-test", "effectiveIndices": list(range(len(songs))), "currentIndex": 0,
                "position": 0, "playMode": 0, "pageInfo": None, "songIds": [s[0] for s in songs]}})
            write_groups(home, {"player_settings": {"enableStatusBarLyric": True}})

            env = program_environment(home, x.name)
            watcher = subprocess.Popen([str(WATCHER)], env=env, stdout=subprocess.PIPE, text=True)
            check(watcher.stdout.readline().startswith("ready"), "the watcher did not start")
            with ended(Program(PROGRAM, env, home / "tray.out"), home, check, failures, start="tray start") as program:
                line = watcher.stdout.readline()
                if not check(line.startswith("registered "), f"no tray item registered; output:\n{program.tail()}"):
                    return
                service = line.split()[1]
                check(wait_for(lambda: "'Play'" in menu_layout(service), step=0.5),
                      f"the tray menu offers no Play: {menu_layout(service)}")
                title = songs[0][1]
                tooltip = lambda: gdbus("--dest", service, "--object-path", "/StatusNotifierItem", "--method",  # noqa: E731
                                        "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "ToolTip")
                check(wait_for(lambda: title in tooltip(), step=0.5), f"the tooltip is {tooltip()}, not {title!r}")
                check(menu_click(service, "Play"), "no Play entry to click")
                check(wait_for(lambda: playerctl("status") == "Playing"),
                      f"the menu's Play did not start playback: {playerctl('status')!r}")
                check(wait_for(lambda: "'Pause'" in menu_layout(service)), "no Pause in the menu while playing")
                check(menu_click(service, "Pause"), "no Pause entry to click")
                check(wait_for(lambda: playerctl("status") == "Paused"),
                      f"the menu's Pause left the player {playerctl('status')!r}")
    finally:
        if watcher and watcher.poll() is None:
            watcher.terminate()
            watcher.wait(left_to_end())
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
