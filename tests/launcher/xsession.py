"""What the real-program tests under Xvfb share: a private X server, the
program's windows found by its pid, the window manager's close request, key
events through XTEST (xdotool) and screenshots. No window manager runs, so the
test plays its part where one is needed. Every process is stopped by its pid."""
import contextlib
import datetime
import os
import sys
import signal
import subprocess
import tempfile
import threading
from pathlib import Path

from Xlib import X, display, protocol

from programrun import start_xvfb
from waiting import describe_with, left, left_to_end, settled, wait_for  # noqa: F401 (the tests take them from here)


class XServer:
    """Xvfb on a display number it picks itself, listening on no TCP port."""

    def __init__(self, width=1920, height=1200, extra=()):
        self.process, self.name = start_xvfb(width, height, extra)
        self.display = display.Display(self.name)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(left_to_end())
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def windows_of(self, pid):
        """The program's top-level windows that are on screen."""
        pid_atom = self.display.intern_atom("_NET_WM_PID")
        found = []
        for window in self.display.screen().root.query_tree().children:
            try:
                prop = window.get_full_property(pid_atom, X.AnyPropertyType)
                if not prop or prop.value[0] != pid:
                    continue
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                geometry = window.get_geometry()
                if geometry.width < 200:
                    continue
                found.append(window)
            except Exception:  # a window that went while we looked
                continue
        return found

    def main_window(self, pid, visible=True):
        """The program's window once it is on screen (visible) or none is (not
        visible), waited for until the run's deadline; None when it did not."""
        if visible:
            windows = wait_for(lambda: self.windows_of(pid), what=f"a window of pid {pid} on screen")
            return windows[0] if windows else None
        return True if wait_for(lambda: not self.windows_of(pid), what=f"no window of pid {pid} on screen") else None

    def size(self, window):
        geometry = window.get_geometry()
        return geometry.width, geometry.height

    def resize(self, window, width, height):
        window.configure(width=width, height=height)
        self.display.sync()

    def request_close(self, window):
        """What a window manager sends when the close button is pressed."""
        protocols = self.display.intern_atom("WM_PROTOCOLS")
        delete = self.display.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.display.sync()

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.name}, check=True, timeout=left_to_end())

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", str(window.id))

    def keys(self, *names):
        self.xdotool("key", "--delay", "60", *names)

    def type(self, text):
        self.xdotool("type", "--delay", "40", text)

    def screenshot(self, window, path):
        """The window's pixels as a PNG."""
        geometry = window.get_geometry()
        origin = window.translate_coords(self.display.screen().root, 0, 0)
        x, y = -origin.x, -origin.y
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(
            ["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-video_size", f"{geometry.width}x{geometry.height}",
             "-i", f"{self.name}+{x},{y}", "-frames:v", "1", str(path)],
            check=True, timeout=left_to_end())


def program_environment(home, x_display, extra=None):
    """A clean home of its own; the session bus of the caller is kept."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update({
        "HOME": str(home),
        "XDG_CONFIG_HOME": str(home / ".config"),
        "XDG_DATA_HOME": str(home / ".local/share"),
        "XDG_CACHE_HOME": str(home / ".cache"),
        "XDG_RUNTIME_DIR": str(home / "runtime"),
        "QT_QPA_PLATFORM": "xcb",
        "DISPLAY": x_display,
        "LANG": env.get("LANG", "C.UTF-8"),
    })
    if extra:
        env.update(extra)
    (home / "runtime").mkdir(mode=0o700, exist_ok=True)
    return env


def day_log(home):
    day = datetime.date.today().isoformat()
    return home / ".local/share/Tolvane/tl_caches/logs" / f"tolvane-{day}.log"


def log_text(home):
    log = day_log(home)
    return log.read_text(encoding="utf-8", errors="replace") if log.exists() else ""


class Program:
    """One start of the program; ended by its pid."""

    def __init__(self, path, env, output):
        self.output = output
        with open(output, "wb") as sink:
            self.process = subprocess.Popen([str(path)], env=env, stdout=sink, stderr=subprocess.STDOUT)
        self.pid = self.process.pid
        # A wait that fails says what this start showed then.
        self.undescribe = describe_with(lambda: self.running() and shown_names(self.pid))

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def terminate(self, timeout=None):
        """SIGTERM, then its exit code; killed, and None, when it does not
        end before the run's wind-down does."""
        self.undescribe()
        if not self.running():
            return self.process.returncode
        self.process.send_signal(signal.SIGTERM)
        code = self.wait(left_to_end() if timeout is None else timeout)
        if code is None:
            self.process.kill()
            self.process.wait()
        return code

    def tail(self):
        return Path(self.output).read_text(errors="replace")[-3000:]


