"""Real Wayland compositors of their own for each case, without a GPU, run
as an unprivileged user (sway refuses root) with a private runtime directory
of mode 0700 that also holds the copies of korvel and the clock shim that
user runs:

- sway headless (pixman, no input devices), one output of 1920 x 1080 at the
  scale asked for; grim takes the output's pixels, wtype types into the
  focused window;
- weston with its X11 back end on an Xvfb of its own (pixman, kiosk shell:
  every window fills the output), one output of 1280 x 720 logical pixels at
  a whole scale; the output is weston's X window, so xwd takes its pixels
  and xdotool types into it;
- GNOME's mutter nested, and KDE's kwin in a window of an X server, each on
  an Xvfb of its own with a session bus of its own;
- a socket where a compositor would be that does not work (closes, sends
  garbage, says nothing), and sway stopped once started."""

import glob
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

from korvel_e2e import Screenshot, Xvfb, first_window, press_keys, process_by_command, wait_until

OUTPUT = (1920, 1080)
UNPRIVILEGED = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def _as_user():
    return UNPRIVILEGED if os.getuid() == 0 else []


class PrivateRuntime:
    """The private runtime directory and what runs in it as the user."""

    def _make_folder(self):
        self.folder = tempfile.mkdtemp(prefix="korvel-wayland-")
        os.chmod(self.folder, 0o700)
        if os.getuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(self.folder, nobody.pw_uid, nobody.pw_gid)

    def _wait_for_socket(self):
        socket = os.path.join(self.folder, "wayland-1")
        return wait_until(lambda: os.path.exists(socket), 20)

    def copy(self, path):
        """A copy of a file in the private directory, for the user to run."""
        copied = os.path.join(self.folder, os.path.basename(path))
        shutil.copy(path, copied)
        if os.getuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(copied, nobody.pw_uid, nobody.pw_gid)
        return copied

    def run(self, *command, timeout=20):
        return subprocess.run(_as_user() + list(command), env=self.env, capture_output=True, timeout=timeout)

    def as_user(self):
        return _as_user()

    def xwayland_pid(self):
        """The compositor's Xwayland server (started apart from it, so known
        by the display it serves); None when there is none."""
        display = self.env.get("DISPLAY", "").encode()
        return process_by_command(lambda words: words[0].endswith(b"Xwayland") and display in words[1:2])

    def kill(self):
        self.proc.kill()
        self.proc.wait()

    def _stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.kill()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class Sway(PrivateRuntime):
    # The picture's place on the output full screen at every scale from 1
    # to 2 (or, without title bar and borders, in the window that fills it):
    # at 2, centred.
    PLACE = (320, 60, 2)
    output = OUTPUT

    def __init__(self, scale, xwayland=False, bare=False):
        self.scale = scale
        self.xwayland = xwayland  # sway's Xwayland, for korvel's X window beside its own
        # Without sway's title bar and borders (its defaults otherwise), for
        # figures of the picture alone.
        self.bare = bare

    def __enter__(self):
        self._make_folder()
        config = os.path.join(self.folder, "config")
        with open(config, "w") as text:
            text.write("output HEADLESS-1 mode %dx%d scale %s\n" % (OUTPUT[0], OUTPUT[1], self.scale))
            text.write("focus_follows_mouse no\n" + ("default_border none\n" if self.bare else ""))
            text.write("xwayland %s\n" % ("force" if self.xwayland else "disable"))
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
                    "XDG_RUNTIME_DIR": self.folder, "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                    "WLR_LIBINPUT_NO_DEVICES": "1", "LANG": "C.UTF-8"}
        self.log = open(os.path.join(self.folder, "sway.log"), "w")
        self.proc = subprocess.Popen(_as_user() + ["sway", "-c", config], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=self.log, start_new_session=True)
        ipc = os.path.join(self.folder, "sway-ipc.*")
        if not self._wait_for_socket() or not wait_until(lambda: glob.glob(ipc), 20):
            self.__exit__()
            raise RuntimeError("sway did not start")
        self.env["WAYLAND_DISPLAY"] = "wayland-1"
        self.env["SWAYSOCK"] = glob.glob(ipc)[0]
        if self.xwayland:
            # What sway gives the programs it starts names its Xwayland.
            told = os.path.join(self.folder, "display")
            self.run("swaymsg", "exec", "printenv DISPLAY > %s" % told)
            if not wait_until(lambda: os.path.exists(told) and open(told).read().strip(), 20):
                self.__exit__()
                raise RuntimeError("sway named no Xwayland display")
            self.env["DISPLAY"] = open(told).read().strip()
        return self

    def shot(self):
        """The output's pixels as grim takes them."""
        path = os.path.join(self.folder, "shot.ppm")
        done = self.run("grim", "-t", "ppm", path)
        if done.returncode != 0:
            raise RuntimeError("grim failed: %r" % done.stderr)
        with open(path, "rb") as image:
            return GrimShot(image.read())

    def type_key(self, *arguments):
        """wtype with its leading pause: a virtual keyboard that types at
        once is not yet known to the focused window."""
        return self.run("wtype", "-s", "1000", *arguments)

    def __exit__(self, *exc):
        self._stop()


