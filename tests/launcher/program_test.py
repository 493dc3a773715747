#!/usr/bin/env python3
"""Runs the built program the way a user starts it, in a clean temporary home.

Each run must stay alive for the settle time, log its start-up, and end cleanly
(exit code 0) on SIGTERM. The runs share one home, so the second and third see
the settings and library file the first one left; the third finds a settings
group made unreadable.
"""
import os
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from programrun import day_log, report, start_and_end  # noqa: E402
from waiting import wait_for  # noqa: E402

PROGRAM = Path(sys.argv[1])
# How long the program is left running once it has come up.
SETTLE_SECONDS = float(os.environ.get("TOLVANE_PROGRAM_SETTLE", "10"))


def environment(home):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_"))}
    env.update({
        "HOME": str(home),
        "XDG_CONFIG_HOME": str(home / ".config"),
        "XDG_DATA_HOME": str(home / ".local/share"),
        "XDG_CACHE_HOME": str(home / ".cache"),
        "XDG_RUNTIME_DIR": str(home / "runtime"),
        "QT_QPA_PLATFORM": env.get("QT_QPA_PLATFORM", "offscreen"),
    })
    (home / "runtime").mkdir(mode=0o700, exist_ok=True)
    return env


def run_once(home, label):
    def started():
        log = day_log(home)
        return log.read_text(encoding="utf-8", errors="replace").count("应用初始化完毕") if log.exists() else 0
    earlier = started()

    def settle(_):
        # Up once its log says so; then left running a while, the span this test is about.
        wait_for(lambda: started() > earlier, what="this start's log line that it has come up")
        time.sleep(SETTLE_SECONDS)
        return []

    failures, new_lines = start_and_end(PROGRAM, environment(home), home, label, settle, "ended after start with")
    for expected in ("当前版本：", "应用初始化完毕"):
        if expected not in new_lines:
            failures.append(f"no \"{expected}\" in the day's log {day_log(home)}")
    report(label, home, failures, new_lines)
    return [f"{label}: {f}" for f in failures]


def corrupt_a_group(home):
    preferences = home / ".config/Tolvane/preferences.ini"
    if not preferences.exists():
        return [f"corrupt run: no {preferences} after two runs"]
    lines = preferences.read_text(encoding="utf-8").splitlines()
    if "[General]" not in lines:
        lines.insert(0, "[General]")
    at = lines.index("[General]") + 1
    lines = [l for l in lines if not l.startswith("music_server=")]
    lines.insert(at, 'music_server="{\\"servers\\": [{\\"id\\": 1,"')
    preferences.write_text("\n".join(lines) + "\n", encoding="utf-8")
    return []


def main():
    with tempfile.TemporaryDirectory(prefix="tolvane-program-") as folder:
        home = Path(folder)
        failures = run_once(home, "first start")
        failures += run_once(home, "second start")
        failures += corrupt_a_group(home)
        failures += run_once(home, "start with an unreadable settings group")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
