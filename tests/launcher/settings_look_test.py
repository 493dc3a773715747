#!/usr/bin/python3
"""A user who has logged in sets what the program shows, under Xvfb with real
mouse and key events: on the custom content page the lyric ending text is
typed and a variable added by its link, the list ending text typed, the quote
service switched on with two types chosen on the selector and kept when the
selector goes back, all stored by Save; the storage page shows its chart and
cards; the lyric style page's alignment menu stores Left. Rows are found by
name over the accessibility bus.

Usage: settings_look_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from programrun import read_group  # noqa: E402
from settings_test import open_settings, press_named, started, visible, window_box  # noqa: E402
from xsession import (Program, XServer, artifacts_dir, finish, log_text, peer_address,  # noqa: E402
                      program_environment, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
failures = login_test.failures
check = login_test.check


def stored(home, key, field):
    return (read_group(home, key) or {}).get(field)


def custom_content(x, program, window, home, shots):
    if not press_named(x, program, window, "Custom Content"):
        return
    wait_for(lambda: visible(program.pid, "Lyric Ending Tips", window_box(x, window)), step=0.5)
    press_named(x, program, window, "Lyric Ending Tips Please Enter")
    x.type("Up next: ")
    press_named(x, program, window, "{nTitle}")
    press_named(x, program, window, "List Ending Tips Please Enter")
    x.type("No more")
    press_named(x, program, window, "Hitokoto API")
    press_named(x, program, window, "API Configuration")
    if not check(wait_for(lambda: visible(program.pid, "Hitokoto Type Selector", window_box(x, window))),
                 "the type selector did not open"):
        return
    press_named(x, program, window, "Animation")
    press_named(x, program, window, "Poetry")
    x.screenshot(window, shots / "look-01-selector.png")
    press_named(x, program, window, "Back", role="push button")
    check(wait_for(lambda: visible(program.pid, "Lyric Ending Tips", window_box(x, window))),
          "Back did not return from the selector to the custom content page")
    check(stored(home, "custom_content_settings", "hitokotoForList") is None,
          "the types were stored before Save")
    press_named(x, program, window, "Save", role="push button")
    saved = wait_for(lambda: stored(home, "custom_content_settings", "hitokotoForList"))
    check(saved == ["a", "i"], f"the quote types are not stored in their order: {saved}")
    tips = stored(home, "custom_content_settings", "lyricEndingTips")
    check(tips == "Up next: {nTitle}", f"the lyric ending text is not stored as typed: {tips!r}")
    ending = stored(home, "custom_content_settings", "listEndingTips")
    check(ending == "No more", f"the list ending text is not stored as typed: {ending!r}")
    x.screenshot(window, shots / "look-02-custom-content.png")
    press_named(x, program, window, "Back", role="push button")


def storage(x, program, window, shots):
    if not press_named(x, program, window, "Storage Management"):
        return
    check(wait_for(lambda: visible(program.pid, "Audio Files (Cache)", window_box(x, window))),
          "the storage page shows no audio card")
    check(visible(program.pid, "Other Data", window_box(x, window)), "the storage page shows no other-data card")
    x.screenshot(window, shots / "look-03-storage.png")
    press_named(x, program, window, "Back", role="push button")


def lyric_style(x, program, window, home, shots):
    if not press_named(x, program, window, "Theme"):
        return
    press_named(x, program, window, "Lyrics Style")
    if not check(wait_for(lambda: visible(program.pid, "Alignment", window_box(x, window))),
                 "the lyric style page shows no Alignment row"):
        return
    press_named(x, program, window, "Alignment")
    press_named(x, program, window, "Left")
    centred = wait_for(lambda: stored(home, "theme_settings", "playingLyricCenter") is False)
    check(centred, f"Left is not stored: {read_group(home, 'theme_settings')}")
    x.screenshot(window, shots / "look-04-lyric-style.png")


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    x = XServer()
    shots = artifacts_dir("settings")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-look-") as folder:
            home = Path(folder)
            if not login_test.first_start_synced(x, PROGRAM, home, address, login_test.peer_songs(), shots) \
                    or failures:
                return
            env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "LANG": "en_US.UTF-8"})
            program = Program(PROGRAM, env, home / "second.out")
            try:
                window = started(x, program, home)
                if window is None or not open_settings(x, program, window, "Settings", "Offline Mode"):
                    return
                custom_content(x, program, window, home, shots)
                storage(x, program, window, shots)
                lyric_style(x, program, window, home, shots)
            finally:
                code = program.terminate()
                check(code == 0, f"SIGTERM ended the start with {code}")
            if failures:
                print("--- log\n" + log_text(home)[-6000:], file=sys.stderr)
    finally:
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
