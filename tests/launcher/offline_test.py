#!/usr/bin/python3
"""A user whose server goes away, under Xvfb, on a Subsonic peer of this test
alone: the first start logs in over a main line (a loopback forwarder to the
peer) and synchronises the library; the server record then gets the peer's own
address as a backup line.

With the main line down, the next start moves to the backup line: the library
page names the backup as the line in use, and the host lines page marks it.
With the server stopped as well, the next start still opens its home page, the
window says the connection failed (in English, and in Chinese on a Chinese
start), and the songs page lists every song of the library file.

Usage: offline_test.py <program> <state folder for the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import signal
import socket
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from programrun import read_group, write_groups  # noqa: E402
from waiting import left, left_to_end  # noqa: E402
from xsession import (Program, XServer, accessible_texts, artifacts_dir, click, log_text,  # noqa: E402
                      program_environment, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
PEER_SCRIPTS = Path(__file__).resolve().parent.parent / "scripts" / "supysonic"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


class Forwarder:
    """127.0.0.1:<port> -> 127.0.0.1:<target>, until stopped; then the port
    refuses connections as a server that is down does."""

    def __init__(self, target):
        self.target = target
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(32)
        self.port = self.server.getsockname()[1]
        self.sockets = []
        self.running = True
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while self.running:
            try:
                client, _ = self.server.accept()
                upstream = socket.create_connection(("127.0.0.1", self.target), timeout=left_to_end())
            except OSError:
                continue
            self.sockets += [client, upstream]
            for a, b in ((client, upstream), (upstream, client)):
                threading.Thread(target=self.pipe, args=(a, b), daemon=True).start()

    @staticmethod
    def pipe(a, b):
        try:
            while True:
                data = a.recv(65536)
                if not data:
                    break
                b.sendall(data)
        except OSError:
            pass
        for s in (a, b):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def stop(self):
        self.running = False
        self.server.close()
        for s in self.sockets:
            try:
                s.close()
            except OSError:
                pass


def accessibles(pid):
    return [(name, role, (x, y, w, h)) for name, role, x, y, w, h in accessible_texts(pid)]


def on_screen(box):
    return box[2] > 0 and box[3] > 0 and box[0] >= 0 and box[1] >= 0


def named(pid, name, role=None):
    for text, kind, box in accessibles(pid):
        if text == name and (role is None or kind == role) and on_screen(box):
            return box
    return None


def press(x, box):
    # The program gets the motion before the press; --sync has moved the pointer.
    x.xdotool("mousemove", "--sync", str(box[0] + box[2] // 2), str(box[1] + box[3] // 2))
    x.xdotool("click", "1")


def start(x, home, label, extra=None):
    env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", **(extra or {})})
    program = Program(PROGRAM, env, home / f"{label}.out")
    window = x.main_window(program.pid)
    if window is not None:
        # No window manager: the test places the window itself.
        window.configure(x=0, y=0)
        x.resize(window, 1400, 900)
    return program, window


def end(program, label):
    code = program.terminate()
    check(code == 0, f"SIGTERM ended the {label} start with {code}")
    if failures:
        print(f"--- {label} start output\n" + program.tail(), file=sys.stderr)


def first_start(x, home, main_line, expected, shots):
    program = Program(PROGRAM, program_environment(home, x.name), home / "login.out")
    try:
        window, button = login_test.log_in(x, program, home, main_line, shots / "login")
        if not check(button is not None, "the login did not end on the success view"):
            return False
        click(x, window, *button)
        count = wait_for(lambda: login_test.song_count(home) >= expected and login_test.song_count(home),
                         step=0.5)
        return check(count == expected, f"the library file holds {login_test.song_count(home)} songs, not {expected}")
    finally:
        end(program, "first")


def add_backup_line(home, url):
    registry = read_group(home, "music_server")
    server = registry["servers"][0]
    server["hosts"].append({"url": url, "canModify": True})
    write_groups(home, {"music_server": registry})


def on_the_backup_line(x, home, backup, shots):
    program, window = start(x, home, "backup")
    try:
        if not check(window is not None, "no window on the start with the main line down"):
            return
        # The gear of the sidebar's Music Library opens the current server's page.
        gear = wait_for(lambda: next((box for text, kind, box in accessibles(program.pid)
                                      if text == "Settings" and kind == "push button" and on_screen(box)
                                      and box[0] < 200), None), step=0.5)
        if not check(gear is not None, "no settings button beside Music Library"):
            return
        # The start's connection check has moved the client once the page names
        # the backup; the page reads the line in use as it opens, so it is
        # opened again until it does.
        found = None
        while not found:
            press(x, gear)
            if not wait_for(lambda: named(program.pid, "Server URLs", "list item"), step=0.5,
                            what="the server's page open"):
                break
            found = named(program.pid, backup)
            if not found:
                back = wait_for(lambda: named(program.pid, "Back", "push button"), step=0.5)
                if not back:
                    break
                press(x, back)
                if not wait_for(lambda: named(program.pid, "Server URLs", "list item") is None, step=0.5,
                                what="the server's page closed"):
                    break
        x.screenshot(window, shots / "01-backup-line-library-page.png")
        if not check(found is not None, f"the server's page never named the backup line {backup} as in use; log:\n"
                     + log_text(home)[-3000:]):
            return
        press(x, named(program.pid, "Server URLs", "list item"))
        mark = wait_for(lambda: named(program.pid, "Backup network 1") and named(program.pid, "✓"), step=0.5)
        x.screenshot(window, shots / "02-backup-line-marked.png")
        if check(mark, "the host lines page shows no backup line in use"):
            backup_label = named(program.pid, "Backup network 1")
            tick = named(program.pid, "✓")
            check(abs(tick[1] + tick[3] / 2 - (backup_label[1] + backup_label[3] / 2)) < 12,
                  f"the in-use mark {tick} is not on the backup line's row {backup_label}")
    finally:
        end(program, "backup")


def offline(x, home, expected, shots, language):
    chinese = language == "zh"
    extra = {"LANG": "zh_CN.UTF-8"} if chinese else {"LANG": "en_US.UTF-8"}
    program, window = start(x, home, f"offline-{language}", extra)
    try:
        if not check(window is not None, "no window on the start with the server stopped"):
            return
        home_title = "推荐" if chinese else "Suggestion"
        shown = wait_for(lambda: any(text == home_title and kind == "label" and on_screen(box) and box[0] > 200
                                     for text, kind, box in accessibles(program.pid)), step=0.5)
        check(shown, f"the offline start opened no home page ({language})")
        failed = ("重新连接 (连接失败)" if chinese else "Reconnect (Connect Failed)")
        said = wait_for(lambda: named(program.pid, failed, "push button"), step=0.5)
        x.screenshot(window, shots / f"03-offline-home-{language}.png")
        check(said, f"the window never says {failed!r}; it shows "
              f"{sorted({t for t, k, b in accessibles(program.pid) if k == 'push button' and on_screen(b)})}")
        songs = named(program.pid, "歌曲" if chinese else "Songs", "label")
        if not check(songs is not None, "no Songs entry in the sidebar"):
            return
        press(x, songs)
        total = ("(共%d首)" if chinese else "(Total %d)") % expected

        def play_all():
            return next((text for text, kind, box in accessibles(program.pid)
                         if kind == "push button" and ("Play All" in text or "全部播放" in text)
                         and on_screen(box)), None)
        # The header reads 0 until the first page has come from the library file.
        label = wait_for(lambda: (play_all() or "") if total in (play_all() or "") else None, step=0.5) \
            or play_all()
        rows = wait_for(lambda: [t for t, k, b in accessibles(program.pid)
                                 if k == "list item" and t in TITLES and on_screen(b)], step=0.5)
        x.screenshot(window, shots / f"04-offline-songs-{language}.png")
        check(label and total in label, f"the offline songs page reads {label!r}, not {total}")
        check(rows, "the offline songs page shows none of the library's songs")
    finally:
        end(program, f"offline {language}")


TITLES = set()


def out_of_time(signum, frame):
    raise TimeoutError("the test ran out of its time")


def main():
    x = None
    forwarder = None
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(int(left()) + 10)
    try:
        subprocess.run(["sh", str(PEER_SCRIPTS / "start.sh"), str(PEER)], check=True, stdout=subprocess.DEVNULL)
        port = int((PEER / "port").read_text().strip())
        expected = login_test.peer_songs()
        import sqlite3
        with sqlite3.connect(f"file:{PEER / 'supysonic.db'}?mode=ro", uri=True) as db:
            TITLES.update(row[0] for row in db.execute("SELECT title FROM track"))
        forwarder = Forwarder(port)
        x = XServer()
        shots = artifacts_dir("offline")
        with tempfile.TemporaryDirectory(prefix="tolvane-offline-") as folder:
            home = Path(folder)
            if first_start(x, home, f"http://127.0.0.1:{forwarder.port}", expected, shots):
                backup = f"http://127.0.0.1:{port}/"
                add_backup_line(home, backup)
                forwarder.stop()
                on_the_backup_line(x, home, backup, shots)
                subprocess.run(["sh", str(PEER_SCRIPTS / "stop.sh"), str(PEER)], check=False)
                for language in ("en", "zh"):
                    offline(x, home, expected, shots, language)
            if failures:
                print("--- log\n" + log_text(home)[-6000:], file=sys.stderr)
    except TimeoutError as error:
        check(False, str(error))
    finally:
        signal.alarm(0)
        if forwarder:
            forwarder.stop()
        if x:
            x.stop()
        subprocess.run(["sh", str(PEER_SCRIPTS / "stop.sh"), str(PEER)], check=False)


if __name__ == "__main__":
    main()
    failures.extend(login_test.failures)
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)
