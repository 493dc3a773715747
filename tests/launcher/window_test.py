#!/usr/bin/python3
"""The real program as a desktop window under Xvfb, on the caller's private
session bus: it opens at the saved size, saves a resize once 500 ms after the
last change, only hides on close, a second start raises the running window and
ends, Quit from the menu ends it, and without a session bus it still starts.

Usage: window_test.py <program>
"""
import re
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from waiting import holds, left  # noqa: E402
from xsession import (Program, XServer, artifacts_dir, finish, log_text, program_environment,  # noqa: E402
                      still_window, wait_for)

PROGRAM = Path(sys.argv[1])
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def saves(home):
    return re.findall(r"保存窗口大小：(Size\(\d+, \d+\))", log_text(home))


def saved_group(home):
    preferences = home / ".config/Tolvane/preferences.ini"
    text = preferences.read_text(encoding="utf-8") if preferences.exists() else ""
    match = re.search(r"^window_frame_settings=(.*)$", text, re.M)
    return match.group(1) if match else ""


def started(x, program, label):
    window = x.main_window(program.pid)
    if not check(window is not None, f"{label}: no window on screen; output:\n{program.tail()}"):
        return None
    # The first frame is drawn and the start is logged before the test acts.
    wait_for(lambda: "应用初始化完毕" in log_text(program.home))
    still_window(x, window)
    return window


def main():
    x = XServer()
    shots = artifacts_dir("window")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-window-") as folder:
            home = Path(folder)
            env = program_environment(home, x.name)

            # First start: no saved size.
            first = Program(PROGRAM, env, home / "first.out")
            first.home = home
            window = started(x, first, "first start")
            if window is None:
                first.terminate()
                return
            check(x.size(window) == (1000, 600), f"first start: window is {x.size(window)}, not 1000x600")
            x.screenshot(window, shots / "first-start.png")

            # A drag: eight sizes 40 ms apart, one save 500 ms after the last.
            # The spans here are the drag's pace and the debounce this checks.
            for step in range(1, 9):
                x.resize(window, 1000 + step * 50, 600 + step * 40)
                time.sleep(0.04)
            time.sleep(0.2)
            check(saves(home) == [], f"resize: saved before 500 ms had passed: {saves(home)}")
            wait_for(lambda: saves(home))
            time.sleep(1.0)
            check(saves(home) == ["Size(1400, 920)"], f"resize: saves were {saves(home)}, not one of 1400x920")
            check("1400" in saved_group(home) and "920" in saved_group(home),
                  f"resize: the group holds {saved_group(home)!r}")

            # The window manager keeps the window from getting smaller than this.
            hints = window.get_wm_normal_hints()
            check((hints.min_width, hints.min_height) == (1000, 600),
                  f"minimum: the window asks for {hints.min_width}x{hints.min_height}")

            # Close only hides it; the process stays.
            x.request_close(window)
            check(x.main_window(first.pid, visible=False) is True, "close: the window is still shown")
            check(holds(first.running, 2.0), "close: the process ended")

            # A second start raises the first window and ends with 0.
            second = Program(PROGRAM, env, home / "second.out")
            code = second.wait(left())
            check(code == 0, f"second start: ended with {code}; output:\n{second.tail()}")
            window = x.main_window(first.pid)
            check(window is not None, "second start: the running window did not come back")
            check("收到显示窗口的请求" in log_text(home), "second start: the running program logged no request")
            check(first.running(), "second start: the first process ended")

            # Quit from the application menu ends it with 0.
            if window is not None:
                x.focus(window)
                x.keys("ctrl+q")
                code = first.wait(left())
                check(code == 0, f"quit: the program {'still runs' if code is None else f'ended with {code}'}")
            first.terminate()

            # The next start opens at the saved size.
            third = Program(PROGRAM, env, home / "third.out")
            third.home = home
            window = started(x, third, "third start")
            if window is not None:
                check(x.size(window) == (1400, 920), f"third start: window is {x.size(window)}, not the saved 1400x920")
                check("恢复窗口信息：width:1400.0,height:920.0" in log_text(home), "third start: restore not logged")
                x.screenshot(window, shots / "restored.png")
            check(third.terminate() == 0, "third start: SIGTERM did not end it with 0")

            # No session bus: it starts all the same, and says so.
            alone_env = program_environment(home, x.name,
                                            {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/tolvane-test-bus"})
            alone = Program(PROGRAM, alone_env, home / "alone.out")
            alone.home = home
            window = started(x, alone, "start without a bus")
            check("没有可用的会话总线" in log_text(home), "start without a bus: no log line")
            check(alone.terminate() == 0, "start without a bus: SIGTERM did not end it with 0")
            if failures:
                print("--- log\n" + log_text(home)[-5000:], file=sys.stderr)
    finally:
        x.stop()


if __name__ == "__main__":
    finish(main, failures)
