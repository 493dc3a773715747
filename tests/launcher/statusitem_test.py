#!/usr/bin/python3
"""The real program with the status-bar lyric switched on, under Xvfb on the
caller's private session bus with a StatusNotifier watcher of the test's own:
the tray item registers with the watcher and stays while the window is shown,
its menu offers the window, the playback commands, the desktop lyrics and
Quit, the small bar window shows with the stored width, the main window's
title is the product name while nothing is queued, a closed window comes back
from the menu, and Quit ends the program.

Usage: statusitem_test.py <program> <sni_watcher>
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from programrun import write_groups  # noqa: E402
from waiting import left, left_to_end  # noqa: E402
from xsession import Program, XServer, artifacts_dir, finish, log_text, program_environment, wait_for  # noqa: E402

PROGRAM = Path(sys.argv[1])
WATCHER = Path(sys.argv[2])
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def gdbus(*args):
    done = subprocess.run(["gdbus", "call", "--session", *args], capture_output=True, text=True, timeout=left_to_end())
    return done.stdout + done.stderr


def menu_layout(service):
    return gdbus("--dest", service, "--object-path", "/MenuBar", "--method",
                 "com.canonical.dbusmenu.GetLayout", "0", "int32 -1", "[]")


def menu_click(service, label):
    found = re.search(r"\((\d+), \{[^}]*'label': <'" + re.escape(label) + "'>", menu_layout(service))
    if not found:
        return False
    gdbus("--dest", service, "--object-path", "/MenuBar", "--method", "com.canonical.dbusmenu.Event",
          found.group(1), "clicked", "<0>", "0")
    return True


def windows(x, pid):
    """The program's viewable windows with their geometry and title."""
    from Xlib import X
    pid_atom = x.display.intern_atom("_NET_WM_PID")
    name_atom = x.display.intern_atom("_NET_WM_NAME")
    utf8 = x.display.intern_atom("UTF8_STRING")
    found = []
    for window in x.display.screen().root.query_tree().children:
        try:
            prop = window.get_full_property(pid_atom, X.AnyPropertyType)
            if not prop or prop.value[0] != pid or window.get_attributes().map_state != X.IsViewable:
                continue
            geometry = window.get_geometry()
            name = window.get_full_property(name_atom, utf8)
            title = name.value.decode("utf-8", "replace") if name else ""
            found.append((window, geometry.width, geometry.height, title))
        except Exception:  # a window that went while we looked
            continue
    return found


def main():
    x = XServer(1280, 800)
    shots = artifacts_dir("statusitem")
    watcher = None
    program = None
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-statusitem-") as folder:
            home = Path(folder)
            env = program_environment(home, x.name)
            write_groups(home, {"player_settings": {"enableStatusBarLyric": True, "macStatusBarWidth": 260}})
            watcher = subprocess.Popen([str(WATCHER)], env=env, stdout=subprocess.PIPE, text=True)
            check(watcher.stdout.readline().startswith("ready"), "the watcher did not start")

            program = Program(PROGRAM, env, home / "program.out")
            wait_for(lambda: "应用初始化完毕" in log_text(home))
            line = watcher.stdout.readline()
            if not check(line.startswith("registered "), f"no tray item registered; output:\n{program.tail()}"):
                return
            service = line.split()[1]

            layout = wait_for(lambda: "'Play/Pause'" in menu_layout(service) and menu_layout(service))
            check(layout, f"the tray menu offers no Play/Pause: {menu_layout(service)}")
            for label in ("Show Tolvane", "Next", "Previous", "Favourite", "Desktop Lyrics", "Quit"):
                check(f"'label': <'{label}'>" in (layout or ""), f"the tray menu lacks {label}")
            tooltip = gdbus("--dest", service, "--object-path", "/StatusNotifierItem", "--method",
                            "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "ToolTip")
            check("Tolvane" in tooltip, f"the tray tooltip is {tooltip}")

            bar = wait_for(lambda: [w for w in windows(x, program.pid) if w[2] == 22])
            if check(bar, f"no bar window; windows: {[(w[1], w[2], w[3]) for w in windows(x, program.pid)]}"):
                window, width, height, _ = bar[0]
                check(width == 260, f"the bar window is {width} wide, not the stored 260")
                x.screenshot(window, shots / "bar-window.png")
            mains = lambda: [w for w in windows(x, program.pid) if w[2] > 100]  # noqa: E731
            if check(wait_for(mains), "no main window"):
                # Nothing was ever queued: the window's own title.
                titles = wait_for(lambda: (lambda t: t if t == ["Tolvane"] else None)([w[3] for w in mains()]))
                check(titles, f"main window titles: {[w[3] for w in mains()]}")
                x.request_close(mains()[0][0])
                check(wait_for(lambda: not mains()), "closing did not hide the window")
            check(program.running(), "closing the window ended the program")
            check(menu_click(service, "Show Tolvane"), "no Show entry to click")
            check(wait_for(mains), "the Show entry did not bring the window back")
            # Play with nothing queued changes nothing and keeps the program up.
            check(menu_click(service, "Play/Pause"), "no Play/Pause entry to click")
            # The program answers the next call on its bus once it has handled the click.
            menu_layout(service)
            check(program.running(), f"the program ended after Play/Pause; output:\n{program.tail()}")
            check(menu_click(service, "Quit"), "no Quit entry to click")
            check(program.wait(left()) == 0, "Quit did not end the program with 0")
            if failures:
                print("--- log\n" + log_text(home)[-4000:], file=sys.stderr)
    finally:
        if program:
            program.terminate()
        if watcher and watcher.poll() is None:
            watcher.terminate()
            watcher.wait(left_to_end())
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
