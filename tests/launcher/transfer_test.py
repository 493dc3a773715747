#!/usr/bin/python3
"""Two devices on 127.0.0.1, each the real program in an X server of its own,
driven with real key and mouse events. The sender logs into a Subsonic server
on loopback; the receiver opens its receive page from the welcome page. The
sender reads the receiver's QR code off the receiver's screen (zbarimg), types
that address into the sidebar box and sees the receiver's host and port before
it sends its server. The receiver first rejects (nothing arrives, the sender
says so), then accepts the second send after comparing the check digits on
both screens; it sees the server's address before Save, saves, and then logs
into the server with the received credential and syncs its library; its
library settings show the imported line as the main line in use. The password
reaches the receiver's credential store, never its preferences file.

The sender has a Secret Service of its own (a second private session bus), so
what the receiver's store holds can only have come over the transfer.

Usage: transfer_test.py <program> <state folder of the Subsonic peer> <keyring script>
Run inside a private session bus with an unlocked keyring (the receiver's).
"""
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import login_test  # noqa: E402
from xsession import (Program, XServer, artifacts_dir, click, finish, log_text, peer_address,  # noqa: E402
                      left, left_to_end, program_environment, still_window, wait_for, window_pixels)

PROGRAM = Path(sys.argv[1])
PEER = Path(sys.argv[2])
KEYRING = Path(sys.argv[3])
failures = login_test.failures
check = login_test.check

# Run in a process of its own, so it reads the accessibility bus of the session it is given.
DUMP = r"""
import json, sys
import pyatspi
pid = int(sys.argv[1])
found = []
for app in pyatspi.Registry.getDesktop(0):
    try:
        if app is None or app.get_process_id() != pid:
            continue
    except Exception:
        continue
    stack = [app]
    while stack:
        node = stack.pop()
        try:
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
            if not node.name:
                continue
            try:
                box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                extents = [box.x, box.y, box.width, box.height]
            except Exception:
                extents = [0, 0, 0, 0]
            found.append([node.name, node.getRoleName()] + extents)
        except Exception:
            continue
print(json.dumps(found))
"""


