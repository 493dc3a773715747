#!/usr/bin/python3
"""The real program on a desktop: Xvfb with a window manager (openbox), a
compositor (xcompmgr) and a tray host (trayer). A user who logged in to the
shared Subsonic peer plays a song with the desktop lyrics and the status-bar
lyric switched on; when another window takes the focus the desktop lyrics
open over the screen, and they close when the user comes back. The floating
lyric bar sits beside a maximised window, not over its title bar; the window
closed, the tray item's menu is there, turns the desktop lyrics off, and the
tray item brings the window back.

Usage: desktop_lyrics_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test as login  # noqa: E402
import lyrics_test  # noqa: E402
import nowplaying_test as np  # noqa: E402
from programrun import read_group, write_groups  # noqa: E402
from xsession import (Program, XServer, artifacts_dir, finish, log_text, peer_address,  # noqa: E402
                      left_to_end, left_to_end, program_environment, wait_for)
from Xlib import X, Xatom, protocol  # noqa: E402

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
failures = login.failures
check = login.check
OVERLAY_TITLE = "Desktop lyrics are turned on"
WIDTH, HEIGHT = 1600, 1000


def search(x, *args):
    """Window ids xdotool finds (empty when none)."""
    done = subprocess.run(["xdotool", "search", *args], env={**os.environ, "DISPLAY": x.name},
                          capture_output=True, text=True, timeout=left_to_end())
    return [int(line) for line in done.stdout.split()]


def window_name(x, window_id):
    prop = x.display.create_resource_object("window", window_id).get_full_property(
        x.display.intern_atom("_NET_WM_NAME"), x.display.intern_atom("UTF8_STRING"))
    return prop.value.decode("utf-8", "replace") if prop else ""


def main_window_id(x, pid):
    """The program's main window on screen, not its desktop-lyrics overlay."""
    for w in search(x, "--onlyvisible", "--pid", str(pid)):
        try:
            if window_name(x, w) == OVERLAY_TITLE:
                continue
            if x.display.create_resource_object("window", w).get_geometry().height > 200:
                return w
        except Exception:  # a window that went while we looked
            continue
    return None


def overlay_shown(x):
    return bool(search(x, "--onlyvisible", "--name", OVERLAY_TITLE))


def geometry_on_screen(x, window_id):
    window = x.display.create_resource_object("window", window_id)
    geometry = window.get_geometry()
    origin = window.translate_coords(x.display.screen().root, 0, 0)
    return -origin.x, -origin.y, geometry.width, geometry.height


def maximise(x, window_id):
    """What a window manager's maximise button asks for."""
    window = x.display.create_resource_object("window", window_id)
    state = x.display.intern_atom("_NET_WM_STATE")
    horizontal = x.display.intern_atom("_NET_WM_STATE_MAXIMIZED_HORZ")
    vertical = x.display.intern_atom("_NET_WM_STATE_MAXIMIZED_VERT")
    event = protocol.event.ClientMessage(window=window, client_type=state,
                                         data=(32, [1, horizontal, vertical, 1, 0]))
    x.display.screen().root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    x.display.sync()


def other_window(x):
    """Another program's window: a plain X window with a title."""
    root = x.display.screen().root
    window = root.create_window(200, 150, 700, 500, 0, x.display.screen().root_depth,
                                background_pixel=x.display.screen().white_pixel)
    window.set_wm_name("Another program")
    window.change_property(x.display.intern_atom("_NET_WM_NAME"), x.display.intern_atom("UTF8_STRING"), 8,
                           b"Another program")
    window.set_wm_class("other", "Other")
    window.map()
    x.display.sync()
    return window


def shoot(x, path, box=None):
    at_x, at_y, width, height = box or (0, 0, WIDTH, HEIGHT)
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-video_size", f"{width}x{height}",
                    "-i", f"{x.name}+{at_x},{at_y}", "-frames:v", "1", str(path)], check=True, timeout=left_to_end())


def selection_owned(x, name):
    """Whether some client holds the X selection `name` (the window manager's,
    the compositor's, the tray's)."""
    return x.display.get_selection_owner(x.display.intern_atom(name)) != X.NONE


def shown_windows(x, pid):
    return set(search(x, "--onlyvisible", "--pid", str(pid)))


