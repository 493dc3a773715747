#!/usr/bin/env python3
"""A listening session in the real program under a private Xvfb, against a
Subsonic peer of its own on 127.0.0.1 that holds ALBUMS generated albums of
ten short songs each: one double click on the first row of the Songs page
queues the whole list, and the queue plays on by itself, song after song,
through the local proxy and into the cache.

Every INTERVAL seconds it reports the program's resident memory, open file
descriptors, threads, the share of a core it used and the frames it drew since
the last report, and the song playing. The last interval runs with the window
unmapped (hidden): it should draw no frame. Then the program starts again
without the accessibility bridge and plays on the queue it left, for one more
interval. As a reference, the audio engine
alone (libmpv through ctypes, null output, the same kind of file on a loop) is
measured for one interval in the same run; the CPU figure is given as a ratio
against it.

Usage: session_bench.py <Tolvane> <np_probe .so> [minutes] [albums] [interval]
(defaults 10, 30, 30; e.g. "1 5 10" for a short run).
Environment: TOLVANE_BENCH_SONG_SECONDS, the length of every song (default 30;
2 changes songs as fast as the peer's own fixtures do).
Run inside a private session bus with an unlocked keyring
(tests/scripts/with-test-keyring.sh).
"""
import ctypes
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PROGRAM, PROBE = (Path(a).resolve() for a in sys.argv[1:3])
MINUTES = float(sys.argv[3]) if len(sys.argv) > 3 else 10
ALBUMS = int(sys.argv[4]) if len(sys.argv) > 4 else 30
INTERVAL = float(sys.argv[5]) if len(sys.argv) > 5 else 30
SONG_SECONDS = int(os.environ.get("TOLVANE_BENCH_SONG_SECONDS", "30"))
PEER = Path(tempfile.mkdtemp(prefix="tolvane-session-bench-peer-"))
sys.argv = [sys.argv[0], str(PROGRAM), str(PEER)]
sys.path.insert(0, str(ROOT / "tests" / "launcher"))

subprocess.run(["sh", str(ROOT / "tests/scripts/supysonic/start.sh"), str(PEER)], check=True)
# The generated songs are tagged copies of the first MP3 of the folder: a tone
# of the asked length at its top.
subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"sine=frequency=440:duration={SONG_SECONDS}",
                "-c:a", "libmp3lame", "-b:a", "128k", str(PEER / "music" / "0-tone.mp3")], check=True)
subprocess.run(["/usr/bin/python3", str(ROOT / "tests/scripts/supysonic/grow_library.py"), str(PEER / "music"),
                "add", "0", str(ALBUMS * 10)], check=True)
subprocess.run(["/usr/bin/supysonic-cli", "folder", "scan", "--foreground", "Music"], cwd=PEER, check=True,
               capture_output=True)

import login_test as login  # noqa: E402
from song_list_test import accessibles, centre, library_titles, named, press  # noqa: E402
from xsession import Program, XServer, program_environment, wait_for  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def status(pid):
    values = {}
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        key, _, value = line.partition(":")
        values[key] = value.strip()
    return {
        "rss_mib": round(int(values["VmRSS"].split()[0]) / 1024, 1),
        "threads": int(values["Threads"]),
        "fds": len(os.listdir(f"/proc/{pid}/fd")),
    }


def frame_count(log_path):
    if not log_path.exists():
        return 0
    return sum(1 for line in log_path.read_text(errors="replace").splitlines() if line.startswith("frame "))


def now_playing():
    done = subprocess.run(["playerctl", "-p", "tolvane", "metadata", "title"], capture_output=True, text=True,
                          timeout=10)
    return done.stdout.strip()


def engine_alone(path, seconds):
    """The share of a core libmpv uses playing the file on a loop, null output."""
    mpv = ctypes.CDLL("libmpv.so.2")
    mpv.mpv_create.restype = ctypes.c_void_p
    mpv.mpv_set_option_string.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
    mpv.mpv_initialize.argtypes = [ctypes.c_void_p]
    mpv.mpv_command.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p)]
    mpv.mpv_terminate_destroy.argtypes = [ctypes.c_void_p]
    import locale
    locale.setlocale(locale.LC_NUMERIC, "C")
    handle = mpv.mpv_create()
    for key, value in (("vo", "null"), ("ao", "null"), ("vid", "no"), ("config", "no"), ("terminal", "no"),
                       ("idle", "yes"), ("loop-file", "inf")):
        mpv.mpv_set_option_string(handle, key.encode(), value.encode())
    mpv.mpv_initialize(handle)
    args = (ctypes.c_char_p * 3)(b"loadfile", str(path).encode(), None)
    mpv.mpv_command(handle, args)
    time.sleep(1.0)
    start_cpu, start = time.process_time(), time.monotonic()
    time.sleep(seconds)
    used = time.process_time() - start_cpu
    elapsed = time.monotonic() - start
    mpv.mpv_terminate_destroy(handle)
    return round(100 * used / elapsed, 2)