class Device:
    """One start of the program with its home, its X server and its session bus."""

    def __init__(self, name, program, pid, home, x, bus):
        self.name, self.program, self.pid, self.home, self.x, self.bus = name, program, pid, home, x, bus
        self.window = None

    def texts(self):
        env = dict(os.environ)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        done = subprocess.run([sys.executable, "-c", DUMP, str(self.pid)], env=env, capture_output=True,
                              text=True, timeout=left_to_end())
        try:
            return [tuple(item) for item in json.loads(done.stdout or "[]")]
        except json.JSONDecodeError:
            return []

    def find(self, test):
        """The first named object for which test(name, role) holds and that has a place on screen."""
        def look():
            for node in self.texts():
                if test(node[0], node[1]) and node[4] > 0 and node[5] > 0:
                    return node
            return None
        return wait_for(look, step=0.5)

    def click(self, node):
        _, _, left, top, width, height = node
        # The program gets the motion before the press; --sync has moved the pointer.
        self.x.xdotool("mousemove", "--sync", str(left + width // 2), str(top + height // 2))
        self.x.xdotool("click", "1")

    def shot(self, path):
        self.x.screenshot(self.window, path)


def descendant(root, command):
    """The pid of the process named `command` that `root` started, directly or not."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        parents[int(entry.name)] = (ppid, name)
    for pid, (_, name) in parents.items():
        if name != command:
            continue
        at = pid
        while at in parents and at > 1:
            at = parents[at][0]
            if at == root:
                return pid
    return None


def decode_qr(path):
    done = subprocess.run(["zbarimg", "--quiet", "--raw", str(path)], capture_output=True, text=True, timeout=left_to_end())
    return done.stdout.strip()


def registry_of(home):
    return login_test.music_server(login_test.preferences(home))


def main():
    address = peer_address(PEER, check)
    if not address:
        return
    expected = login_test.peer_songs()
    shots = artifacts_dir("transfer")
    x_send, x_receive = XServer(1600, 1000), XServer(1600, 1000)
    with tempfile.TemporaryDirectory(prefix="tolvane-send-") as send_folder, \
            tempfile.TemporaryDirectory(prefix="tolvane-receive-") as receive_folder:
        send_home, receive_home = Path(send_folder), Path(receive_folder)
        extra = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "TOLVANE_TRANSFER_ADDRESS": "127.0.0.1"}
        send_env = program_environment(send_home, x_send.name, extra)
        # The sender's own session bus and keyring; its home stays the one made here.
        bus_file = send_home / "bus"
        inner = ('printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$1"; shift; '
                 'exec env HOME="$SEND_HOME" XDG_CONFIG_HOME="$SEND_HOME/.config" '
                 'XDG_DATA_HOME="$SEND_HOME/.local/share" XDG_CACHE_HOME="$SEND_HOME/.cache" '
                 'XDG_RUNTIME_DIR="$SEND_HOME/runtime" "$@"')
        send_env["SEND_HOME"] = str(send_home)
        with open(send_home / "program.out", "wb") as sink:
            wrapper = subprocess.Popen(["sh", str(KEYRING), "sh", "-c", inner, "sh", str(bus_file), str(PROGRAM)],
                                       env=send_env, stdout=sink, stderr=subprocess.STDOUT)
        receiver_program = None
        receiver = None
        sender_pid = None
        try:
            sender_pid = wait_for(lambda: descendant(wrapper.pid, "Tolvane"))
            if not check(sender_pid and bus_file.exists(), "the sender did not start"):
                return
            sender = Device("sender", None, sender_pid, send_home, x_send, bus_file.read_text())

            receive_env = program_environment(receive_home, x_receive.name, extra)
            receiver_program = Program(PROGRAM, receive_env, receive_home / "program.out")
            receiver = Device("receiver", receiver_program, receiver_program.pid, receive_home, x_receive,
                              os.environ.get("DBUS_SESSION_BUS_ADDRESS", ""))
            receiver.environment = receive_env
            run(sender, receiver, address, expected, shots)
        finally:
            if sender_pid:
                try:
                    os.kill(sender_pid, 15)
                except ProcessLookupError:
                    pass
            try:
                wrapper.wait(left_to_end())
            except subprocess.TimeoutExpired:
                wrapper.kill()
                wrapper.wait()
            if receiver:
                receiver_program = receiver.program
            if receiver_program:
                code = receiver_program.terminate()
                check(code == 0, f"SIGTERM ended the receiver with {code}")
            if failures:
                for name, home in (("sender", send_home), ("receiver", receive_home)):
                    print(f"--- {name} output\n" + (home / "program.out").read_text(errors="replace")[-3000:],
                          file=sys.stderr)
                    print(f"--- {name} log\n" + log_text(home)[-5000:], file=sys.stderr)
            x_send.stop()
            x_receive.stop()


class PidOnly:
    def __init__(self, pid):
        self.pid = pid


def run(sender, receiver, address, expected, shots):
    # The sender logs into the Subsonic server with typed keys.
    window, button = login_test.log_in(sender.x, PidOnly(sender.pid), sender.home, address, shots / "sender")
    if not check(button is not None, "the sender's login did not end on the success view"):
        return
    sender.window = window
    success = window_pixels(sender.x, window)
    click(sender.x, window, *button)
    # The frame takes the success view's place.
    still_window(sender.x, window, other_than=success)

    # The receiver opens its receive page from the welcome page.
    receiver.window = receiver.x.main_window(receiver.pid)
    if not check(receiver.window is not None, "no receiver window"):
        return
    wait_for(lambda: "应用初始化完毕" in log_text(receiver.home))
    entry = receiver.find(lambda name, role: name == "Add by QR Code")
    if not check(entry is not None, "the welcome page offers no Add by QR Code"):
        return
    receiver.click(entry)

    def code():
        # The page is up once its QR code reads.
        receiver.shot(shots / "receiver-01-code.png")
        return decode_qr(shots / "receiver-01-code.png")
    url = wait_for(code, step=0.5, what="a QR code that reads on the receive page") or ""
    if not check(url.startswith("http://127.0.0.1:") and "#k=" in url, f"the receiver's QR code reads {url!r}"):
        return
    host_port = url[len("http://"):].split("/")[0]

    if not open_send_page(sender, url, host_port, shots):
        return
    for attempt, accept in (("rejected", False), ("accepted", True)):
        if not send_once(sender, receiver, host_port, accept, attempt, shots):
            return

    # What arrived, with the server's address, before Save.
    shown = receiver.find(lambda name, role: name == address + "/")
    check(shown is not None, f"the receiver does not show the host line {address}/ before Save")
    receiver.shot(shots / "receiver-04-arrived.png")
    check(not registry_of(receiver.home).get("servers"), "a server was stored before Save")
    row = receiver.find(lambda name, role: name == "Subsonic" and role == "check box")
    if not check(row is not None, "no row of the received server"):
        return
    receiver.click(row)
    save = receiver.find(lambda name, role: name == "Save")
    if not check(save is not None, "no Save row"):
        return
    receiver.click(save)

    # The receiver now uses the server: it logs in with what arrived and syncs.
    def registered():
        servers = registry_of(receiver.home).get("servers") or []
        return servers if servers else None
    servers = wait_for(registered, step=0.5)
    if check(servers and len(servers) == 1, f"the receiver's registry holds {servers}"):
        check(servers[0]["hosts"][0]["url"] == address + "/", f"the imported host is {servers[0]['hosts']}")
        check(registry_of(receiver.home).get("currentServerId") == servers[0]["id"], "the import is not current")
    count = wait_for(lambda: login_test.song_count(receiver.home) >= expected and login_test.song_count(receiver.home), step=0.5)
    check(count == expected,
          f"the receiver's library holds {login_test.song_count(receiver.home)} songs, the server {expected}")
    receiver.shot(shots / "receiver-05-home.png")
    check(login_test.PASSWORD not in login_test.preferences(receiver.home),
          "the password is in the receiver's preferences file")
    # The imported server's host lines, from the sidebar's library settings.
    # Room for the library page's rows; no window manager, so the test places the window.
    receiver.window.configure(x=0, y=0)
    receiver.x.resize(receiver.window, 1280, 960)
    wait_for(lambda: receiver.x.size(receiver.window) == (1280, 960), what="the receiver's window at 1280x960")
    still_window(receiver.x, receiver.window)
    # The toolbar has a Settings button too; the sidebar's is the leftmost.
    receiver.find(lambda name, role: name == "Settings")
    gears = sorted((node for node in receiver.texts() if node[0] == "Settings" and node[4] > 0), key=lambda n: n[2])
    if check(gears, "no library settings gear in the receiver's sidebar"):
        receiver.click(gears[0])
        urls = receiver.find(lambda name, role: name == "Server URLs")
        if check(urls is not None, "the library page has no Server URLs row"):
            receiver.click(urls)
            # Only the host lines page names the main line.
            main = receiver.find(lambda name, role: name == "Main network")
            if check(main is not None, "the Server URLs row did not open the host lines page"):
                check(receiver.find(lambda name, role: name == address + "/" and role == "label") is not None,
                      "the host lines page does not list the imported line")
                check(receiver.find(lambda name, role: name == "✓") is not None,
                      "the imported line is not marked as the line in use")
            receiver.shot(shots / "receiver-06-host-lines.png")

    # A new start without the library file logs in with the stored secret alone
    # (the sender's store is another one) and syncs the library again.
    code = receiver.program.terminate()
    check(code == 0, f"SIGTERM ended the receiver with {code}")
    for path in receiver.home.glob(".local/share/**/tolvane.db*"):
        path.unlink()
    receiver.program = Program(PROGRAM, receiver.environment, receiver.home / "again.out")
    count = wait_for(lambda: login_test.song_count(receiver.home) >= expected and login_test.song_count(receiver.home), step=0.5)
    check(count == expected, "after a new start the receiver synced "
          f"{login_test.song_count(receiver.home)} of {expected} songs: the received secret was not kept")


def open_send_page(sender, url, host_port, shots):
    """Types the receiver's address into the sender's sidebar box; the send
    page shows the receiver's host and port, and the server is ticked."""
    box = sender.find(lambda name, role: name == "Search" and role in ("text", "entry"))
    if not check(box is not None, "no sidebar box on the sender"):
        return False
    sender.click(box)
    sender.x.type(url)
    sender.x.keys("Return")
    target = sender.find(lambda name, role: name == host_port)
    if not check(target is not None, f"the send page does not show {host_port} before Send"):
        sender.shot(shots / "sender-no-target.png")
        return False
    sender.shot(shots / "sender-02-target.png")
    row = sender.find(lambda name, role: name == "Subsonic" and role == "check box")
    if not check(row is not None, "no row of the sender's server"):
        return False
    sender.click(row)
    return True


def send_once(sender, receiver, host_port, accept, attempt, shots):
    """Sends; the receiver answers after both screens showed the same check digits."""
    send = sender.find(lambda name, role: name.startswith("Send to "))
    if not check(send is not None, f"no Send row ({attempt})"):
        return False
    sender.click(send)
    question = receiver.find(lambda name, role: name.endswith(" wants to share data with you"))
    if not check(question is not None, f"the receiver was not asked ({attempt})"):
        return False
    digits = receiver.find(lambda name, role: len(name) == 6 and name.isdigit())
    theirs = sender.find(lambda name, role: len(name) == 6 and name.isdigit())
    check(digits and theirs and digits[0] == theirs[0],
          f"the check digits differ: receiver {digits and digits[0]}, sender {theirs and theirs[0]}")
    receiver.shot(shots / f"receiver-02-question-{attempt}.png")
    sender.shot(shots / f"sender-03-waiting-{attempt}.png")
    answer = receiver.find(lambda name, role: name == ("Accept" if accept else "Reject"))
    if not check(answer is not None, "no answer button on the receiver"):
        return False
    receiver.click(answer)
    if accept:
        # A send that the receiver took closes the send page.
        closed = wait_for(lambda: not any(node[0] == host_port for node in sender.texts()), step=0.5)
        sender.shot(shots / "sender-05-sent.png")
        check(closed, "the send page stayed open after the receiver accepted: "
              + repr([node for node in sender.texts() if node[0] == host_port or node[0].startswith("Send")]))
        return True
    # Refused: the sender waits no more, may send again, and nothing arrived.
    again = sender.find(lambda name, role: name.startswith("Send to "))
    check(again is not None, "the sender still waits after the refusal")
    sender.shot(shots / "sender-04-refused.png")
    check(not registry_of(receiver.home).get("servers"), "a rejected send left a server on the receiver")
    check(receiver.find(lambda name, role: name == "Add by QR Code") is not None,
          "the receiver left its receive page after a refusal")
    return True


if __name__ == "__main__":
    finish(main, failures)
