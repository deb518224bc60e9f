"""Helpers for running the korvel binary end to end: a virtual X server of its
own for each test, a pseudo-terminal, screenshots, keys and the show's
virtual timing."""

import collections
import ctypes
import fcntl
import os
import pty
import random
import re
import select
import struct
import subprocess
import tempfile
import termios
import threading
import time
import zlib

# The 16 colours in 8-bit levels: each 6-bit level as level x 255 / 63.
_LEVELS_6BIT = [
    (0, 0, 0), (0, 0, 42), (0, 42, 0), (0, 42, 42), (42, 0, 0), (42, 0, 42), (42, 21, 0), (42, 42, 42),
    (21, 21, 21), (21, 21, 63), (21, 63, 21), (21, 63, 63), (63, 21, 21), (63, 21, 63), (63, 63, 21),
    (63, 63, 63),
]
PALETTE = [tuple(level * 255 // 63 for level in entry) for entry in _LEVELS_6BIT]
BLACK = (0, 0, 0)
REPORT_GREY = PALETTE[7]

LOCATION = rb"[0-9A-F]{4}:[0-9A-F]{4}"


def report_pattern(message):
    """The fatal report line exactly as the program writes it."""
    return b"\r\n" + re.escape(message) + rb" in module KORVEL   at address " + LOCATION + b"\r\n"


class Timing:
    """The show's virtual timing, as the recorder traces it: the bloom phase
    is the first 760 drawing calls (2 turns of 2 x 130 rings and 30 flower
    steps of 4 outlines), the bouncer phase the next 700; the second bouncer
    circle begins right after the first key poll."""

    def __init__(self, recorder):
        with tempfile.TemporaryDirectory() as folder:
            trace = os.path.join(folder, "trace")
            subprocess.run([str(recorder), "--clock", "12:00:00.00", "--passes", "1", "--timed", "--trace", trace],
                           check=True, capture_output=True, timeout=120)
            with open(trace) as lines:
                begins = [float(line.split()[0]) / 1000 for line in lines]
        self.bloom = begins[760]
        self.first_poll = begins[761]
        self.bouncer = begins[1460] - begins[760] if len(begins) > 1460 else None




def wait_until(condition, timeout, interval=0.02):
    """Polls `condition` until it is true or `timeout` seconds pass."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def process_state(pid):
    """The state letter of a process (R, S, T, Z, ...), None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def process_by_command(matches):
    """The pid of a running process whose command line (its words, as
    bytes) `matches`, None when there is none."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as text:
                words = text.read().split(b"\0")
        except OSError:
            continue
        if matches(words):
            return int(entry)
    return None


def no_display_env():
    env = dict(os.environ)
    # Nor the tmux the tests may run in: the program asks a terminal under
    # tmux other questions.
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY", "TMUX", "TMUX_PANE"):
        env.pop(name, None)
    # Nor a plain terminal's name (or none): a terminal so named is not
    # asked for graphics.
    if env.get("TERM", "dumb").startswith(("screen", "tmux", "dumb")) or not env.get("TERM"):
        env["TERM"] = "xterm-256color"
    return env


class Xvfb:
    """A virtual X server of its own, on a display number picked at random
    among free ones. (A number just given up must not be taken again at once:
    a server still shutting down there removes its socket file after the new
    server has made its own, and nobody can reach the new one.)"""

    def __init__(self, screen="1280x1024"):
        self.screen = screen

    def __enter__(self):
        for _ in range(20):
            number = random.randrange(100, 30000)
            if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            if self._start(number):
                self.display = ":%d" % number
                self.env = no_display_env()
                self.env["DISPLAY"] = self.display
                return self
        raise RuntimeError("Xvfb did not start")

    def _start(self, number):
        ready_read, ready_write = os.pipe()
        self.proc = subprocess.Popen(
            # -noreset: by default the server starts afresh whenever its last
            # client leaves (each xdotool or xwd the cases run), and refuses
            # whoever connects meanwhile.
            ["Xvfb", ":%d" % number, "-displayfd", str(ready_write), "-nolisten", "tcp", "-noreset", "-screen", "0",
             self.screen + "x24"], pass_fds=(ready_write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(ready_write)
        told = b""
        deadline = time.monotonic() + 30
        while not told.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([ready_read], [], [], 1)[0]:
                chunk = os.read(ready_read, 16)
                if not chunk:
                    break
                told += chunk
        os.close(ready_read)
        if told.strip() == str(number).encode():
            return True
        self.proc.kill()
        self.proc.wait()
        return False

    def kill(self):
        """Ends the server the way it can clean up after itself (a server
        killed outright leaves its lock file for the next one to race on)."""
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.kill()


class StartedProgram:
    """What a run of a program under test shares: its process (`proc`), the
    time it started (`started`), waits bounded in time, and `close` (the
    subclass's) at the end of a `with` block."""

    def elapsed(self):
        return time.monotonic() - self.started

    def sleep_until(self, seconds_after_start):
        time.sleep(max(0.0, seconds_after_start - self.elapsed()))

    def alive(self):
        return self.proc.poll() is None

    def wait(self, timeout):
        """The exit status, None if it still runs after `timeout` seconds."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class OnPseudoTerminal:
    """What a program under test on a pseudo-terminal shares: the terminal's
    two sides, keys typed into it, its settings and what waits in it, a
    reader of what the program writes that can pause as a stuck terminal
    does, and the way to make it a session's controlling terminal."""

    def _open_terminal(self, typed_before=b""):
        self.master, self.slave = pty.openpty()
        if typed_before:
            os.write(self.master, typed_before)
        self._reading = threading.Event()  # cleared: the terminal reads nothing, as a stuck one does
        self._reading.set()
        self._closing = False
        self._reader = None

    def _read_with(self, take):
        """Reads what the program writes, each chunk to `take`, until the
        terminal closes."""
        def read():
            while True:
                self._reading.wait()
                if self._closing:
                    return
                try:
                    # Looks again now and then: another process may hold the
                    # program's side open after it has gone.
                    if not select.select([self.master], [], [], 0.5)[0]:
                        continue
                    chunk = os.read(self.master, 65536)
                except (OSError, ValueError):
                    return
                if not chunk:
                    return
                take(chunk)
        self._reader = threading.Thread(target=read, daemon=True)
        self._reader.start()

    def controlling_terminal(self):
        """In a child before it runs: a session of its own whose
        controlling terminal this is."""
        os.setsid()
        fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)

    def type(self, data):
        os.write(self.master, data)

    def stty(self):
        return subprocess.run(["stty", "-g"], stdin=self.slave, capture_output=True, check=True).stdout

    def pending_input(self):
        """Bytes still waiting in the terminal for whoever reads it next."""
        saved = termios.tcgetattr(self.slave)
        attributes = termios.tcgetattr(self.slave)
        attributes[3] &= ~(termios.ICANON | termios.ECHO)
        attributes[6][termios.VMIN] = 0
        attributes[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, attributes)  # not TCSAFLUSH: that would drop them
        waiting = b""
        try:
            while select.select([self.slave], [], [], 0.2)[0]:
                chunk = os.read(self.slave, 64)
                if not chunk:
                    break
                waiting += chunk
        finally:
            termios.tcsetattr(self.slave, termios.TCSANOW, saved)
        return waiting

    def _close_terminal(self):
        # The reader ends before the terminal's descriptors go: were it to
        # read after, it would read whatever file next took their numbers.
        if self.master is None:
            return
        self._closing = True
        self._reading.set()
        try:
            os.close(self.slave)
        except OSError:
            pass
        if self._reader is not None:
            self._reader.join(5)
        try:
            os.close(self.master)
        except OSError:
            pass


class Korvel(OnPseudoTerminal, StartedProgram):
    """One run of the binary, on a pseudo-terminal (standard input, output and
    error) or with the given standard streams."""

    def __init__(self, binary, env, terminal=True, typed_before=b"", stdin=None, stdout=None, own_session=True,
                 as_user=(), stderr=None, arguments=()):
        self.master = None
        self.slave = None
        self._output = bytearray()
        self._lock = threading.Lock()
        if terminal:
            self._open_terminal(typed_before)
            self.stty_before = self.stty()
            stdin = stdout = self.slave
            stderr = self.slave if stderr is None else stderr
        elif stderr is None:
            stderr = subprocess.PIPE
        self.started = time.monotonic()
        # In a session of its own the program's process group is orphaned,
        # and the kernel drops the stop signals sent to it; a process group
        # of its own in this session takes them.
        group = {"start_new_session": True} if own_session else {"process_group": 0}
        # `as_user`: a command to run it as another user (setpriv ...).
        self.proc = subprocess.Popen([*as_user, str(binary), *arguments], stdin=stdin, stdout=stdout, stderr=stderr, env=env,
                                     **group)
        if terminal:
            self._read_with(self._keep)

    def _keep(self, chunk):
        with self._lock:
            self._output += chunk

    def output(self):
        """What the program wrote to the terminal, its line ends as written
        (the terminal's own CR before each LF taken out again)."""
        with self._lock:
            return bytes(self._output).replace(b"\r\r\n", b"\r\n")

    def wait_for_output(self, pattern, timeout=30):
        return wait_until(lambda: re.search(pattern, self.output()), timeout)

    def state(self):
        """The process's state letter: R, S, T (stopped), ..."""
        return process_state(self.proc.pid)

    def signal(self, number):
        self.proc.send_signal(number)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._close_terminal()


# --- the window ---------------------------------------------------------------

def first_window(env, *criteria):
    """The first window `xdotool search` finds by `criteria` ("--name",
    "^korvel$", ...), None when it finds none."""
    found = subprocess.run(["xdotool", "search", *criteria], env=env, capture_output=True, text=True, timeout=20)
    windows = found.stdout.split()
    return windows[0] if found.returncode == 0 and windows else None


def find_window(env, timeout=30):
    return wait_until(lambda: first_window(env, "--name", "^korvel$"), timeout, interval=0.01)


def window_size(env, window):
    info = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True, check=True).stdout
    width = int(re.search(r"Width:\s*(\d+)", info).group(1))
    height = int(re.search(r"Height:\s*(\d+)", info).group(1))
    return width, height


class Screenshot:
    """A window's contents from xwd: width, height and (r, g, b) rows."""

    def __init__(self, env, window):
        data = subprocess.run(["xwd", "-id", window, "-silent"], env=env, capture_output=True, check=True).stdout
        fields = struct.unpack(">25I", data[:100])
        header_size, width, height = fields[0], fields[4], fields[5]
        byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
        masks = fields[14:17]
        colour_count = fields[19]
        if bits_per_pixel != 32:
            raise RuntimeError("expected a 32-bit screenshot")
        start = header_size + colour_count * 12
        order = "<" if byte_order == 0 else ">"
        shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
        self.width, self.height = width, height
        self._masks = list(zip(masks, shifts))
        self.rows = [struct.unpack(order + str(width) + "I",
                                   data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4])
                     for y in range(height)]

    def save_png(self, path):
        """Writes the screenshot as a PNG, for a person to look at."""
        raw = b"".join(b"\0" + bytes(channel for value in row for channel in self._rgb(value)) for row in self.rows)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
                      chunk(b"IEND", b""))

    def _rgb(self, value):
        return tuple((value & mask) >> shift for mask, shift in self._masks)

    def colours(self, x0=0, y0=0, x1=None, y1=None):
        """How many pixels of each (r, g, b) colour the rectangle holds."""
        x1 = self.width if x1 is None else x1
        y1 = self.height if y1 is None else y1
        values = collections.Counter()
        for row in self.rows[y0:y1]:
            values.update(row[x0:x1])
        counts = collections.Counter()
        for value, count in values.items():
            counts[tuple((value & mask) >> shift for mask, shift in self._masks)] += count
        return counts