def main():
    x = XServer()
    report = {"albums": ALBUMS, "song_s": SONG_SECONDS, "minutes": MINUTES, "interval_s": INTERVAL, "samples": []}
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-session-bench-") as folder:
            home = Path(folder)
            shots = home / "shots"
            shots.mkdir()
            if not login.first_start_synced(x, PROGRAM, home, f"http://127.0.0.1:{(PEER / 'port').read_text().strip()}",
                                            login.peer_songs(), shots):
                raise SystemExit("the first start did not sync: " + "; ".join(login.failures))
            titles = set(library_titles(home))
            log_path = home / "frames.log"
            env = program_environment(home, x.name, {
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                "LD_PRELOAD": str(PROBE),
                "TOLVANE_BENCH_NP_LOG": str(log_path),
            })
            program = Program(PROGRAM, env, home / "bench.out")
            try:
                window = x.main_window(program.pid)
                time.sleep(3.0)
                songs = wait_for(lambda: named(program.pid, "Songs"), 30, step=0.5)
                if songs is None:
                    raise SystemExit("no Songs entry in the sidebar")
                press(x, centre(songs))

                def first_row():
                    rows = sorted((box[1], box) for text, kind, box in accessibles(program.pid)
                                  if kind == "list item" and text in titles and box[2] > 0 and box[1] >= 0)
                    return rows[0][1] if rows else None
                row = wait_for(first_row, 30, step=0.5)
                if row is None:
                    raise SystemExit("the songs list shows no song")
                px, py = centre(row)
                press(x, (px - row[2] // 4, py), 2)
                if not wait_for(now_playing, 20, step=0.5):
                    raise SystemExit("nothing plays")
                # The now-playing panel that playing opened is let down (its
                # close button, 90 px in, 12 px down): the list stays in view.
                time.sleep(1.5)
                origin = window.translate_coords(x.display.screen().root, 0, 0)
                press(x, (-origin.x + 110, -origin.y + 69))
                time.sleep(1.0)

                intervals = max(2, int(MINUTES * 60 // INTERVAL))
                cpu, frames, clock = cpu_seconds(program.pid), frame_count(log_path), time.monotonic()
                report["start"] = status(program.pid)
                for n in range(intervals):
                    hidden = n == intervals - 1
                    if hidden:
                        x.xdotool("windowunmap", "--sync", str(window.id))
                    time.sleep(INTERVAL)
                    now_cpu, now_frames, now = cpu_seconds(program.pid), frame_count(log_path), time.monotonic()
                    sample = {"t_s": round((n + 1) * INTERVAL), "hidden": hidden, **status(program.pid),
                              "cpu_percent": round(100 * (now_cpu - cpu) / (now - clock), 2),
                              "frames_per_s": round((now_frames - frames) / (now - clock), 2),
                              "playing": now_playing()}
                    report["samples"].append(sample)
                    print(json.dumps(sample, ensure_ascii=False), flush=True)
                    cpu, frames, clock = now_cpu, now_frames, now
                    if hidden:
                        x.xdotool("windowmap", "--sync", str(window.id))
            finally:
                program.terminate()
            # The accessibility bridge the clicks above need costs CPU of its
            # own at every text change: the queue the run left is played once
            # more in a start without it, for one interval.
            plain_env = program_environment(home, x.name, {
                "LD_PRELOAD": str(PROBE),
                "TOLVANE_BENCH_NP_LOG": str(log_path),
            })
            program = Program(PROGRAM, plain_env, home / "plain.out")
            try:
                x.main_window(program.pid)
                time.sleep(3.0)
                subprocess.run(["playerctl", "-p", "tolvane", "play"], timeout=10, capture_output=True)
                if wait_for(lambda: subprocess.run(["playerctl", "-p", "tolvane", "status"], capture_output=True,
                                                   text=True, timeout=10).stdout.strip() == "Playing", 20, step=0.5):
                    time.sleep(2.0)
                    cpu, frames, clock = cpu_seconds(program.pid), frame_count(log_path), time.monotonic()
                    time.sleep(INTERVAL)
                    now_cpu, now_frames, now = cpu_seconds(program.pid), frame_count(log_path), time.monotonic()
                    report["without_accessibility"] = {
                        **status(program.pid), "cpu_percent": round(100 * (now_cpu - cpu) / (now - clock), 2),
                        "frames_per_s": round((now_frames - frames) / (now - clock), 2), "playing": now_playing()}
            finally:
                program.terminate()
        reference = next((PEER / "music" / "Gen").rglob("*.mp3"))
        report["engine_alone_cpu_percent"] = engine_alone(reference, min(INTERVAL, 20))
    finally:
        x.stop()
        subprocess.run(["sh", str(ROOT / "tests/scripts/supysonic/stop.sh"), str(PEER)])
    shown = [s for s in report["samples"] if not s["hidden"]]
    if shown:
        played = statistics.median(s["cpu_percent"] for s in shown)
        report["playing_cpu_percent_median"] = played
        if report["engine_alone_cpu_percent"] > 0:
            report["playing_cpu_vs_engine_alone"] = round(played / report["engine_alone_cpu_percent"], 2)
        report["rss_growth_mib"] = round(shown[-1]["rss_mib"] - shown[0]["rss_mib"], 1)
        report["fd_growth"] = shown[-1]["fds"] - shown[0]["fds"]
        report["thread_growth"] = shown[-1]["threads"] - shown[0]["threads"]
        report["songs_heard"] = len({s["playing"] for s in shown})
    plain = report.get("without_accessibility")
    if plain and report["engine_alone_cpu_percent"] > 0:
        plain["cpu_vs_engine_alone"] = round(plain["cpu_percent"] / report["engine_alone_cpu_percent"], 2)
    print(json.dumps(report, indent=2, ensure_ascii=False))


if __name__ == "__main__":
    main()
