#!/usr/bin/env python3
"""Runs the built program the way a user starts it, in a clean temporary home.

Each run must stay alive for the settle time, log its start-up, and end cleanly
(exit code 0) on SIGTERM. The runs share one home, so the second and third see
the settings and library file the first one left; the third finds a settings
group made unreadable.
"""
import datetime
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PROGRAM = Path(sys.argv[1])
SETTLE_SECONDS = float(os.environ.get("TOLVANE_PROGRAM_SETTLE", "10"))
EXIT_SECONDS = 20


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


def day_log(home):
    day = datetime.date.today().isoformat()
    return home / ".local/share/Tolvane/tl_caches/logs" / f"tolvane-{day}.log"


def run_once(home, label):
    log = day_log(home)
    before = log.read_text(encoding="utf-8", errors="replace") if log.exists() else ""
    output = home / f"{label}.out"
    with open(output, "wb") as sink:
        process = subprocess.Popen([str(PROGRAM)], env=environment(home), stdout=sink, stderr=subprocess.STDOUT)
    failures = []
    try:
        time.sleep(SETTLE_SECONDS)
        if process.poll() is not None:
            failures.append(f"ended after start with {process.returncode}")
        else:
            process.send_signal(signal.SIGTERM)
            try:
                code = process.wait(EXIT_SECONDS)
                if code != 0:
                    failures.append(f"ended on SIGTERM with {code}")
            except subprocess.TimeoutExpired:
                failures.append(f"still running {EXIT_SECONDS} s after SIGTERM")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    text = log.read_text(encoding="utf-8", errors="replace") if log.exists() else ""
    new_lines = text[len(before):] if text.startswith(before) else text
    for expected in ("当前版本：", "应用初始化完毕"):
        if expected not in new_lines:
            failures.append(f"no \"{expected}\" in the day's log {log}")
    if failures:
        print(f"--- {label}: program output", file=sys.stderr)
        print(output.read_text(errors="replace")[-4000:], file=sys.stderr)
        print(f"--- {label}: new log lines", file=sys.stderr)
        print(new_lines[-4000:], file=sys.stderr)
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
