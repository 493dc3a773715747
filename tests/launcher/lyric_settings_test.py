#!/usr/bin/python3
"""A user who has logged in turns the lyrics outside the window on from the
window itself, under Xvfb with real mouse and key events: on the Lyrics page
of the settings, Status Bar Lyric brings up the status item's bar window
with the stored width, and Show Desktop Lyric opens the overlay and shows the
overlay's style rows; both are stored. On the Custom API page a typed lyric
address is stored once Return is pressed, and the typed authentication info
never reaches the settings file. Rows are found by name over the
accessibility bus.

Usage: lyric_settings_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
import settings_test  # noqa: E402
from programrun import preferences_file, read_group  # noqa: E402
from statusitem_test import windows  # noqa: E402
from xsession import (Program, XServer, accessible_texts, artifacts_dir, click, finish, log_text,  # noqa: E402
                      focused_text, left_to_end, peer_address, program_environment, still_window, wait_for,
                      window_pixels)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
failures = login_test.failures
check = login_test.check
visible, window_box, press_named = settings_test.visible, settings_test.window_box, settings_test.press_named


def player(home):
    return read_group(home, "player_settings") or {}


def lyric_settings(x, program, window, home, shots):
    if not press_named(x, program, window, "Lyrics"):
        return
    if not check(wait_for(lambda: visible(program.pid, "Status Bar Lyric", window_box(x, window))),
                 "the Lyrics row did not open the lyric settings page"):
        x.screenshot(window, shots / "failed-lyrics.png")
        return
    x.screenshot(window, shots / "01-lyric-settings.png")
    check(visible(program.pid, "Display Type", window_box(x, window)) is None,
          "the desktop lyric rows show while the desktop lyrics are off")

    press_named(x, program, window, "Status Bar Lyric")
    check(wait_for(lambda: player(home).get("enableStatusBarLyric") is True),
          f"Status Bar Lyric is not stored: {player(home)}")
    bar = wait_for(lambda: [w for w in windows(x, program.pid) if w[2] == 22])
    if check(bar, f"no bar window after the switch; windows: {[(w[1], w[2]) for w in windows(x, program.pid)]}"):
        check(bar[0][1] == 300, f"the bar window is {bar[0][1]} wide, not 300")

    press_named(x, program, window, "Show Desktop Lyric")
    check(wait_for(lambda: player(home).get("enableDesktopLyric") is True),
          f"Show Desktop Lyric is not stored: {player(home)}")
    check(wait_for(lambda: visible(program.pid, "Display Type", window_box(x, window))),
          "the desktop lyric rows do not show once the desktop lyrics are on")
    screen = x.display.screen()
    overlay = wait_for(lambda: [w for w in windows(x, program.pid)
                                if w[1] == screen.width_in_pixels and w[2] == screen.height_in_pixels])
    check(overlay, f"no overlay window; windows: {[(w[1], w[2]) for w in windows(x, program.pid)]}")
    x.screenshot(window, shots / "02-lyric-settings-on.png")

    press_named(x, program, window, "Display Type")
    press_named(x, program, window, "Double Line")
    check(wait_for(lambda: player(home).get("desktopLyricDisplayType") == 1),
          f"the display type is not stored: {player(home)}")
    press_named(x, program, window, "Back", role="push button")
    # Leaving the page closes the overlay it kept open for the preview.
    check(wait_for(lambda: not [w for w in windows(x, program.pid) if w[1] == screen.width_in_pixels
                                and w[2] == screen.height_in_pixels]),
          "the overlay stayed open after the page closed")


def custom_api(x, program, window, home, shots):
    if not press_named(x, program, window, "Custom API"):
        return
    if not check(wait_for(lambda: visible(program.pid, "Authentication Info", window_box(x, window))),
                 "the Custom API row did not open its page"):
        return
    # The topmost Address is the lyric interface's.
    box = window_box(x, window)
    addresses = sorted((y, px, w, h) for name, _, px, y, w, h in accessible_texts(program.pid)
                       if name == "Address" and w > 0 and h > 0 and box[1] <= y < box[1] + box[3])
    if not check(addresses, "no Address row on the Custom API page"):
        return
    y, px, w, h = addresses[0]
    settings_test.press(x, (px, y, w, h))
    if not check(wait_for(lambda: focused_text(program.pid) is not None), "a click on Address focuses no field"):
        return
    x.type("https://lyrics.example/api")
    check(wait_for(lambda: focused_text(program.pid) == "https://lyrics.example/api"),
          f"the Address field holds {focused_text(program.pid)!r}")
    check(not (read_group(home, "custom_api") or {}).get("lyricUrl"), "a typed address was stored before Return")
    x.keys("Return")
    stored = wait_for(lambda: (read_group(home, "custom_api") or {}).get("lyricUrl"))
    check(stored == "https://lyrics.example/api", f"the lyric address is not stored: {read_group(home, 'custom_api')}")

    press_named(x, program, window, "Authentication Info")
    secret = "Bearer program-secret-77"
    check(wait_for(lambda: focused_text(program.pid) is not None), "Authentication Info focuses no field")
    x.type(secret)
    # A secret field shows one dot a character.
    check(wait_for(lambda: len(focused_text(program.pid) or "") == len(secret)),
          f"the Authentication Info field holds {len(focused_text(program.pid) or '')} characters")
    # Return sends the field; the Tab after it moves the focus once the program has handled the Return.
    x.keys("Return", "Tab")
    wait_for(lambda: focused_text(program.pid) is None or len(focused_text(program.pid)) != len(secret),
             what="the focus off the Authentication Info field")
    x.screenshot(window, shots / "03-custom-api.png")
    text = preferences_file(home).read_text(encoding="utf-8")
    check("program-secret-77" not in text, "the authentication info reached the settings file")
    check(visible(program.pid, "Credentials are sent unencrypted (http) over the internet to this address",
                  window_box(x, window)) is None, "an https address is warned about")


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    x = XServer()
    shots = artifacts_dir("lyric-settings")
    # The overlay needs a compositing manager, as on a desktop.
    compositor = subprocess.Popen(["xcompmgr"], env={"DISPLAY": x.name, "PATH": "/usr/bin:/bin"})
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-lyric-settings-") as folder:
            home = Path(folder)
            env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "LANG": "en_US.UTF-8"})
            program = Program(PROGRAM, env, home / "login.out")
            try:
                window, button = login_test.log_in(x, program, home, address, shots / "login")
                if not check(button is not None, "the login did not end on the success view"):
                    return
                success = window_pixels(x, window)
                click(x, window, *button)
                # The first start ends once the frame has taken the success view's place.
                still_window(x, window, other_than=success)
            finally:
                program.terminate()

            program = Program(PROGRAM, env, home / "second.out")
            try:
                window = settings_test.started(x, program, home)
                if window is None or not settings_test.open_settings(x, program, window, "Settings", "Offline Mode"):
                    return
                lyric_settings(x, program, window, home, shots)
                custom_api(x, program, window, home, shots)
            finally:
                code = program.terminate()
                check(code == 0, f"SIGTERM ended the second start with {code}")
            if failures:
                print("--- log\n" + log_text(home)[-6000:], file=sys.stderr)
    finally:
        compositor.terminate()
        compositor.wait(left_to_end())
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
