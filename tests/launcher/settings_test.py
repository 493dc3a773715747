#!/usr/bin/python3
"""A user who has logged in opens the settings from the frame's toolbar, under Xvfb
with real mouse and key events: the settings page shows its sections; the
Loop Playback switch and the theme type (Light Theme, through the theme
page's menu) change at once, the frame turning light without a restart; the
next start keeps both, and a start in a Chinese locale shows the same
settings in Chinese. Rows are found by name over the accessibility bus.

Usage: settings_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from programrun import read_group  # noqa: E402
from xsession import (Program, XServer, accessible_texts, artifacts_dir, click, finish, log_text,  # noqa: E402
                      peer_address, program_environment, settled, still_window, wait_for, window_pixels)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
failures = login_test.failures
check = login_test.check


def visible(pid, text, box, role=None):
    """The first object named `text` (of that role, when given) inside the window box, or None."""
    wx, wy, ww, wh = box
    for name, kind, x, y, w, h in accessible_texts(pid):
        if name == text and (role is None or kind == role) and w > 0 and h > 0 \
                and wx <= x < wx + ww and wy <= y < wy + wh:
            return x, y, w, h
    return None


def window_box(x, window):
    geometry = window.get_geometry()
    origin = window.translate_coords(x.display.screen().root, 0, 0)
    return -origin.x, -origin.y, geometry.width, geometry.height


def press(x, found):
    px, py = found[0] + found[2] // 2, found[1] + found[3] // 2
    # The program gets the motion before the press; --sync has moved the pointer.
    x.xdotool("mousemove", "--sync", str(px), str(py))
    x.xdotool("click", "1")


def press_named(x, program, window, text, role=None):
    """Presses the control of that name once it stands still (a page that
    slides in has stopped moving)."""
    found = settled(lambda: visible(program.pid, text, window_box(x, window), role),
                    what=f"{text!r} standing still on screen")
    if check(found is not None, f"no {text!r} on screen"):
        press(x, found)
    return found


def page_brightness(x, window):
    """The mean of a patch of the page, right of the sidebar and below the toolbar."""
    width, height, raw = window_pixels(x, window)
    total = count = 0
    for y in range(height // 2, height // 2 + 20):
        for px in range(width - 120, width - 100):
            at = (y * width + px) * 3
            total += sum(raw[at:at + 3]) / 3
            count += 1
    return total / count


def started(x, program, home):
    window = x.main_window(program.pid)
    if not check(window is not None, "no window on screen"):
        return None
    wait_for(lambda: "应用初始化完毕" in log_text(home))
    window.configure(x=0, y=0)
    x.resize(window, 1280, 1000)
    wait_for(lambda: x.size(window) == (1280, 1000), what="the window at 1280x1000")
    still_window(x, window)
    return window


def open_settings(x, program, window, entry, first_row):
    """The settings from the frame's toolbar entry, the way a user opens them."""
    if not press_named(x, program, window, entry, role="push button"):
        return False
    shown = wait_for(lambda: visible(program.pid, first_row, window_box(x, window)), step=0.5)
    if shown is None:
        x.screenshot(window, artifacts_dir("settings") / "failed-open.png")
        names = [(n, r, px, py, w, h) for n, r, px, py, w, h in accessible_texts(program.pid)]
        check(False, f"the settings page shows no {first_row!r}; on the bus: {names[:60]}")
        return False
    return True


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    x = XServer()
    shots = artifacts_dir("settings")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-settings-") as folder:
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

            # Second start: the settings from the sidebar.
            program = Program(PROGRAM, env, home / "second.out")
            try:
                window = started(x, program, home)
                if window is None or not open_settings(x, program, window, "Settings", "Offline Mode"):
                    return
                x.screenshot(window, shots / "01-settings-dark.png")
                dark = page_brightness(x, window)
                check(dark < 80, f"the default theme is not dark: {dark}")
                press_named(x, program, window, "Loop Playback")
                looped = wait_for(lambda: (read_group(home, "play_mode_settings") or {}).get("loopMode"))
                check(looped is True, f"Loop Playback is not stored: {read_group(home, 'play_mode_settings')}")

                press_named(x, program, window, "Theme")
                press_named(x, program, window, "Theme Type")
                press_named(x, program, window, "Light Theme")
                light = wait_for(lambda: page_brightness(x, window) > 180 and page_brightness(x, window))
                check(light, f"the frame did not turn light: {page_brightness(x, window)}")
                x.screenshot(window, shots / "02-theme-light.png")
                check((read_group(home, "theme_settings") or {}).get("themeType") == 1,
                      f"the theme type is not stored: {read_group(home, 'theme_settings')}")
                # Back to the settings page with the frame's back button.
                press_named(x, program, window, "Back", role="push button")
                check(wait_for(lambda: visible(program.pid, "Offline Mode", window_box(x, window))),
                      "the back button did not go back to the settings page")
            finally:
                code = program.terminate()
                check(code == 0, f"SIGTERM ended the second start with {code}")

            # Third start: both are kept.
            program = Program(PROGRAM, env, home / "third.out")
            try:
                window = started(x, program, home)
                if window is None:
                    return
                light = page_brightness(x, window)
                check(light > 180, f"the light theme was not kept: {light}")
                if open_settings(x, program, window, "Settings", "Offline Mode"):
                    press_named(x, program, window, "Theme")
                    check(wait_for(lambda: visible(program.pid, "Light Theme", window_box(x, window))),
                          "the theme page does not show Light Theme after the restart")
                    x.screenshot(window, shots / "03-restart-light.png")
            finally:
                program.terminate()

            # A start in a Chinese locale: the same settings, in Chinese.
            zh = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "LANG": "zh_CN.UTF-8",
                                                    "LANGUAGE": "zh_CN"})
            program = Program(PROGRAM, zh, home / "fourth.out")
            try:
                window = started(x, program, home)
                if window is not None and open_settings(x, program, window, "设置", "离线模式"):
                    x.screenshot(window, shots / "04-settings-zh.png")
                    press_named(x, program, window, "主题")
                    check(wait_for(lambda: visible(program.pid, "浅色主题", window_box(x, window))),
                          "the theme page does not show 浅色主题")
                    x.screenshot(window, shots / "05-theme-zh.png")
            finally:
                program.terminate()
            if failures:
                print("--- log\n" + log_text(home)[-6000:], file=sys.stderr)
    finally:
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