class ShownOnX(PrivateRuntime):
    """A compositor whose output is a window (`window`) of an Xvfb of its
    own (`x`): xwd takes its pixels, xdotool types into it."""

    def _give_up(self, what):
        """Ends what was started and raises, with the end of its log."""
        self.log.flush()
        with open(self.log.name) as told:
            said = told.read()[-1000:]
        self.__exit__()
        raise RuntimeError("%s did not start: %s" % (what, said))

    def shot(self):
        """The output's pixels, from the compositor's X window."""
        return Screenshot(self.x.env, self.window)

    def press(self, *keys):
        press_keys(self.x.env, self.window, *keys)


class Weston(ShownOnX):
    LOGICAL = (1280, 720)

    def __init__(self, scale, xwayland=False, headless=False, desktop=False, logical=None):
        self.LOGICAL = logical or self.LOGICAL
        self.scale = scale
        self.desktop = desktop  # its desktop shell, windows with libdecor's decorations, not the kiosk's
        self.xwayland = xwayland  # weston's Xwayland, for korvel's X window beside its own
        self.headless = headless  # its headless back end: no X server, no seat, no picture to take
        width, height = self.LOGICAL[0] * scale, self.LOGICAL[1] * scale
        # The picture at the largest whole scale of the output's pixels.
        size = min(width // 640, height // 480)
        self.PLACE = ((width - 640 * size) // 2, (height - 480 * size) // 2, size)
        self.output = (width, height)

    def __enter__(self):
        self._make_folder()
        self.x = None if self.headless else Xvfb("%dx%d" % self.output).__enter__()
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
                    "XDG_RUNTIME_DIR": self.folder, "LANG": "C.UTF-8"}
        self.log = open(os.path.join(self.folder, "weston.out"), "w")
        self.proc = subprocess.Popen(
            _as_user() + ["weston", "--backend=%s-backend.so" % ("headless" if self.headless else "x11"),
                          "--use-pixman", "--shell=%s-shell.so" % ("desktop" if self.desktop else "kiosk"),
                          "--width=%d" % self.LOGICAL[0], "--height=%d" % self.LOGICAL[1], "--scale=%d" % self.scale,
                          "--socket=wayland-1", "--idle-time=0", "--log=" + os.path.join(self.folder, "weston.log")] +
            (["--xwayland"] if self.xwayland else []),
            env=dict(self.env, DISPLAY=self.x.display) if self.x else self.env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
            start_new_session=True)
        self.window = self.headless or wait_until(lambda: self._output_window(), 20, interval=0.1)
        if not self._wait_for_socket() or not self.window:
            self._give_up("weston")
        self.env["WAYLAND_DISPLAY"] = "wayland-1"
        if self.xwayland:
            # weston names the display of its Xwayland in its log.
            log = os.path.join(self.folder, "weston.log")
            told = wait_until(lambda: re.search(r"xserver listening on display (:\d+)", open(log).read()), 20)
            if not told:
                self.__exit__()
                raise RuntimeError("weston named no Xwayland display")
            self.env["DISPLAY"] = told.group(1)
        return self

    def _output_window(self):
        return first_window(self.x.env, "--class", "^Weston Compositor$")

    def __exit__(self, *exc):
        self._stop()
        if self.x:
            self.x.__exit__()


class NestedDesktop(ShownOnX):
    """A desktop's compositor nested in an X window of an Xvfb of its own,
    which shows its one output of 1920 x 1080 (xwd takes its pixels, xdotool
    types into it), with a session bus of its own as a desktop has."""

    output = OUTPUT
    NAME = None  # how the output window's name begins

    def command(self, display):
        raise NotImplementedError

    def __enter__(self):
        self._make_folder()
        self.x = Xvfb("%dx%d" % OUTPUT).__enter__()
        self.bus = "unix:path=" + os.path.join(self.folder, "bus")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
                    "XDG_RUNTIME_DIR": self.folder, "LANG": "C.UTF-8", "DBUS_SESSION_BUS_ADDRESS": self.bus}
        self.bus_proc = subprocess.Popen(_as_user() + ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                       "--address=" + self.bus], env=self.env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, start_new_session=True)
        self.log = open(os.path.join(self.folder, "compositor.log"), "w")
        self.proc = subprocess.Popen(_as_user() + self.command(self.x.display), env=dict(self.env, DISPLAY=self.x.display),
                                     stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, start_new_session=True)
        self.window = wait_until(lambda: self._output_window(), 20, interval=0.1)
        if not self._wait_for_socket() or not self.window:
            self._give_up(type(self).__name__)
        self.env["WAYLAND_DISPLAY"] = "wayland-1"
        if not wait_until(self.ready, 20, interval=0.1):
            self.__exit__()
            raise RuntimeError("%s is not ready" % type(self).__name__)
        return self

    def ready(self):
        return True

    def _output_window(self):
        # xwininfo, not xdotool: mutter names its window by _NET_WM_NAME alone.
        listed = subprocess.run(["xwininfo", "-root", "-children"], env=self.x.env, capture_output=True, text=True)
        found = re.search(r'^\s*(0x[0-9a-f]+) "%s' % self.NAME, listed.stdout, re.M)
        return found.group(1) if found else None

    def __exit__(self, *exc):
        self._stop()
        if self.bus_proc.poll() is None:
            self.bus_proc.terminate()
            self.bus_proc.wait(10)
        self.x.__exit__()


