"""What the real-program tests and the start-up bench share without an X library:
the day's log of a home, a private Xvfb, and one start of the program that ends
with SIGTERM. Processes are stopped by their pid."""
import datetime
import json
import os
import signal
import subprocess
import sys

from waiting import left_to_end


def day_log(home):
    day = datetime.date.today().isoformat()
    return home / ".local/share/Tolvane/tl_caches/logs" / f"tolvane-{day}.log"


def start_xvfb(width=1920, height=1200, extra=()):
    """Xvfb on a display number it picks itself, listening on no TCP port, with
    any further options given. Answers the process and the display name."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", *extra],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        process.terminate()
        process.wait()
        raise RuntimeError("Xvfb did not start")
    return process, ":" + number.decode().strip()


def start_and_end(program, env, home, label, during, early):
    """Starts the program, runs `during` (which answers failures), then ends it
    with SIGTERM, waiting for its exit until the run winds down. Answers the
    failures (the program's own ones with `early` for an end before SIGTERM)
    and the log lines this start wrote."""
    log = day_log(home)
    before = log.read_text(encoding="utf-8", errors="replace") if log.exists() else ""
    output = home / f"{label}.out"
    with open(output, "wb") as sink:
        process = subprocess.Popen([str(program)], env=env, stdout=sink, stderr=subprocess.STDOUT)
    failures = []
    try:
        failures += during(home)
        if process.poll() is not None:
            failures.append(f"{early} {process.returncode}")
        else:
            process.send_signal(signal.SIGTERM)
            exit_seconds = left_to_end()
            try:
                code = process.wait(exit_seconds)
                if code != 0:
                    failures.append(f"ended on SIGTERM with {code}")
            except subprocess.TimeoutExpired:
                failures.append(f"still running {exit_seconds:.0f} s after SIGTERM")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    text = log.read_text(encoding="utf-8", errors="replace") if log.exists() else ""
    return failures, text[len(before):] if text.startswith(before) else text


def report(label, home, failures, new_lines):
    """Prints the program's output and the new log lines of a start that failed."""
    if failures:
        print(f"--- {label}: program output", file=sys.stderr)
        print((home / f"{label}.out").read_text(errors="replace")[-4000:], file=sys.stderr)
        print(f"--- {label}: new log lines", file=sys.stderr)
        print(new_lines[-6000:], file=sys.stderr)


def preferences_file(home):
    return home / ".config/Tolvane/preferences.ini"


def ini_text(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read_group(home, key):
    """A settings group as the program stored it, decoded; None when absent."""
    path = preferences_file(home)
    if not path.exists():
        return None
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith(key + "="):
            raw = line[len(key) + 1:]
            if raw.startswith('"'):
                raw = raw[1:-1].replace('\\"', '"').replace("\\\\", "\\")
            return json.loads(raw)
    return None


def write_groups(home, groups):
    path = preferences_file(home)
    path.parent.mkdir(parents=True, exist_ok=True)
    lines = path.read_text(encoding="utf-8").splitlines() if path.exists() else []
    if "[General]" not in lines:
        lines.insert(0, "[General]")
    lines = [l for l in lines if l.split("=", 1)[0] not in groups]
    at = lines.index("[General]") + 1
    for key, value in groups.items():
        lines.insert(at, f"{key}={ini_text(json.dumps(value, separators=(',', ':')))}")
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")