def peer_address(peer, check):
    """The loopback address of the Subsonic peer whose state folder is `peer`;
    None, with a failure, when the peer did not start."""
    port_file = peer / "port"
    if not check(port_file.exists(), f"no Subsonic peer: {port_file} is missing"):
        return None
    return f"http://127.0.0.1:{port_file.read_text().strip()}"


@contextlib.contextmanager
def running(path, env, home, check, failures, output="program.out", start="program"):
    """One start of the program for the body of a `with`, its output in `output`
    of the home; see `ended`."""
    with ended(Program(path, env, home / output), home, check, failures, start) as program:
        yield program


@contextlib.contextmanager
def ended(program, home, check, failures, start="program"):
    """A started program for the body of a `with`: SIGTERM ends it afterwards,
    and an end that is not a clean exit is a failure. When anything failed,
    the program's output and the log's tail go to stderr."""
    try:
        yield program
    finally:
        code = program.terminate()
        check(code == 0, f"SIGTERM ended the {start} with {code}")
        if failures:
            print(f"--- {start} output\n" + program.tail(), file=sys.stderr)
            print("--- log\n" + log_text(home)[-6000:], file=sys.stderr)


def finish(main, failures):
    """Runs a test's `main`, prints what failed and exits with its verdict."""
    main()
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


def artifacts_dir(name):
    folder = os.environ.get("TOLVANE_ARTIFACTS_DIR")
    path = Path(folder) if folder else Path(tempfile.gettempdir()) / "tolvane-artifacts"
    path = path / name
    path.mkdir(parents=True, exist_ok=True)
    return path


def window_pixels(server, window):
    """The window's pixels as rows of (r, g, b) bytes, read through ffmpeg."""
    geometry = window.get_geometry()
    origin = window.translate_coords(server.display.screen().root, 0, 0)
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-f", "x11grab", "-video_size", f"{geometry.width}x{geometry.height}",
         "-i", f"{server.name}+{-origin.x},{-origin.y}", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
        check=True, capture_output=True, timeout=left_to_end()).stdout
    return geometry.width, geometry.height, raw


def still_window(server, window, other_than=None, rows=40):
    """Waits until the window stands still, a blinking caret aside: two grabs
    0.3 s apart differ in at most `rows` rows (and, with `other_than`, the
    later one differs from that earlier grab in more). Answers whether it did
    before the run's deadline."""
    def differing(a, b):
        width, height, first = a
        second = b[2]
        if len(first) != len(second):
            return height
        stride = width * 3
        return sum(1 for y in range(height) if first[y * stride:(y + 1) * stride] != second[y * stride:(y + 1) * stride])

    grabs = [window_pixels(server, window)]

    def still():
        grabs.append(window_pixels(server, window))
        last, now = grabs.pop(0), grabs[0]
        return differing(last, now) <= rows and (other_than is None or differing(other_than, now) > rows)
    return bool(wait_for(still, step=0.3, what="two grabs of the window that differ in at most "
                         f"{rows} rows" + ("" if other_than is None else ", and from the earlier grab in more")))


