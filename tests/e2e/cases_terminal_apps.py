"""The show in the real terminals people run, each under its own X server
(foot under headless sway): xterm -ti vt340 as it comes, mlterm, kitty,
Konsole, foot. In each, at four moments of two passes (the bloom, the
bouncer, the wipe, the second pass past 30 s) the process is stopped and the
terminal's picture must be, pixel for pixel, a frame the recorder presents
too; a key in the second bouncer phase ends the run with 0, and the
terminal is left as it was found. GNU screen, which passes no graphics,
gets its own line."""

import os
import re
import signal
import subprocess
import tempfile
import time

from cases_presentation import CLOCK, WIPE_MIDDLE, frame_pictures
from cases_terminal import written_in
from compositors import GrimShot, Sway
from e2e_checks import ENDS_SOON, case, check
from korvel_e2e import PALETTE, Screenshot, Xvfb, first_window, process_by_command, wait_until
from terminal_player import system_call_of

# The moments the picture is checked at, seconds into the run: the bloom,
# the bouncer, the wipe, and the second pass's bloom.
MOMENTS = (3.0, 14.0, WIPE_MIDDLE, 31.0)
# Inside the second pass's bouncer phase (from 36.1 s with this clock).
KEY_AT = 37.5
# The terminal's own background, which no palette colour is.
BACKGROUND = (128, 128, 128)
# A picture pixel's colour as the terminal shows it may be this far from
# the palette's in each channel: sixel levels are per cent.
TOLERANCE = 2
# The system call that writes, on x86-64 Linux.
WRITE = 1
# The run, its status and the terminal's settings before and after, in
# `$1`; the shell waits on so that the terminal stays.
# In the sanitizer build the clock's shim comes before the sanitizer's runtime.
SCRIPT = ('stty -g >"$1/before"; env -u DISPLAY -u XAUTHORITY -u WAYLAND_DISPLAY LD_PRELOAD="$2" '
          'KORVEL_FIXED_TIME="$3" ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" "$0"; '
          'echo $? >"$1/status"; stty -g >"$1/after"; sleep 120')


def shim_of(binary):
    return os.path.join(os.path.dirname(os.path.dirname(binary)), "tests", "libkorvel_fixed_realtime.so")


def children_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as children:
            return [int(child) for child in children.read().split()]
    except OSError:
        return []


def shell_running(folder):
    """The pid of the shell that runs SCRIPT with `folder`, or None."""
    return process_by_command(lambda words: len(words) > 4 and words[0].endswith(b"sh") and words[1] == b"-c" and
                              words[4] == folder.encode())