class Mutter(NestedDesktop):
    """GNOME's compositor, nested: a Wayland display server alone (no X
    clients), decorations left to the clients (libdecor's)."""

    NAME = 'mutter"'

    def command(self, display):
        self.env["MUTTER_DEBUG_DUMMY_MODE_SPECS"] = "%dx%d" % OUTPUT
        return ["mutter", "--nested", "--wayland", "--no-x11", "--wayland-display=wayland-1"]


class KWin(NestedDesktop):
    """KDE's compositor in a window of an X server (--x11-display), without
    Plasma: no wallpaper (the desktop is black) and no decoration theme, so
    windows are found through its scripting, not by their looks. Run from a
    copy: Debian's binary carries a file capability that a container's
    bounding set refuses."""

    NAME = "KDE Wayland Compositor"

    def command(self, display):
        self.env["QT_LOGGING_RULES"] = "kwin_scripting=true;js=true"  # a script's print() into the log
        return [self.copy("/usr/bin/kwin_wayland"), "--x11-display", display, "--socket", "wayland-1",
                "--width", str(OUTPUT[0]), "--height", str(OUTPUT[1])]

    def ready(self):
        # Its scripting, which the cases ask where windows are.
        return self.run("dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                        "org.freedesktop.DBus.Introspectable.Introspect").returncode == 0

    def windows(self):
        """Each window kwin has: (resource class, x, y, width, height, full
        screen), from a script it runs."""
        self.queries = getattr(self, "queries", 0) + 1
        mark = "korvel-query-%d" % self.queries
        script = os.path.join(self.folder, mark + ".js")
        with open(script, "w") as text:
            text.write('workspace.clientList().forEach(function (c) { var g = c.frameGeometry; print("%s " + '
                       'c.resourceClass + " " + g.x + " " + g.y + " " + g.width + " " + g.height + " " + '
                       'c.fullScreen); });\n' % mark)
        os.chmod(script, 0o644)
        loaded = self.run("dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                          "org.kde.kwin.Scripting.loadScript", "string:" + script, "string:" + mark)
        number = re.search(rb"int32 (\d+)", loaded.stdout)
        if not number:
            raise RuntimeError("kwin took no script: %r" % loaded.stderr)
        self.run("dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/" + number.group(1).decode(),
                 "org.kde.kwin.Script.run")
        found = []

        def told():
            self.log.flush()
            with open(self.log.name) as text:
                found[:] = re.findall(r"%s (\S+) (-?\d+) (-?\d+) (\d+) (\d+) (\w+)" % mark, text.read())
            return found
        wait_until(told, 5, interval=0.05)
        return [(name, int(x), int(y), int(w), int(h), full == "true") for name, x, y, w, h, full in found]


class GrimShot(Screenshot):
    """A binary PPM from grim, as a Screenshot: rows of 0xRRGGBB values."""

    def __init__(self, data):
        # "P6", width, height, "255", each after whitespace, then one byte
        # of whitespace and the pixels.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise RuntimeError("not an 8-bit PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        pixels = data[at + 1:]
        self._masks = [(0xFF0000, 16), (0xFF00, 8), (0xFF, 0)]
        stride = self.width * 3
        self.rows = []
        for y in range(self.height):
            row = pixels[y * stride:(y + 1) * stride]
            self.rows.append(tuple(int.from_bytes(row[x:x + 3], "big") for x in range(0, stride, 3)))


class BrokenCompositor:
    """A socket where a compositor would be that does not work: it accepts
    each client and then closes at once ("closes"), sends bytes that are not
    the Wayland protocol ("sends_garbage"), says nothing at all
    ("says_nothing"), or takes no new client, its queue of them full
    ("takes_no_client"). Its own runtime directory, served by a thread of
    the test."""

    # An event for wl_display (object 1) that it does not have (opcode 7,
    # 8 bytes long), then text: a client can read it only as a broken
    # protocol.
    GARBAGE = b"\x01\x00\x00\x00\x07\x00\x08\x00" + b"not a compositor\n" * 8

    def __init__(self, kind):
        self.kind = kind

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="korvel-broken-")
        os.chmod(self.folder, 0o700)
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        path = os.path.join(self.folder, "wayland-1")
        self.listener.bind(path)
        self.clients = []
        if self.kind == "takes_no_client":
            # No room in the queue: clients that connect now wait until one
            # is taken, and nobody takes any.
            self.listener.listen(0)
            while True:
                waiting = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                waiting.setblocking(False)
                try:
                    waiting.connect(path)
                except BlockingIOError:
                    waiting.close()
                    break
                self.clients.append(waiting)
        else:
            self.listener.listen(8)
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()
        self.env = {"XDG_RUNTIME_DIR": self.folder, "WAYLAND_DISPLAY": "wayland-1"}
        return self

    def copy(self, path):
        return path  # korvel runs as the test's own user here

    def as_user(self):
        return []

    def _serve(self):
        while self.kind != "takes_no_client":
            try:
                client, _ = self.listener.accept()
            except OSError:
                return  # closed at the end
            if self.kind == "closes":
                client.close()
                continue
            if self.kind == "sends_garbage":
                try:
                    client.sendall(self.GARBAGE)
                except OSError:
                    pass
            self.clients.append(client)  # held open, answering nothing

    def __exit__(self, *exc):
        # shutdown wakes the thread's accept; close alone would not.
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.listener.close()
        self.thread.join(5)
        for client in self.clients:
            client.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class StoppedSway(Sway):
    """Headless sway stopped (SIGSTOP) once it has started: its socket takes
    a client and nothing answers. Continued again before it is ended."""

    def __init__(self):
        super().__init__(1)

    def __enter__(self):
        super().__enter__()
        # Once it answers: stopped while starting, it would not end at
        # SIGTERM when continued.
        if not wait_until(lambda: self.run("swaymsg", "-t", "get_version").returncode == 0, 20, interval=0.05):
            self.__exit__()
            raise RuntimeError("sway does not answer")
        os.kill(self.proc.pid, signal.SIGSTOP)
        return self

    def __exit__(self, *exc):
        os.kill(self.proc.pid, signal.SIGCONT)
        super().__exit__(*exc)