def on_the_desktop(x, home, shots):
    env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "LANG": "en_US.UTF-8"})
    run = lambda *args: subprocess.Popen(list(args), env={**env, "PATH": "/usr/bin:/bin"},  # noqa: E731
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    helpers = [run("openbox"), run("xcompmgr")]
    screen = x.display.get_default_screen()
    check(wait_for(lambda: selection_owned(x, f"WM_S{screen}") and selection_owned(x, f"_NET_WM_CM_S{screen}")),
          "the window manager or the compositor did not come up")
    helpers.append(run("trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "96",
                       "--height", "28", "--transparent", "false", "--SetDockType", "true",
                       "--SetPartialStrut", "true"))
    check(wait_for(lambda: selection_owned(x, f"_NET_SYSTEM_TRAY_S{screen}")), "the tray did not come up")
    program = Program(PROGRAM, env, home / "desktop.out")
    try:
        main = wait_for(lambda: main_window_id(x, program.pid))
        if not check(main, "no main window under the window manager"):
            return
        check(wait_for(lambda: np.now_playing_title(program.pid) == "Morning Tide", step=0.5),
              f"the bar's title is {np.now_playing_title(program.pid)!r}, not 'Morning Tide'")
        np.playerctl("play")
        check(wait_for(lambda: np.playerctl("status") == "Playing"), "the song does not play")
        check(not overlay_shown(x), "the desktop lyrics show while the window is in front")

        # The window maximised: the floating bar stays clear of its title bar.
        maximise(x, main)
        wait_for(lambda: geometry_on_screen(x, main)[2] >= WIDTH - 20, step=0.2)
        bars = wait_for(lambda: [w for w in search(x, "--onlyvisible", "--pid", str(program.pid))
                                 if geometry_on_screen(x, w)[3] == 22], step=0.2) or []
        if check(bars, "no floating lyric bar"):
            bar = geometry_on_screen(x, bars[0])
            window = geometry_on_screen(x, main)
            check(bar[1] >= 48, f"the floating bar at {bar} lies in the strip of the title bars")
            check(bar[1] + bar[3] <= HEIGHT, f"the floating bar at {bar} leaves the screen")
            check(window[2] >= WIDTH - 20, f"the window did not maximise: {window}")
        shoot(x, shots / "01-bar-beside-a-maximised-window.png")

        # Another window takes the focus: the desktop lyrics open with the line that plays.
        check(wait_for(lambda: np.playerctl("status") == "Playing"), "the song stopped playing")
        other = other_window(x)
        subprocess.run(["xdotool", "windowactivate", "--sync", str(other.id)], env={**env}, timeout=left_to_end())
        opened = wait_for(lambda: overlay_shown(x))
        check(opened, f"the desktop lyrics did not open when another window took the focus; log:\n"
                      f"{log_text(home)[-3000:]}")
        shoot(x, shots / "02-desktop-lyrics-over-another-window.png")
        # The user comes back: they close.
        subprocess.run(["xdotool", "windowactivate", "--sync", str(main)], env={**env}, timeout=left_to_end())
        check(wait_for(lambda: not overlay_shown(x)), "the desktop lyrics stayed open when the user came back")

        # Closed, the window leaves the tray item; its menu brings it back.
        x.request_close(x.display.create_resource_object("window", main))
        check(wait_for(lambda: main_window_id(x, program.pid) is None),
              f"closing did not hide the window: {[(w, window_name(x, w), geometry_on_screen(x, w)) for w in search(x, '--onlyvisible', '--pid', str(program.pid))]}")
        check(wait_for(lambda: overlay_shown(x)), "the desktop lyrics did not open when the window closed")
        check(program.running(), "closing the window ended the program")
        tray_x, tray_y = WIDTH - 12, HEIGHT - 14
        before = shown_windows(x, program.pid)
        subprocess.run(["xdotool", "mousemove", str(tray_x), str(tray_y), "click", "3"], env={**env}, timeout=left_to_end())
        # The menu is a window of its own; keys go to it once it is on screen.
        check(wait_for(lambda: shown_windows(x, program.pid) - before), "a right click on the tray item opened no menu")
        shoot(x, shots / "03-tray-menu.png", (WIDTH - 400, HEIGHT - 300, 400, 300))
        # Its Desktop Lyrics entry, chosen with the keys, turns them off and closes them.
        subprocess.run(["xdotool", "key", "--delay", "80", *(["Down"] * 6), "Return"], env={**env}, timeout=left_to_end())
        check(wait_for(lambda: (read_group(home, "player_settings") or {}).get("enableDesktopLyric") is False),
              f"the tray's Desktop Lyrics entry did not turn them off: {read_group(home, 'player_settings')}")
        check(wait_for(lambda: not overlay_shown(x)), "the desktop lyrics stayed open once turned off")
        subprocess.run(["xdotool", "mousemove", str(tray_x), str(tray_y), "click", "1"], env={**env}, timeout=left_to_end())
        check(wait_for(lambda: main_window_id(x, program.pid)), "a click on the tray item did not bring the window back")
    finally:
        code = program.terminate()
        check(code == 0, f"SIGTERM ended the program with {code}")
        for helper in helpers:
            helper.terminate()
            helper.wait(left_to_end())


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = login.peer_songs()
    x = XServer(WIDTH, HEIGHT)
    shots = artifacts_dir("desktop-lyrics")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-desktop-lyrics-") as folder:
            home = Path(folder)
            if not login.first_start_synced(x, PROGRAM, home, address, expected, shots) or failures:
                return
            _, first = lyrics_test.row_of(home, "Morning Tide")
            _, second = lyrics_test.row_of(home, "Salt Wind")
            if not check(first and second, "the library has no 'Morning Tide' or 'Salt Wind'"):
                return
            queue = {"id": "desktop-lyrics-test", "effectiveIndices": [0, 1], "currentIndex": 0, "position": 0,
                     "playMode": 2, "pageInfo": None, "songIds": [first, second]}
            write_groups(home, {"last_playlist": queue,
                                "player_settings": {"enableDesktopLyric": True, "enableStatusBarLyric": True}})
            on_the_desktop(x, home, shots)
            if failures:
                print("--- log\n" + log_text(home)[-6000:], file=sys.stderr)
    finally:
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
