#!/usr/bin/python3
"""A new user's first start that lands on the home page: after logging into a
Subsonic server on loopback with typed keys and entering the frame, the
synchronisation's end reloads the home lists, and the home page shows its
sections filled from the server's library (Recently Added, Daily Recommended,
Recently Played and Random Albums), at 1280 x 720 and 1920 x 1080.

Usage: home_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import re
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from programrun import write_groups  # noqa: E402
from xsession import (XServer, artifacts_dir, click, finish, log_text, peer_address, program_environment,  # noqa: E402
                      running, still_window, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
failures = login_test.failures
check = login_test.check
SECTIONS = re.compile(r"首页加载完成：最新专辑 (\d+)，每日推荐 (\d+)，最近播放 (\d+)，最常播放 (\d+)，随机专辑 (\d+)")


def sections(home):
    """The counts of the last completed home load."""
    found = SECTIONS.findall(log_text(home))
    return tuple(int(n) for n in found[-1]) if found else None


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = login_test.peer_songs()
    x = XServer()
    shots = artifacts_dir("home")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-home-") as folder:
            home = Path(folder)
            # Debug lines tell what each home load showed; a daily list as
            # small as the server's library can fill.
            write_groups(home, {"other": {"debugMode": True},
                                "data_fetch_settings": {"suggestionListId": "", "suggestionSize": 3}})
            with running(PROGRAM, program_environment(home, x.name), home, check, failures) as program:
                window, button = login_test.log_in(x, program, home, address, shots)
                if check(button is not None, "the login did not end on the success view"):
                    click(x, window, *button)
                    count = wait_for(lambda: login_test.song_count(home) >= expected, step=0.5)
                    check(count, f"the library file holds {login_test.song_count(home)} songs, the server {expected}")

                    def filled():
                        shown = sections(home)
                        return shown if shown and shown[0] > 0 and shown[1] > 0 and shown[4] > 0 else None
                    shown = wait_for(filled, step=0.5)
                    check(shown is not None, f"the home sections stayed empty: {sections(home)}")
                    for width, height in ((1280, 720), (1920, 1080)):
                        # No window manager: the test places the window on the screen itself.
                        window.configure(x=0, y=0)
                        x.resize(window, width, height)
                        wait_for(lambda: x.size(window) == (width, height), what=f"the window at {width}x{height}")
                        still_window(x, window)
                        x.screenshot(window, shots / f"home-{width}x{height}.png")
    finally:
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
