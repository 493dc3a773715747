#!/usr/bin/env python3
"""The now-playing figures of the real program under a private Xvfb, against
a Subsonic peer of its own on 127.0.0.1:

1. Play from the list: a double click on a row of the Songs page until the
   first frame whose control bar shows that song's title and a position past
   0 (the song is fetched through the local caching proxy the first time).
2. A cover change with the now-playing panel open: every frame from 0.5 s
   before the song change until 6 s after it (the new cover is blurred, then
   crossfaded in 0.5 s), its time from the animation step to the swap, and the
   longest gap between two frames while the crossfade runs.

The peer's albums get covers of their own before the program first sees them:
one of 3000 x 3000, one of 1200 x 1200. A preloaded probe (np_probe) writes
the clicks, the frames and the control bar's state; the program carries no
timing code for it.

Usage: nowplaying_bench.py <Tolvane> <np_probe .so> [plays]
Run inside a private session bus with an unlocked keyring
(tests/scripts/with-test-keyring.sh).
"""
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
PLAYS = int(sys.argv[3]) if len(sys.argv) > 3 else 5
PEER = Path(tempfile.mkdtemp(prefix="tolvane-np-bench-peer-"))
# The test helpers read the program and the peer from the arguments.
sys.argv = [sys.argv[0], str(PROGRAM), str(PEER)]
sys.path.insert(0, str(ROOT / "tests" / "launcher"))

subprocess.run(["sh", str(ROOT / "tests/scripts/supysonic/start.sh"), str(PEER)], check=True)

import login_test as login  # noqa: E402
from song_list_test import accessibles, centre, library_titles, named, press  # noqa: E402
from xsession import Program, XServer, program_environment, wait_for  # noqa: E402


def make_covers():
    """Two albums get covers of their own, in the folder and in each file's tags."""
    import io
    from mutagen.flac import FLAC, Picture
    from mutagen.id3 import APIC, ID3
    from PIL import Image
    big = Image.linear_gradient("L").resize((3000, 3000))
    mid = Image.linear_gradient("L").resize((1200, 1200))
    covers = {
        "Bram Oster/Quiet Hours": Image.merge("RGB", (big, big.rotate(90), Image.new("L", big.size, 40))),
        "Cleo Marsh/Paper Kites": Image.merge("RGB", (Image.new("L", mid.size, 90), mid, mid.rotate(180))),
    }
    for folder, image in covers.items():
        data = io.BytesIO()
        image.save(data, "JPEG", quality=90)
        jpeg = data.getvalue()
        (PEER / "music" / folder / "cover.jpg").write_bytes(jpeg)
        for path in (PEER / "music" / folder).iterdir():
            if path.suffix == ".mp3":
                tags = ID3(path)
                tags.delall("APIC")
                tags.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="Cover", data=jpeg))
                tags.save(path)
            elif path.suffix == ".flac":
                audio = FLAC(path)
                audio.clear_pictures()
                picture = Picture()
                picture.type, picture.mime, picture.data = 3, "image/jpeg", jpeg
                audio.add_picture(picture)
                audio.save()


def read_log(path):
    lines = []
    if path.exists():
        for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
            parts = line.split(" ", 3)
            lines.append(parts)
    return lines


def frames(log):
    return [(float(p[1]), float(p[2]), p[3] == "1") for p in log if p[0] == "frame" and len(p) >= 4]


