#!/usr/bin/python3
"""A playlist page closed while its refresh waits for the server takes the
loading overlay with it, under Xvfb with real mouse and key events.

A first start logs in to the shared Subsonic peer, through a small front on
loopback, and syncs a playlist the test made there. The next start opens the
playlist from the sidebar and refreshes it from its More menu's header; the
front holds the server's answer, so the loading overlay stays up and holds
back the mouse. Alt+Left, the keys' way back, closes the page meanwhile. Once
the front lets the answer through, the overlay goes and the window takes
clicks again. Everything is found by name over the accessibility bus.

Usage: closed_page_test.py <program> <state folder of the Subsonic peer>
Run inside a private session bus with an unlocked keyring.
"""
import http.server
import json
import sys
import tempfile
import threading
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from login_test import PASSWORD, USER, peer_songs  # noqa: E402
from xsession import (Program, XServer, accessible_nodes, artifacts_dir, ended, finish, left_to_end,  # noqa: E402
                      peer_address, program_environment, settled, wait_for)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
PLAYLIST = "Held by the closed page test"
LOADING = "Loading..."
failures = login_test.failures
check = login_test.check


def shown(pid):
    """The named accessibles that are visible and lie on screen: (name, role, box)."""
    import pyatspi
    found = []
    for node in accessible_nodes(pid):
        try:
            if not node or not node.name or not node.getState().contains(pyatspi.STATE_VISIBLE):
                continue
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            entry = (node.name, node.getRoleName(), (box.x, box.y, box.width, box.height))
        except Exception:
            continue
        if box.width > 0 and box.height > 0 and box.y >= 0:
            found.append(entry)
    return found


def named(pid, name, right_of=None):
    for text, _, box in shown(pid):
        if text == name and (right_of is None or box[0] > right_of):
            return box
    return None


def centre(box):
    return box[0] + box[2] // 2, box[1] + box[3] // 2


def press(x, box):
    # The program gets the motion before the press; --sync has moved the pointer.
    x.xdotool("mousemove", "--sync", str(centre(box)[0]), str(centre(box)[1]))
    x.xdotool("click", "1")


def rest(address, method, **params):
    query = {"u": USER, "p": PASSWORD, "v": "1.16.1", "c": "closed-page-test", "f": "json", **params}
    url = f"{address}/rest/{method}?{urllib.parse.urlencode(query, doseq=True)}"
    with urllib.request.urlopen(url, timeout=left_to_end()) as answer:
        return json.load(answer)["subsonic-response"]


def server_playlist(address, name):
    for playlist in rest(address, "getPlaylists").get("playlists", {}).get("playlist", []):
        if playlist.get("name") == name:
            return playlist
    return None


class HoldingFront:
    """An HTTP front on 127.0.0.1 for the peer at `address` that, while held,
    keeps the answers to "getPlaylist" back until it is let go."""

    def __init__(self, address):
        peer = address
        front = self
        self.released = threading.Event()
        self.released.set()
        self.held = 0

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                if path.rstrip("/").split("/")[-1].removesuffix(".view") == "getPlaylist" \
                        and not front.released.is_set():
                    front.held += 1
                    front.released.wait()
                self.forward(None)

            def do_POST(self):
                self.forward(self.rfile.read(int(self.headers.get("Content-Length") or 0)))

            def forward(self, body):
                opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
                request = urllib.request.Request(peer + self.path, data=body, method=self.command)
                if self.headers.get("Content-Type"):
                    request.add_header("Content-Type", self.headers["Content-Type"])
                try:
                    with opener.open(request, timeout=left_to_end()) as reply:
                        self.answer(reply.status, reply.headers.get("Content-Type", ""), reply.read())
                except urllib.error.HTTPError as error:
                    self.answer(error.code, error.headers.get("Content-Type", ""), error.read())

            def answer(self, status, kind, body):
                self.send_response(status)
                if kind:
                    self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    self.wfile.write(body)
                except (BrokenPipeError, ConnectionResetError):
                    # The program gave the request up.
                    pass

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.address = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def hold(self):
        self.held = 0
        self.released.clear()

    def release(self):
        self.released.set()

    def stop(self):
        self.release()
        self.server.shutdown()
        self.server.server_close()