def find_bar(server, window, colour, min_width, min_rows=6, tolerance=12):
    """A point (window coordinates) inside the lowest block of rows, min_rows
    high, that each hold a run of one colour at least min_width wide, e.g. the
    margin above the label of a filled button; none when there is none."""
    width, height, raw = window_pixels(server, window)

    def matches(x, y):
        at = (y * width + x) * 3
        return all(abs(raw[at + i] - colour[i]) <= tolerance for i in range(3))

    best = None
    run_rows = 0
    for y in range(height):
        start, longest, longest_start = None, 0, 0
        for x in range(width):
            if matches(x, y):
                if start is None:
                    start = x
                if x - start + 1 > longest:
                    longest, longest_start = x - start + 1, start
            else:
                start = None
        if longest >= min_width:
            run_rows += 1
            if run_rows >= min_rows:
                best = (longest_start + longest // 2, y - min_rows // 2)
        else:
            run_rows = 0
    return best


def click(server, window, x, y):
    origin = window.translate_coords(server.display.screen().root, 0, 0)
    # The X server hands the program the motion before the press, so the
    # press lands where the pointer went; --sync has made sure it went there.
    server.xdotool("mousemove", "--sync", str(x - origin.x), str(y - origin.y))
    server.xdotool("click", "1")


def accessible_nodes(pid):
    """Every object of the program's window over the accessibility bus, read fresh."""
    import pyatspi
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
                yield node
                stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
            except Exception:
                continue


def accessible_texts(pid):
    """Every named object: (name, role, x, y, w, h) in screen coordinates."""
    import pyatspi
    found = []
    for node in accessible_nodes(pid):
        try:
            if not node or not node.name:
                continue
            try:
                box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                extents = (box.x, box.y, box.width, box.height)
            except Exception:
                extents = (0, 0, 0, 0)
            found.append((node.name, node.getRoleName()) + extents)
        except Exception:
            continue
    return found


def focused_text(pid):
    """The text of the program's focused text field, or None when no text
    field has the focus: what a test waits on before and after it types."""
    import pyatspi
    for node in accessible_nodes(pid):
        try:
            state = node.getState()
            if node.getRoleName() in ("text", "entry", "password text") and state.contains(pyatspi.STATE_FOCUSED):
                return node.queryText().getText(0, -1)
        except Exception:
            continue
    return None


def shown_names(pid):
    """What the program shows over the accessibility bus, for a failed wait's
    report: the names of its objects with a box on screen, in order."""
    names = sorted({name for name, role, x, y, w, h in accessible_texts(pid) if w > 0 and h > 0 and y >= 0})
    return f"the program (pid {pid}) shows {names}" if names else None


class PlayedTitles:
    """The titles the program's media controls announce as they change, read
    by playerctl as they come: a two-second song is seen to have played even
    when the next has taken over before the test looked. Stopped by its pid."""

    def __init__(self, query=("metadata", "--format", "{{title}}")):
        self.process = subprocess.Popen(
            ["playerctl", "-p", "tolvane", "--follow", *query],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.titles = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.titles.append(line.rstrip("\n"))

    def ready(self):
        """Whether playerctl has said what stands now: from then on it misses nothing."""
        return bool(self.titles)

    def mark(self):
        return len(self.titles)

    def seen(self, title, since=0):
        return title in self.titles[since:]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(left_to_end())


class PlaybackStates(PlayedTitles):
    """The playback state and the title the media controls announce each time
    the state changes ("Playing" and the title): a two-second song is seen to
    have played. It says what stands as soon as it runs."""

    def __init__(self, titles=None):
        super().__init__(("status", "--format", "{{status}}\t{{title}}"))
        self.followed_titles = titles

    def played(self, title, since=(0, 0)):
        """Whether `title` has played since the marks (the titles' and the
        states'): announced with "Playing", or announced and then playing, or
        playing now (the titles' follower may have come up after it started)."""
        at_title, at_state = since
        if f"Playing\t{title}" in self.titles[at_state:]:
            return True
        if self.followed_titles and self.followed_titles.seen(title, at_title) and self.seen_state("Playing", at_state):
            return True
        return playerctl_now("status") == "Playing" and playerctl_now("metadata", "title") == title

    def seen_state(self, state, since=0):
        return any(line.split("\t", 1)[0] == state for line in self.titles[since:])

    def title_now(self):
        return self.titles[-1].split("\t", 1)[-1] if self.titles and "\t" in self.titles[-1] else ""

    def story(self, since=(0, 0)):
        """What was announced since the marks, for a failure's message."""
        titles = self.followed_titles.titles[since[0]:] if self.followed_titles else []
        return f"titles {titles}, states {self.titles[since[1]:]}"


def playerctl_now(*args):
    done = subprocess.run(["playerctl", "-p", "tolvane", *args], capture_output=True, text=True,
                          timeout=left_to_end())
    return done.stdout.strip() if done.returncode == 0 else None


@contextlib.contextmanager
def announcements():
    """The titles and the playback states for the body of a `with`, once the
    followers have said what stands now (the titles' one has nothing to say
    while nothing is queued)."""
    titles = PlayedTitles()
    states = PlaybackStates(titles)
    try:
        wait_for(lambda: states.ready() and (titles.ready() or not states.title_now()),
                 what="playerctl following the media controls")
        yield titles, states
    finally:
        titles.stop()
        states.stop()