def play_from_list(x, program, window, log_path, titles):
    songs = wait_for(lambda: named(program.pid, "Songs"), 30, step=0.5)
    if songs is None:
        raise SystemExit("no Songs entry in the sidebar")
    press(x, centre(songs))

    want = min(PLAYS, len(titles))

    def rows():
        found = [(box[1], text, box) for text, kind, box in accessibles(program.pid)
                 if kind == "list item" and text in titles and box[2] > 0 and box[1] >= 0]
        return sorted(found) if len(found) >= want else None
    listed = wait_for(rows, 30, step=0.5)
    if not listed:
        raise SystemExit("the songs list shows no song")
    time.sleep(1.0)
    figures = []
    for n, (_, title, box) in enumerate(listed[:PLAYS]):
        if os.environ.get("TOLVANE_BENCH_SHOT"):
            x.screenshot(window, Path(os.environ["TOLVANE_BENCH_SHOT"]).with_suffix(f".play{n}.png"))
        before = len(read_log(log_path))
        px, py = centre(box)
        press(x, (px - box[2] // 4, py), 2)

        def shown():
            log = read_log(log_path)[before:]
            releases = [float(p[1]) for p in log if p[0] == "release"]
            titled = [p for p in log if p[0] == "bar" and len(p) >= 4 and p[3].split(" | ")[0] == title]
            if not releases or not titled:
                return None
            # The old song's position can linger for a moment under the new
            # title: the time moves once it starts again below 1 s.
            first = float(titled[0][1])
            bars = [p for p in titled if 0 < int(p[2]) < 1000]
            if not bars:
                return None
            start = float(bars[0][1])
            swaps = [f[1] for f in frames(log) if f[0] >= start - 1e-6]
            clicked = [r for r in releases if r <= first]
            if not swaps or not clicked:
                return None
            return {"to_title_and_moving_time_ms": round((swaps[0] - clicked[-1]) * 1000, 1),
                    "to_title_ms": round((first - clicked[-1]) * 1000, 1)}
        latency = wait_for(shown, 20, step=0.2)
        figures.append((title, latency))
        # Held, so the list stays as it is for the next click; the panel's
        # close button (90 px in, 12 px down) lets down the now-playing panel
        # that playing opened.
        subprocess.run(["playerctl", "-p", "tolvane", "pause"], timeout=10, capture_output=True)
        time.sleep(0.5)
        origin = window.translate_coords(x.display.screen().root, 0, 0)
        press(x, (-origin.x + 110, -origin.y + 69))
        time.sleep(1.5)
    return figures


def cover_change(x, program, window, log_path):
    geometry = window.get_geometry()
    origin = window.translate_coords(x.display.screen().root, 0, 0)
    wx, wy = -origin.x, -origin.y
    # The bar's cover opens the now-playing panel.
    press(x, (wx + 30, wy + geometry.height - 32))
    time.sleep(2.0)
    results = []
    subprocess.run(["playerctl", "-p", "tolvane", "pause"], timeout=10, capture_output=True)
    for step in ("previous", "previous", "previous", "next"):
        start = time.clock_gettime(time.CLOCK_MONOTONIC)
        subprocess.run(["playerctl", "-p", "tolvane", step], timeout=10, capture_output=True)
        # The peer's songs last 2 s: held, so that no later song restarts the
        # cover's 2 s wait before the crossfade.
        time.sleep(0.4)
        subprocess.run(["playerctl", "-p", "tolvane", "pause"], timeout=10, capture_output=True)
        time.sleep(6.0)
        span = [f for f in frames(read_log(log_path)) if f[0] >= start - 0.5]
        if not span:
            results.append(None)
            continue
        times = [(b - a) * 1000 for a, b, _ in span]
        fading = [f for f in span if f[2]]
        gaps = [(fading[i][1] - fading[i - 1][1]) * 1000 for i in range(1, len(fading))]
        results.append({
            "song": subprocess.run(["playerctl", "-p", "tolvane", "metadata", "title"], capture_output=True,
                                   text=True, timeout=10).stdout.strip(),
            "frames": len(span),
            "max_frame_ms": round(max(times), 2),
            "median_frame_ms": round(statistics.median(times), 2),
            "crossfade_frames": len(fading),
            "max_crossfade_gap_ms": round(max(gaps), 2) if gaps else None,
        })
    return results


def main():
    make_covers()
    x = XServer()
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-np-bench-") as folder:
            home = Path(folder)
            shots = home / "shots"
            shots.mkdir()
            if not login.first_start_synced(x, PROGRAM, home, f"http://127.0.0.1:{(PEER / 'port').read_text().strip()}",
                                            login.peer_songs(), shots):
                raise SystemExit("the first start did not sync: " + "; ".join(login.failures))
            titles = library_titles(home)
            log_path = home / "np.log"
            env = program_environment(home, x.name, {
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                "LD_PRELOAD": str(PROBE),
                "TOLVANE_BENCH_NP_LOG": str(log_path),
            })
            program = Program(PROGRAM, env, home / "bench.out")
            try:
                window = x.main_window(program.pid)
                time.sleep(3.0)
                plays = play_from_list(x, program, window, log_path, titles)
                covers = cover_change(x, program, window, log_path)
                x.screenshot(window, Path(os.environ.get("TOLVANE_BENCH_SHOT", home / "panel.png")))
            finally:
                program.terminate()
                if os.environ.get("TOLVANE_BENCH_KEEP_LOG"):
                    kept = Path(os.environ["TOLVANE_BENCH_KEEP_LOG"])
                    subprocess.run(["cp", str(log_path), str(kept)])
                    from xsession import log_text
                    kept.with_suffix(".program.log").write_text(log_text(home), encoding="utf-8")
    finally:
        x.stop()
        subprocess.run(["sh", str(ROOT / "tests/scripts/supysonic/stop.sh"), str(PEER)])
    latencies = [ms["to_title_and_moving_time_ms"] for _, ms in plays if ms is not None]
    print(json.dumps({
        "play_from_list_to_bar": plays,
        "play_median_ms": round(statistics.median(latencies), 1) if latencies else None,
        "play_max_ms": round(max(latencies), 1) if latencies else None,
        "cover_changes": covers,
    }, indent=2, ensure_ascii=False))


if __name__ == "__main__":
    main()
