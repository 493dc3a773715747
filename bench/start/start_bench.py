#!/usr/bin/env python3
"""Start-up of the real program against a bare Qt Quick window, both started
the same way under a private Xvfb: time from the start to the first frame the
window swapped, and resident memory 10 s after the start.

The program runs on a temporary home that holds a configured server (on a
loopback port that refuses connections) and a library file with SONGS songs.
The frame moment comes from a preloaded probe that watches frameSwapped.

Usage: start_bench.py <Tolvane> <bare window> <frame probe .so> [repetitions]
Environment: TOLVANE_BENCH_SONGS (default 100000), TOLVANE_BENCH_RSS_AFTER (10),
TOLVANE_BENCH_QUICK_BACKEND (e.g. "software", for both programs; default the GL one),
TOLVANE_BENCH_SHOTS (a folder: a screenshot of each program's screen when its RSS is read),
TOLVANE_BENCH_BASELINE (another build of the program, e.g. before a change: started in turn with
the other two on the same library, and compared in the same run).
"""
import json
import os
import signal
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "launcher"))
from programrun import start_xvfb  # noqa: E402

PROGRAM, BARE, PROBE = (Path(a).resolve() for a in sys.argv[1:4])
REPETITIONS = int(sys.argv[4]) if len(sys.argv) > 4 else 5
SONGS = int(os.environ.get("TOLVANE_BENCH_SONGS", "100000"))
RSS_AFTER = float(os.environ.get("TOLVANE_BENCH_RSS_AFTER", "10"))
SERVER_ID = "srv1"
FRAME_TIMEOUT = 60
QUICK_BACKEND = os.environ.get("TOLVANE_BENCH_QUICK_BACKEND", "")
SHOTS = os.environ.get("TOLVANE_BENCH_SHOTS", "")
BASELINE = Path(os.environ["TOLVANE_BENCH_BASELINE"]).resolve() if os.environ.get("TOLVANE_BENCH_BASELINE") else None


def stop(process, timeout=20):
    if process.poll() is not None:
        return process.returncode
    process.send_signal(signal.SIGTERM)
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


def environment(home, display, frame_file):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "QT_", "WAYLAND_"))}
    env.update({
        "HOME": str(home),
        "XDG_CONFIG_HOME": str(home / ".config"),
        "XDG_DATA_HOME": str(home / ".local/share"),
        "XDG_CACHE_HOME": str(home / ".cache"),
        "XDG_RUNTIME_DIR": str(home / "runtime"),
        "DISPLAY": display,
        "QT_QPA_PLATFORM": "xcb",
        "LD_PRELOAD": str(PROBE),
        "TOLVANE_BENCH_FRAME_FILE": str(frame_file),
    })
    if QUICK_BACKEND:
        env["QT_QUICK_BACKEND"] = QUICK_BACKEND
    (home / "runtime").mkdir(mode=0o700, exist_ok=True)
    return env


def refused_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def ini_text(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_server(home, port):
    registry = {
        "deviceId": "startbenchdevice00000001",
        "clientName": "Tolvane",
        "clientVersion": "0.1.0",
        "device": "PC",
        "deviceName": "start-bench",
        "osVersion": "1",
        "currentServerId": SERVER_ID,
        "servers": [{
            "id": SERVER_ID,
            "directMode": False,
            "nickname": "Refusing",
            "serverType": 0,
            "hosts": [{"url": f"http://127.0.0.1:{port}", "canModify": True}],
            "credentials": [{"username": "ann"}],
            "username": "ann",
        }],
    }
    path = home / ".config/Tolvane/preferences.ini"
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(f"[General]\nmusic_server={ini_text(json.dumps(registry, separators=(',', ':')))}\n",
                    encoding="utf-8")


def fill_library(home):
    found = sorted(home.rglob("*.db"))
    if not found:
        raise RuntimeError(f"no library file under {home} after the first start")
    database = found[0]
    with sqlite3.connect(database) as db:
        rows = []
        for n in range(SONGS):
            album, artist = n // 12, n // 120
            rows.append((f"subsonic_{SERVER_ID}_sec1_S{n}", SERVER_ID, f"S{n}", f"Song {n}", f"Album {album}",
                         f"/Artist {artist}/", f"AL{album}", f"/AR{artist}/", n % 12 + 1, 180 + n % 240,
                         4_000_000 + n, 2000 + n % 25, f"Artist {artist}/Album {album}/{n % 12 + 1:02}.flac"))
        db.executemany(
            "INSERT OR REPLACE INTO song (_id, server_type, server_id, section_id, item_id, title, album, artist,"
            " album_id, artist_id, type, track, duration, size, year, path, suffix, title_alpha, artist_alpha,"
            " album_alpha) VALUES (?, 'subsonic', ?, 'sec1', ?, ?, ?, ?, ?, ?, 'music', ?, ?, ?, ?, ?, 'flac',"
            " 'S', 'A', 'A')", rows)
        count = db.execute("SELECT COUNT(*) FROM song").fetchone()[0]
    return database, count


def vm_rss_kib(pid):
    """VmRSS, with its anonymous and file-backed parts, in KiB."""
    fields = {}
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        key, _, value = line.partition(":")
        if key in ("VmRSS", "RssAnon", "RssFile"):
            fields[key] = int(value.split()[0])
    return (fields["VmRSS"], fields.get("RssAnon", 0), fields.get("RssFile", 0)) if "VmRSS" in fields else None


def screenshot(display, path):
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-video_size", "1920x1200", "-i", display,
                    "-frames:v", "1", str(path)], check=False, timeout=60)