def press_keys(env, window, *keys):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True, timeout=20)
    subprocess.run(["xdotool", "key", *keys], env=env, check=True, timeout=20)


def close_window(display, window):
    """Asks the window to close as a window manager's close button does."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError("cannot open " + display)
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = int(window)
    event.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)


def pointer_shown(display, x, y):
    """Moves the pointer to (x, y) on the screen and tells whether the cursor
    that shows there has any pixel that is not transparent."""
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], env=dict(os.environ, DISPLAY=display),
                   check=True, timeout=20)
    time.sleep(0.2)
    x11 = ctypes.CDLL("libX11.so.6")
    fixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]

    class CursorImage(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                    ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                    ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                    ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]

    fixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    fixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    fixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError("cannot open " + display)
    try:
        major, minor = ctypes.c_int(2), ctypes.c_int(0)
        fixes.XFixesQueryVersion(connection, ctypes.byref(major), ctypes.byref(minor))
        image = fixes.XFixesGetCursorImage(connection)
        if not image:
            raise RuntimeError("no cursor image")
        size = image.contents.width * image.contents.height
        shown = any((image.contents.pixels[i] >> 24) & 0xFF for i in range(size))
        x11.XFree(image)
        return shown
    finally:
        x11.XCloseDisplay(connection)


__all__ = ["BLACK", "PALETTE", "REPORT_GREY", "Timing", "Korvel", "Screenshot", "Xvfb", "close_window",
           "find_window", "no_display_env", "pointer_shown", "press_keys", "report_pattern", "wait_until",
           "window_size"]