def close_the_page_while_it_loads(x, home, shots):
    env = program_environment(home, x.name, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    with ended(Program(PROGRAM, env, home / "closed-page.out"), home, check, failures) as program:
        pid = program.pid
        window = x.main_window(pid)
        if not check(window is not None, "no window on screen"):
            return
        # The pages lie right of the sidebar, which lists the playlist too.
        edge = -window.translate_coords(x.display.screen().root, 0, 0).x + 260
        entry = settled(lambda: named(pid, PLAYLIST), what=f"{PLAYLIST!r} standing still in the sidebar")
        if not check(entry is not None, f"the sidebar does not list {PLAYLIST!r}"):
            return
        press(x, entry)
        if not check(wait_for(lambda: named(pid, PLAYLIST, right_of=edge), step=0.3),
                     f"the page of {PLAYLIST!r} did not open"):
            x.screenshot(window, shots / "00-no-page.png")
            return
        # The toolbar's, above the rows' own "More" buttons.
        more = settled(lambda: min((box for text, _, box in shown(pid) if text == "More"), key=lambda b: b[1],
                                   default=None), what="the page's More button standing still")
        if not check(more is not None, "no More button on the playlist's page"):
            return
        front.hold()
        press(x, more)
        header = settled(lambda: named(pid, "Tap to refresh"), what="the More menu's refresh header standing still")
        if not check(header is not None, "the playlist's More menu does not offer to refresh"):
            return
        press(x, header)
        check(wait_for(lambda: front.held > 0 and named(pid, LOADING)),
              "the refresh asked the server nothing or showed no loading overlay")
        x.screenshot(window, shots / "01-refreshing.png")

        # The mouse is held back; the keys go back.
        x.focus(window)
        x.keys("alt+Left")
        closed = wait_for(lambda: named(pid, PLAYLIST, right_of=edge) is None, step=0.3, what="the page closed")
        front.release()
        if not check(closed, "Alt+Left did not close the playlist's page while it loaded"):
            return
        gone = wait_for(lambda: named(pid, LOADING) is None, step=0.3, what="the loading overlay gone")
        x.screenshot(window, shots / "02-closed.png")
        check(gone, "the loading overlay stayed up after its page had closed and the answer had come")
        # The window takes clicks again: the sidebar opens the playlist anew.
        entry = named(pid, PLAYLIST)
        if check(entry is not None, f"the sidebar no longer lists {PLAYLIST!r}"):
            press(x, entry)
            check(wait_for(lambda: named(pid, PLAYLIST, right_of=edge), step=0.3),
                  "a click on the sidebar does not open the playlist again")


front = None


def main():
    global front
    address = peer_address(PEER, check)
    if not address:
        return
    expected = peer_songs()
    songs = rest(address, "getRandomSongs", size=2).get("randomSongs", {}).get("song", [])
    if not check(len(songs) == 2, f"the peer gave {len(songs)} songs for the playlist"):
        return
    rest(address, "createPlaylist", name=PLAYLIST, songId=[song["id"] for song in songs])
    front = HoldingFront(address)
    x = XServer()
    shots = artifacts_dir("closed-page")
    try:
        with tempfile.TemporaryDirectory(prefix="tolvane-closed-page-") as folder:
            home = Path(folder)
            if login_test.first_start_synced(x, PROGRAM, home, front.address, expected, shots) \
                    and not failures:
                close_the_page_while_it_loads(x, home, shots)
    finally:
        x.stop()
        front.stop()
        # The peer is shared: the playlist made here goes again.
        try:
            playlist = server_playlist(address, PLAYLIST)
            if playlist:
                rest(address, "deletePlaylist", id=playlist["id"])
        except OSError as error:
            print(f"could not delete the playlist: {error}", file=sys.stderr)


if __name__ == "__main__":
    finish(main, failures)