class RealTerminal:
    """A terminal program on an X server of its own, running SCRIPT."""

    # Whether its colours read back other than shown (kitty's OpenGL under
    # Xvfb): then the picture's colours need only be one to one with a
    # frame's.
    tinted = False

    def __init__(self, name, command, window_class, screen="1920x1200"):
        self.name = name
        self.command = command
        self.window_class = window_class
        self.screen = screen

    def start(self, binary):
        self.folder = tempfile.mkdtemp(prefix="korvel-terminal-")
        self.x = Xvfb(self.screen).__enter__()
        env = dict(self.x.env, HOME=self.folder, XDG_RUNTIME_DIR=self.folder)
        env.pop("TERM", None)
        self.prepare(env)
        self.proc = subprocess.Popen(self.command + ["sh", "-c", SCRIPT, binary, self.folder, shim_of(binary), CLOCK],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        self.window = wait_until(self._window, 30, interval=0.2)
        check(self.window, "%s: no window" % self.name)

    def prepare(self, env):
        """Files or settings the terminal needs, in its home."""

    def _window(self):
        return first_window(self.x.env, "--onlyvisible", "--class", self.window_class)

    def shot(self):
        return Screenshot(self.x.env, self.window)

    def type_key(self):
        # The pointer over the window: some take no synthetic events, and
        # the key goes to whatever it is over.
        subprocess.run(["xdotool", "mousemove", "--window", self.window, "50", "50"], env=self.x.env, check=True)
        subprocess.run(["xdotool", "type", "k"], env=self.x.env, check=True)

    def stop(self):
        os.killpg(self.proc.pid, signal.SIGKILL)
        self.proc.wait()
        self.x.__exit__(None, None, None)
        subprocess.run(["rm", "-rf", self.folder])


class ScreenTerminal(RealTerminal):
    """A terminal whose window reads back only from the screen, tinted
    (kitty draws with OpenGL)."""

    tinted = True

    def shot(self):
        ppm = subprocess.run("xwd -root -silent | convert xwd:- -depth 8 ppm:-", shell=True, env=self.x.env,
                             capture_output=True, check=True).stdout
        shot = GrimShot(re.sub(rb"^P6\s*#[^\n]*\n", b"P6\n", ppm))  # without its comment
        told = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window], env=self.x.env,
                              capture_output=True, text=True, check=True).stdout
        place = dict(line.split("=", 1) for line in told.split())
        x, y, width, height = (int(place[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))
        shot.rows = [row[x:x + width] for row in shot.rows[y:y + height]]
        shot.width, shot.height = len(shot.rows[0]), len(shot.rows)
        return shot


class Konsole(RealTerminal):
    """Konsole as it comes, but for a grey background and its size, in a
    D-Bus session of its own, through X."""

    def prepare(self, env):
        env["QT_QPA_PLATFORM"] = "xcb"
        folder = os.path.join(self.folder, ".local", "share", "konsole")
        os.makedirs(folder)
        with open(os.path.join(folder, "grey.colorscheme"), "w") as scheme:
            scheme.write("[Background]\nColor=128,128,128\n[Foreground]\nColor=255,255,255\n"
                         "[General]\nDescription=grey\n")
        with open(os.path.join(folder, "grey.profile"), "w") as profile:
            profile.write("[Appearance]\nColorScheme=grey\n[General]\nName=grey\nTerminalColumns=170\n"
                          "TerminalRows=64\n")


class FootOnSway(RealTerminal):
    """foot under headless sway, as sway's unprivileged user."""

    def start(self, binary):
        self.sway = Sway("1").__enter__()
        self.folder = self.sway.folder
        binary, shim = self.sway.copy(binary), self.sway.copy(shim_of(binary))

        command = ["foot", "-o", "colors.background=808080", "sh", "-c", SCRIPT, binary, self.folder, shim, CLOCK]
        self.sway.run("swaymsg", "exec", " ".join("'%s'" % word for word in command))
        self.window = wait_until(lambda: b'"app_id": "foot"' in self.sway.run("swaymsg", "-t", "get_tree").stdout,
                                 30, interval=0.2)
        check(self.window, "foot: no window on sway")

    def shot(self):
        return self.sway.shot()

    def type_key(self):
        self.sway.type_key("k")

    def stop(self):
        self.sway.__exit__(None, None, None)


def black_box(shot, black=0):
    """The rect (left, top, right, bottom) of the picture: the rows and
    columns of `black` runs of 64 pixels or more (no terminal's own text or
    bars have such runs), inside the window's border."""
    left, top, right, bottom = None, None, None, None
    for y in range(1, shot.height - 1):
        row = shot.rows[y]
        run_start = None
        for x in range(1, shot.width):
            value = row[x] if x < shot.width - 1 else 1
            if value & 0xFFFFFF == black:
                run_start = x if run_start is None else run_start
                continue
            if run_start is not None and x - run_start >= 64:
                left = run_start if left is None else min(left, run_start)
                right = x if right is None else max(right, x)
                top = y if top is None else top
                bottom = y + 1
            run_start = None
    return None if left is None else (left, top, right, bottom)


def nearest_palette(rgb):
    for index, entry in enumerate(PALETTE):
        if all(abs(a - b) <= TOLERANCE for a, b in zip(rgb, entry)):
            return index
    return None


def picture_at(shot, left, top, scale, tinted=False):
    """The 640 x 480 colour indices shown at (left, top) at `scale`, or a
    reason why it is no picture there: a block of screen pixels that is not
    one colour, or a colour that is none of the palette's. Tinted, each
    colour gets a number of its own instead, in the order they first show."""
    indices = bytearray(640 * 480)
    index_of = {}
    for y in range(480):
        rows = shot.rows[top + y * scale:top + (y + 1) * scale]
        for x in range(640):
            at = left + x * scale
            block = {value for row in rows for value in row[at:at + scale]}
            if len(block) != 1:
                return None, "picture pixel (%d, %d) is %d colours" % (x, y, len(block))
            value = block.pop()
            if value not in index_of:
                index_of[value] = len(index_of) if tinted else nearest_palette(shot._rgb(value))
            if index_of[value] is None or index_of[value] >= len(PALETTE):
                return None, "picture pixel (%d, %d) is %r, no palette colour" % (x, y, shot._rgb(value))
            indices[y * 640 + x] = index_of[value]
    return bytes(indices), None


def by_first_showing(picture):
    """The picture with its colours numbered in the order they first show:
    the same for two pictures whose colours are one to one."""
    found = sorted((at, index) for index in range(256) for at in [picture.find(bytes([index]))] if at >= 0)
    table = bytearray(range(256))
    for number, (_, index) in enumerate(found):
        table[index] = number
    return picture.translate(bytes(table))


def settled_shot(terminal, most_s=8.0):
    """A screenshot once the terminal has shown all it was sent: two taken
    half a second apart are the same."""
    shot = terminal.shot()
    deadline = time.monotonic() + most_s
    while time.monotonic() < deadline:
        time.sleep(0.5)
        again = terminal.shot()
        if again.rows == shot.rows:
            return again
        shot = again
    return shot


class Stops:
    """korvel stopped now and then: how long in all, which its show may be
    that far behind."""

    def __init__(self, korvel):
        self.korvel = korvel
        self.total = 0.0


def stop_between_frames(korvel):
    """Stops korvel where it waits for the next frame, not while it writes
    one (the terminal would show half of it) or works; returns when."""
    for _ in range(200):
        os.kill(korvel, signal.SIGSTOP)
        time.sleep(0.01)
        if system_call_of(korvel) not in (None, WRITE):
            return time.monotonic()
        os.kill(korvel, signal.SIGCONT)
        time.sleep(0.013)
    check(False, "korvel never waits between frames")


def shown_frame(binary, terminal, stops, place, started):
    """Stops korvel, lets the terminal show all it was sent, and returns
    the picture, checked to be one the recorder presents near that moment;
    korvel goes on after. A stop in the middle of a frame's bytes is tried
    again."""
    left, top, scale = place
    for _ in range(3):
        stopped = stop_between_frames(stops.korvel)
        moment = stopped - started
        try:
            shot = settled_shot(terminal)
        finally:
            os.kill(stops.korvel, signal.SIGCONT)
        # The show may lag by as long as it has been stopped before.
        first, last = max(0.0, moment - stops.total - 2.5), moment + 0.5
        stops.total += time.monotonic() - stopped
        shown, fault = picture_at(shot, left, top, scale, terminal.tinted)
        if shown is not None:
            pictures = frame_pictures(binary, first, last, passes=2).values()
            if terminal.tinted:
                pictures = [by_first_showing(picture) for picture in pictures]
            if shown in set(pictures):
                return shown
            nearest = min(pictures, key=lambda picture: sum(a != b for a, b in zip(picture, shown)))
            fault = "no frame from %.1f s to %.1f s; the nearest differs in %d pixels" % (
                first, last, sum(a != b for a, b in zip(nearest, shown)))
        keep = os.path.join(os.environ.get("KORVEL_SHOTS", tempfile.gettempdir()), "%s-%.0f.png" % (
            terminal.name.split()[0], moment))
        shot.save_png(keep)
        time.sleep(0.5)
    check(False, "%s at %.1f s: %s (screenshot %s)" % (terminal.name, moment, fault, keep))


def check_real_terminal(binary, terminal, scale):
    terminal.start(binary)
    try:
        shell = wait_until(lambda: shell_running(terminal.folder), 20, interval=0.1)
        check(shell, "%s: the shell did not start" % terminal.name)
        korvel = wait_until(lambda: (children_of(shell) or [None])[0], 20, interval=0.02)
        check(korvel, "%s: korvel did not start" % terminal.name)
        started = time.monotonic()
        stops = Stops(korvel)

        def status():
            return written_in(os.path.join(terminal.folder, "status"))
        time.sleep(MOMENTS[0] - 1.0)
        first_shot = terminal.shot()
        black = first_shot.colours().most_common(1)[0][0] if terminal.tinted else (0, 0, 0)
        black = (black[0] << 16) | (black[1] << 8) | black[2]
        box = black_box(first_shot, black)
        check(box and status() is None, "%s: no picture (exit status %r)" % (terminal.name, status()))
        left, top, right, bottom = box
        check((right - left, bottom - top) == (640 * scale, 480 * scale), "%s: the picture is %d x %d at (%d, %d), "
              "expected scale %d" % (terminal.name, right - left, bottom - top, left, top, scale))
        shown = []
        for moment in MOMENTS:
            time.sleep(max(0.0, moment - (time.monotonic() - started)))
            shown.append(shown_frame(binary, terminal, stops, (left, top, scale), started))
            check(status() is None, "%s: ended by itself with %r" % (terminal.name, status()))
        check(shown[1] != shown[0] and shown[3] != shown[2], "%s: the picture stopped changing" % terminal.name)
        time.sleep(max(0.0, KEY_AT - (time.monotonic() - started)))
        terminal.type_key()
        check(wait_until(status, ENDS_SOON) == "0", "%s: exit status %r after the key" % (terminal.name, status()))
        # The shell writes the status first and the settings after it.
        after = wait_until(lambda: written_in(os.path.join(terminal.folder, "after")), ENDS_SOON, interval=0.02)
        before = written_in(os.path.join(terminal.folder, "before"))
        check(before and after == before, "%s: terminal settings differ after the run (%r, then %r)" % (
            terminal.name, before, after))
        time.sleep(0.5)
        box = black_box(terminal.shot(), black)
        check(box is None, "%s: the picture stays after the end: %r" % (terminal.name, box))
    finally:
        terminal.stop()


XTERM = RealTerminal("xterm -ti vt340", ["xterm", "-ti", "vt340", "-fn", "8x16", "-geometry", "170x64", "-bg",
                                         "#808080", "-e"], "xterm")
MLTERM = RealTerminal("mlterm", ["mlterm", "-g", "140x54", "-b", "#808080", "-e"], "mlterm")
KITTY = ScreenTerminal("kitty", ["kitty", "--config", "NONE", "-o", "background=#808080", "-o", "window_padding_width=0",
                               "-o", "remember_window_size=no", "-o", "initial_window_width=1400", "-o",
                               "initial_window_height=1100"], "kitty")
KONSOLE = Konsole("Konsole", ["dbus-run-session", "konsole", "--nofork", "--hide-menubar", "--hide-tabbar",
                              "--profile", "grey", "-e"], "konsole")
FOOT = FootOnSway("foot on sway", [], "foot")

for _terminal, _scale in ((XTERM, 2), (MLTERM, 2), (KITTY, 2), (KONSOLE, 2), (FOOT, 2)):
    def _shows(binary, terminal=_terminal, scale=_scale):
        check_real_terminal(binary, terminal, scale)
    _shows.__name__ = "real_terminal_%s_shows_each_frame_exactly" % _terminal.name.split()[0].lower()
    case(_shows)