def one_start(command, home, display, label, settle=RSS_AFTER):
    """Seconds to the first frame and VmRSS (KiB) after settle seconds."""
    frame_file = home / "frame.time"
    frame_file.unlink(missing_ok=True)
    env = environment(home, display, frame_file)
    with open(home / f"{label}.out", "wb") as sink:
        started = time.monotonic()
        process = subprocess.Popen([str(command)], env=env, stdout=sink, stderr=subprocess.STDOUT)
    frame = None
    rss = None
    try:
        deadline = started + FRAME_TIMEOUT
        while time.monotonic() < deadline and process.poll() is None:
            if frame_file.exists():
                text = frame_file.read_text().split()
                if text:
                    frame = float(text[0]) - started
                    break
            time.sleep(0.002)
        if frame is not None:
            time.sleep(max(0.0, started + settle - time.monotonic()))
            if process.poll() is None:
                rss = vm_rss_kib(process.pid)
                if SHOTS:
                    screenshot(display, Path(SHOTS) / f"{Path(command).name}-{label}.png")
    finally:
        code = stop(process)
    if frame is None or rss is None:
        tail = (home / f"{label}.out").read_text(errors="replace")[-3000:]
        raise RuntimeError(f"{label}: no first frame or ended early (exit {code}); output:\n{tail}")
    return frame, rss


def describe(result):
    frame, (rss, anon, file) = result
    return f"{frame * 1000:.0f} ms, VmRSS {rss / 1024:.1f} MiB (anon {anon / 1024:.1f}, file {file / 1024:.1f})"


def median(values):
    return statistics.median(values)


def main():
    xvfb, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-start-bench-") as folder:
            root = Path(folder)
            home, bare_home = root / "home", root / "bare"
            home.mkdir()
            bare_home.mkdir()
            write_server(home, refused_port())
            # The first start makes the library file and folders; it is not counted.
            one_start(PROGRAM, home, display, "prepare", settle=5)
            database, count = fill_library(home)
            print(f"library file {database.name}: {count} songs, {database.stat().st_size / 2**20:.1f} MiB")
            # One uncounted start each, so both begin on warm file caches.
            one_start(PROGRAM, home, display, "warm", settle=2)
            one_start(BARE, bare_home, display, "warm", settle=2)
            if BASELINE:
                one_start(BASELINE, home, display, "baseline-warm", settle=2)
            program, bare, baseline = [], [], []
            for n in range(REPETITIONS):
                # Interleaved, so all see the same load on the machine.
                bare.append(one_start(BARE, bare_home, display, f"bare-{n}"))
                program.append(one_start(PROGRAM, home, display, f"program-{n}"))
                line = f"run {n + 1}: program {describe(program[-1])}, bare {describe(bare[-1])}"
                if BASELINE:
                    baseline.append(one_start(BASELINE, home, display, f"baseline-{n}"))
                    line += f", baseline {describe(baseline[-1])}"
                print(line, flush=True)
            log = sorted(home.rglob("tolvane-*.log"))
            if log:
                text = log[-1].read_text(encoding="utf-8", errors="replace")
                print(f"day log: {text.count('应用初始化完毕')} starts logged as initialised")
    finally:
        stop(xvfb)
    p_frame, b_frame = median([f for f, _ in program]), median([f for f, _ in bare])
    p_rss, b_rss = median([r[0] for _, r in program]), median([r[0] for _, r in bare])
    print(f"load average: {os.getloadavg()}")
    print(f"Qt Quick backend: {QUICK_BACKEND or 'default (OpenGL)'}")
    print(f"first frame, median of {REPETITIONS}: program {p_frame * 1000:.0f} ms, bare window {b_frame * 1000:.0f} ms,"
          f" ratio {p_frame / b_frame:.2f}x (target <= 1.5x)")
    # The pair of one repetition shares the load of that moment.
    pairs = median([p[0] / b[0] for p, b in zip(program, bare)])
    print(f"first frame, median of the per-run ratios: {pairs:.2f}x")
    print(f"VmRSS {RSS_AFTER:.0f} s after start, median: program {p_rss / 1024:.1f} MiB (target <= 120 MiB),"
          f" bare window {b_rss / 1024:.1f} MiB, ratio {p_rss / b_rss:.2f}x")
    print(f"VmRSS, median of the per-run ratios: {median([p[1][0] / b[1][0] for p, b in zip(program, bare)]):.2f}x")
    if baseline:
        l_frame, l_rss = median([f for f, _ in baseline]), median([r[0] for _, r in baseline])
        print(f"baseline, median: first frame {l_frame * 1000:.0f} ms ({l_frame / b_frame:.2f}x the bare window),"
              f" VmRSS {l_rss / 1024:.1f} MiB ({l_rss / b_rss:.2f}x);"
              f" per-run ratios: frame {median([l[0] / b[0] for l, b in zip(baseline, bare)]):.2f}x,"
              f" VmRSS {median([l[1][0] / b[1][0] for l, b in zip(baseline, bare)]):.2f}x")
        spread = lambda xs: f"{min(xs):.0f}-{max(xs):.0f}"
        print(f"ranges (ms): program {spread([f * 1000 for f, _ in program])}, baseline"
              f" {spread([f * 1000 for f, _ in baseline])}, bare {spread([f * 1000 for f, _ in bare])}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
