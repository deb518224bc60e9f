#!/usr/bin/env python3
"""End-to-end cases of the Windows programs under wine, each on a virtual X
server of its own and in a wine prefix of its own (hard links to a prepared
one), so that cases run side by side.

    wine_cases.py WINDOWS_BUILD NATIVE_BUILD CASE   run one case (exit 0 when it passes)
    wine_cases.py --list                            print the cases' names

The native build gives the show's timing and its pictures at each frame
boundary (drawn headless), which the screenshots are compared with; the
programs under test are the tests' build of korvel.exe and korvel.scr, whose
time of day stands still at KORVEL_FIXED_TIME."""

import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
from korvel_e2e import (PALETTE, Screenshot, StartedProgram, Timing, Xvfb, first_window, pointer_shown,  # noqa: E402
                        report_pattern, wait_until)
from e2e_checks import Failure, check  # noqa: E402
import cases_presentation  # noqa: E402

CASES = {}


def case(function):
    CASES[function.__name__] = function
    return function

CLOCK = cases_presentation.CLOCK
PICTURE = 640 * 480
ENDS_SOON = 15


class Build:
    def __init__(self, windows, native):
        self.windows = windows
        self.native = native
        self.programs = os.path.join(windows, "platform", "windows")
        self.recorder = os.path.join(native, "tools", "record", "korvel-record")

    def program(self, name):
        return os.path.join(self.programs, name)


BUILD = None
TIMING = None


# --- wine ----------------------------------------------------------------------

def template_prefix():
    """The prepared prefix: the test stage's, else the build's own (made on
    first use by the build's wine runner)."""
    prefix = os.environ.get("WINEPREFIX") or os.path.join(BUILD.windows, "wine")
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        subprocess.run([os.path.join(SOURCE, "platform", "windows", "under_wine.sh"), prefix, "cmd", "/c", "exit"],
                       check=True, timeout=180, capture_output=True)
    return prefix


def wine_env(prefix, display=None):
    """The environment to run wine in `prefix` with, on `display` or none."""
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
    env.pop("DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    return env


@contextlib.contextmanager
def wine_prefix(display=None):
    """A prefix of this case's own: hard links to the template's files, but
    for the registry, which its wine server writes. Its server is ended after."""
    folder = tempfile.mkdtemp(prefix="korvel-wine-")
    prefix = os.path.join(folder, "prefix")
    template = template_prefix()
    subprocess.run(["cp", "-al", template, prefix], check=True, timeout=60)
    for name in os.listdir(template):
        if name.endswith(".reg"):
            os.remove(os.path.join(prefix, name))
            shutil.copy2(os.path.join(template, name), os.path.join(prefix, name))
    env = wine_env(prefix, display)
    # The server and wine's own services (its desktop on this display among
    # them) up for the whole case, with nothing of a program's output to hold
    # open.
    subprocess.run(["wineserver", "-p"], env=env, timeout=30, check=True)
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, timeout=60, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        yield prefix
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix), timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=prefix), timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)


class Run(StartedProgram):
    """One run of a program under wine, killed at the end of its `with`
    block if it still runs."""

    def __init__(self, env, program, *arguments, closed=False):
        self.started = time.monotonic()
        if closed:
            # Started as Explorer starts a program: with no standard streams.
            command = ["wine", "start", "/wait", "/unix", program, *arguments]
            self.proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE)
        else:
            self.proc = subprocess.Popen(["wine", program, *arguments], env=env, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def output(self):
        out, err = self.proc.communicate(timeout=30)
        return out or b"", err or b""

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)

    close = stop  # at the end of a with block


@contextlib.contextmanager
def session(screen="1024x768", fixed=True):
    """Xvfb, a wine prefix and the environment to run programs in."""
    with Xvfb(screen) as x, wine_prefix(x.display) as prefix:
        env = dict(x.env)
        env.update(WINEPREFIX=prefix, WINEDEBUG="-all")
        if fixed:
            env["KORVEL_FIXED_TIME"] = CLOCK
        x.env = env
        yield x


def check_ended(run, expected, within=ENDS_SOON):
    code = run.wait(within)
    check(code is not None, "still running %.1f s after start" % run.elapsed())
    check(code == expected, "exit status %r, expected %r" % (code, expected))


def xdotool(x, *arguments):
    return subprocess.run(["xdotool", *arguments], env=x.env, capture_output=True, text=True, timeout=20)


def find_window(x, name="^korvel$", timeout=30):
    return wait_until(lambda: first_window(x.env, "--onlyvisible", "--name", name), timeout, interval=0.05)


def geometry(x, window):
    info = subprocess.run(["xwininfo", "-id", window], env=x.env, capture_output=True, text=True, check=True,
                          timeout=20).stdout
    values = [int(re.search(pattern + r":\s*(-?\d+)", info).group(1))
              for pattern in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
    return tuple(values)


def shown_window(x, run, what="window"):
    window = find_window(x)
    check(window, "no %s after %.1f s; the program %s" % (
        what, run.elapsed(), "runs" if run.alive() else "ended with %r" % run.proc.returncode))
    return window


def client_origin(x, window, width, height):
    """Where a framed window's client area of width x height is on the
    screen: wine draws the frame, as wide at the sides as at the bottom."""
    left, top, outer_width, outer_height = geometry(x, window)
    border = (outer_width - width) // 2
    return left + border, top + outer_height - height - border


class RootShot(Screenshot):
    """The whole screen, through ImageMagick: with wine's windows on it, xwd
    gives the screen in 24 bits a pixel, which the window screenshots do not
    read."""

    def __init__(self, env):
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, check=True, timeout=20).stdout
        size = subprocess.run(["identify", "-format", "%w %h", "xwd:-"], input=xwd, capture_output=True, check=True,
                              timeout=20).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        rgb = subprocess.run(["convert", "xwd:-", "-depth", "8", "rgb:-"], input=xwd, capture_output=True,
                             check=True, timeout=60).stdout
        self._masks = [(0xFF0000, 16), (0xFF00, 8), (0xFF, 0)]
        row_bytes = self.width * 3
        self.rows = []
        for y in range(self.height):
            line = rgb[y * row_bytes:(y + 1) * row_bytes]
            self.rows.append([line[i] << 16 | line[i + 1] << 8 | line[i + 2] for i in range(0, row_bytes, 3)])


def root_shot(x):
    return RootShot(x.env)


def check_picture_shown(x, run, left, top, scale, attempts=8):
    """The screen shows, at (left, top) and `scale`, the picture of one frame
    boundary of the show exactly. A screenshot may catch a frame being drawn:
    a few are taken."""
    last = None
    for _ in range(attempts):
        around = run.elapsed()
        shot = root_shot(x)
        shown, off = cases_presentation.picture_in(shot, left, top, scale, [])
        if off is None:
            pictures = frame_pictures(around - 1.5, around + 0.5)
            if shown in pictures.values():
                return shot
            best = min(pictures, key=lambda frame: sum(a != b for a, b in zip(pictures[frame], shown)))
            last = "matches no frame from %.2f s to %.2f s: the nearest, %d, differs in %d pixels" % (
                around - 1.5, around + 0.5, best, sum(a != b for a, b in zip(pictures[best], shown)))
        else:
            last = "the screen pixels of picture pixel %r are not one colour of the palette" % (off,)
        time.sleep(0.13)
    if os.environ.get("KORVEL_E2E_KEEP"):
        shot.save_png(os.environ["KORVEL_E2E_KEEP"])
    check(False, "the picture " + last)


def frame_pictures(first_s, last_s):
    """{frame: picture} of the frames presented from first_s to last_s."""
    return cases_presentation.frame_pictures_of_build(BUILD.native, max(0.0, first_s), last_s)


def check_black_around(shot, left, top, width, height):
    """Every screen pixel outside the picture's rect is black."""
    for y, row in enumerate(shot.rows):
        inside_rows = top <= y < top + height
        for x, value in enumerate(row):
            if inside_rows and left <= x < left + width:
                continue
            if shot._rgb(value) != (0, 0, 0):
                check(False, "screen pixel (%d, %d) outside the picture is %r" % (x, y, shot._rgb(value)))


# --- korvel.exe ------------------------------------------------------------------

@case
def window_exact_at_1x_and_full_screen(build):
    # 1024 x 768 opens the window at 1x; full screen centres it on black.
    with session("1024x768") as x:
        with Run(x.env, build.program("korvel_under_test.exe")) as run:
            window = shown_window(x, run)
            left, top = client_origin(x, window, 640, 480)
            run.sleep_until(2.0)
            check_picture_shown(x, run, left, top, 1)
            xdotool(x, "key", "alt+Return")
            check(wait_until(lambda: geometry(x, window)[2:] == (1024, 768), 10), "not full screen: %r" % (
                geometry(x, window),))
            time.sleep(0.3)
            shot = check_picture_shown(x, run, 192, 144, 1)
            check_black_around(shot, 192, 144, 640, 480)
            xdotool(x, "key", "alt+Return")
            check(wait_until(lambda: geometry(x, window)[2:] != (1024, 768), 10), "still full screen")
            time.sleep(0.3)
            check_picture_shown(x, run, *client_origin(x, window, 640, 480), 1)


@case
def window_options_scale_fullscreen_and_the_pointer(build):
    with session("1920x1080") as x:
        # --scale 1 keeps the window at 1x where 2x would fit; the pointer is
        # hidden over the picture, shown off it.
        with Run(x.env, build.program("korvel_under_test.exe"), "--scale", "1") as run:
            window = shown_window(x, run)
            left, top = client_origin(x, window, 640, 480)
            check(geometry(x, window)[2] < 1280, "--scale 1: the window is %r" % (geometry(x, window),))
            run.sleep_until(2.0)
            check_picture_shown(x, run, left, top, 1)
            check(not pointer_shown(x.display, left + 320, top + 240), "the pointer shows over the picture")
            check(pointer_shown(x.display, 5, 5), "no pointer off the window (the check sees none)")
        # --fullscreen starts full screen: 2x, centred on black.
        with Run(x.env, build.program("korvel_under_test.exe"), "--fullscreen") as run:
            window = shown_window(x, run)
            check(wait_until(lambda: geometry(x, window) == (0, 0, 1920, 1080), 10), "--fullscreen: the window "
                  "is %r" % (geometry(x, window),))
            run.sleep_until(2.0)
            shot = check_picture_shown(x, run, 320, 60, 2)
            check_black_around(shot, 320, 60, 1280, 960)


@case
def window_exact_at_2x(build):
    # 1920 x 1080 opens it at 2x: each picture pixel a block of 2 x 2.
    with session("1920x1080") as x:
        with Run(x.env, build.program("korvel_under_test.exe")) as run:
            window = shown_window(x, run)
            left, top = client_origin(x, window, 1280, 960)
            check(geometry(x, window)[2] == 1280 + 2 * (left - geometry(x, window)[0]), "window %r" % (
                geometry(x, window),))
            run.sleep_until(3.0)
            check_picture_shown(x, run, left, top, 2)


@case
def window_keys_end_the_bouncer_alone(build):
    with session() as x:
        # A key typed in the bloom waits, and ends the run at the bouncer's first poll.
        with Run(x.env, build.program("korvel_under_test.exe")) as run:
            shown_window(x, run)
            run.sleep_until(1.0)
            xdotool(x, "key", "k")
            run.sleep_until(TIMING.bloom - 1.0)
            check(run.alive(), "a key in the bloom ended the run")
            check_ended(run, 0, within=ENDS_SOON)
            check(run.elapsed() >= TIMING.bloom, "ended after %.1f s, before the bouncer" % run.elapsed())
        # One typed in the bouncer ends it at once.
        with Run(x.env, build.program("korvel_under_test.exe")) as run:
            shown_window(x, run)
            run.sleep_until(TIMING.first_poll + 1.0)
            check(run.alive(), "ended in the bloom")
            xdotool(x, "key", "Escape")
            check_ended(run, 0, within=2)


def window_icons(x, window):
    """{size: ARGB values} of the window's icons as the window manager sees them."""
    try:
        from Xlib import display as xdisplay
    except ImportError:
        sys.path.append("/usr/lib/python3/dist-packages")
        from Xlib import display as xdisplay
    connection = xdisplay.Display(x.display)
    try:
        atom = connection.intern_atom("_NET_WM_ICON")
        found = connection.create_resource_object("window", int(window, 0)).get_full_property(atom, 0)
        values = list(found.value) if found else []
    finally:
        connection.close()
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons[width] = [value & 0xFFFFFFFF for value in values[2:2 + width * height]]
        values = values[2 + width * height:]
    return icons


def native_icon(size):
    """The desktop build's icon of `size` as ARGB values."""
    png = os.path.join(BUILD.native, "tools", "icons", "korvel-%d.png" % size)
    rgba = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], capture_output=True, check=True,
                          timeout=30).stdout
    return [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2] for i in range(0, len(rgba), 4)]


@case
def window_closed_ends_with_0(build):
    with session() as x:
        with Run(x.env, build.program("korvel_under_test.exe")) as run:
            window = shown_window(x, run)
            # The icon built into the program, the desktop's own.
            icons = window_icons(x, window)
            check(32 in icons, "the window's icons are of sizes %r" % sorted(icons))
            check(icons[32] == native_icon(32), "the window's 32-pixel icon is not the desktop's")
            run.sleep_until(1.0)
            xdotool(x, "key", "alt+F4")
            check_ended(run, 0, within=5)


@case
def window_paced_at_60_frames_a_second(build):
    with session() as x, tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "frames")
        env = dict(x.env, KORVEL_FRAME_LOG=log)
        with Run(env, build.program("korvel_under_test.exe")) as run:
            shown_window(x, run)
            run.sleep_until(6.0)
        with open(log) as lines:
            times = [int(line) for line in lines if line.strip()]
        # The frames after the first second (start-up settled), over 4 s.
        times = [t for t in times if t >= times[0] + 1000000][:240]
        check(len(times) == 240, "only %d frames in the 4 s after the first" % len(times))
        rate = (len(times) - 1) / ((times[-1] - times[0]) / 1e6)
        gap = max(b - a for a, b in zip(times, times[1:])) / 1000
        check(rate >= 59.5, "%.2f frames a second" % rate)
        # No frame boundary missed. How close each frame comes to its
        # boundary depends on what else the machine runs: a figure of
        # bench/windows_figures.py, not a test's.
        check(gap < 2000 / 60, "a gap of %.1f ms between frames: a frame missed" % gap)


@case
def console_help_version_and_bad_options(build):
    with wine_prefix() as prefix:
        env = wine_env(prefix)
        korvel = build.program("korvel.exe")
        done = subprocess.run(["wine", korvel, "--version"], env=env, capture_output=True, timeout=60)
        check((done.returncode, done.stdout, done.stderr) == (0, b"korvel 1.0.0\n", b""), "--version: %r" % (done,))
        done = subprocess.run(["wine", korvel, "--help"], env=env, capture_output=True, timeout=60)
        check(done.returncode == 0 and done.stdout.startswith(b"Usage: korvel ") and b"--scale" in done.stdout,
              "--help: %r" % (done,))
        # Windows never rescales the picture: per-monitor DPI awareness in the manifest.
        for program in ("korvel.exe", "korvel.scr"):
            with open(build.program(program), "rb") as binary:
                check(b"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2"
                      in binary.read(), "%s: no per-monitor DPI awareness in its manifest" % program)
        for arguments in (["--bogus"], ["--scale", "0x"], ["--terminal"], ["--window-id", "12"]):
            done = subprocess.run(["wine", korvel, *arguments], env=env, capture_output=True, timeout=60)
            check(done.returncode == 2 and re.fullmatch(rb"korvel: [^\n]+\n", done.stderr) and done.stdout == b"",
                  "%r: %r" % (arguments, done))


@case
def no_window_possible_reports_error_5(build):
    # Without a display wine can make no window: the report, CR LF kept, and 255.
    with wine_prefix() as prefix:
        env = wine_env(prefix)
        done = subprocess.run(["wine", build.program("korvel.exe")], env=env, capture_output=True, timeout=60)
        check(done.returncode == 255, "exit status %r" % done.returncode)
        check(re.fullmatch(report_pattern(b"Illegal function call"), done.stdout), "report %r" % done.stdout)
        # Nor a console, nor a message box: the report is lost, the status stays.
        done = subprocess.run(["wine", "start", "/wait", "/unix", build.program("korvel.exe")], env=env,
                              capture_output=True, timeout=60)
        check(done.returncode == 255, "with no console: exit status %r" % done.returncode)


@case
def no_console_shows_a_message_box(build):
    # With nowhere to write, the line shows in a message box titled "korvel".
    with session() as x:
        with Run(x.env, build.program("korvel.exe"), "--bogus", closed=True) as run:
            box = find_window(x, "^korvel$", timeout=20)
            check(box, "no message box; the program %s" % ("runs" if run.alive() else "ended"))
            check(run.alive(), "ended with the box up")
            xdotool(x, "key", "Return")
            check_ended(run, 2, within=10)


# --- korvel-record.exe -------------------------------------------------------------

@case
def recorder_writes_the_same_bytes_as_natively(build):
    runs = (
        ["--clock", "11:00:00.00,07:30:15.50", "--passes", "3"],
        ["--clock", "23:59:59.99", "--passes", "2", "--key-before-pass", "2"],
        ["--clock", "00:00:00.00,12:34:56.78,18:00:00.01", "--passes", "4"],
    )
    with wine_prefix() as prefix, tempfile.TemporaryDirectory() as folder:
        env = wine_env(prefix)
        for arguments in runs:
            files = {}
            for where, command in (("native", [build.recorder]),
                                   ("wine", ["wine", build.program("korvel-record.exe")])):
                raw, trace = (os.path.join(folder, where + suffix) for suffix in (".raw", ".trace"))
                done = subprocess.run(command + arguments + ["--raw", raw, "--trace", trace, "--timed"], env=env,
                                      capture_output=True, timeout=120)
                check(done.returncode == 0, "%s %r: status %r, %r" % (where, arguments, done.returncode, done.stderr))
                # The trace on standard output too: no line end changed on the way.
                out = subprocess.run(command + arguments + ["--trace", "-"], env=env, capture_output=True,
                                     timeout=120).stdout
                with open(raw, "rb") as picture, open(trace, "rb") as lines:
                    files[where] = (picture.read(), lines.read(), out)
            check(len(files["native"][0]) == PICTURE, "%r: the raw picture has %d bytes" % (
                arguments, len(files["native"][0])))
            for part, name in enumerate(("raw picture", "trace", "trace on standard output")):
                check(files["wine"][part] == files["native"][part], "%r: the %s differs" % (arguments, name))


# --- korvel.scr --------------------------------------------------------------------

def saver_window(x, run):
    window = shown_window(x, run, "screensaver window")
    check(wait_until(lambda: geometry(x, window) == (0, 0, 1024, 768), 10), "the screensaver's window is at %r" % (
        geometry(x, window),))
    return window


@case
def saver_exact_on_the_screen_and_ended_by_a_key(build):
    with session("1024x768") as x:
        xdotool(x, "mousemove", "500", "400")
        with Run(x.env, build.program("korvel_under_test.scr"), "/s") as run:
            saver_window(x, run)
            run.sleep_until(2.0)
            shot = check_picture_shown(x, run, 192, 144, 1)
            check_black_around(shot, 192, 144, 640, 480)
            xdotool(x, "key", "space")
            check_ended(run, 0, within=5)


@case
def saver_ended_by_a_click_and_by_a_real_move(build):
    with session("1024x768") as x:
        xdotool(x, "mousemove", "500", "400")
        with Run(x.env, build.program("korvel.scr"), "/S") as run:
            saver_window(x, run)
            time.sleep(1.0)
            xdotool(x, "click", "1")
            check_ended(run, 0, within=5)
        with Run(x.env, build.program("korvel.scr"), "-s") as run:
            saver_window(x, run)
            time.sleep(1.0)
            # A nudge of a pixel or two is no move.
            xdotool(x, "mousemove_relative", "2", "1")
            time.sleep(1.0)
            check(run.alive(), "a move of 2 pixels ended the screensaver")
            xdotool(x, "mousemove_relative", "40", "30")
            check_ended(run, 0, within=5)


@case
def saver_preview_follows_its_host_and_ends_with_it(build):
    with session("1024x768") as x:
        with Run(x.env, build.program("korvel_preview_host.exe"), build.program("korvel_under_test.scr")) as host:
            code = host.wait(60)
            out, _ = host.output()
            check(code == 0, "the host says %r (exit status %r)" % (out.decode(errors="replace").strip(), code))


@case
def saver_settings_dialog_closed_by_return(build):
    with session("1024x768") as x:
        for arguments in (["/c"], ["/c:65552"], []):
            with Run(x.env, build.program("korvel.scr"), *arguments) as run:
                dialog = find_window(x, "^korvel$", timeout=20)
                check(dialog, "%r: no settings dialog" % (arguments,))
                time.sleep(0.3)
                check(run.alive(), "%r: ended with the dialog up" % (arguments,))
                xdotool(x, "key", "Return")
                check_ended(run, 0, within=5)


@case
def saver_bad_arguments_exit_2(build):
    with wine_prefix() as prefix:
        env = wine_env(prefix)
        for arguments in (["/x"], ["/p"], ["/p", "abc"], ["/p:0"], ["/s", "more"], ["/c:abc"], ["s"], ["/sx"],
                          ["/p", "123456789"]):
            done = subprocess.run(["wine", build.program("korvel.scr"), *arguments], env=env, capture_output=True,
                                  timeout=60)
            check(done.returncode == 2 and re.fullmatch(rb"korvel: [^\n]+\n", done.stderr),
                  "%r: status %r, standard error %r" % (arguments, done.returncode, done.stderr))


# --- the installer --------------------------------------------------------------------

@case
def installer_puts_the_files_in_place_and_its_uninstaller_removes_them(build):
    with wine_prefix() as prefix:
        env = wine_env(prefix)
        drive = os.path.join(prefix, "drive_c")
        program_files = os.path.join(drive, "Program Files", "korvel")
        placed = [os.path.join(program_files, name) for name in
                  ("korvel.exe", "korvel.scr", "LICENSE.txt", "README.txt", "uninstall.exe")]
        placed += [os.path.join(drive, "windows", "system32", "korvel.scr"),
                   os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "korvel",
                                "korvel.lnk")]
        done = subprocess.run(["wine", os.path.join(build.windows, "korvel-setup.exe"), "/S"], env=env,
                              capture_output=True, timeout=120)
        check(done.returncode == 0, "the installer ended with %r" % done.returncode)
        missing = [path for path in placed if not os.path.isfile(path)]
        check(not missing, "not installed: %r" % missing)
        with open(os.path.join(build.programs, "korvel.scr"), "rb") as built, open(placed[5], "rb") as installed:
            check(built.read() == installed.read(), "the installed korvel.scr is not the one built")
        registry = subprocess.run(["wine", "reg", "query", r"HKLM\Software\Microsoft\Windows\CurrentVersion"
                                   r"\Uninstall\korvel", "/v", "DisplayVersion"], env=env, capture_output=True,
                                  timeout=60).stdout
        check(b"1.0.0" in registry, "no uninstall entry: %r" % registry)
        # The uninstaller runs from a copy of itself and returns at once.
        done = subprocess.run(["wine", placed[4], "/S"], env=env, capture_output=True, timeout=120)
        check(done.returncode == 0, "the uninstaller ended with %r" % done.returncode)
        check(wait_until(lambda: not any(os.path.exists(path) for path in placed), 30),
              "left behind: %r" % [path for path in placed if os.path.exists(path)])
        check(not os.path.exists(program_files), "the folder under Program Files is left")


def main():
    global BUILD, TIMING
    if sys.argv[1:] == ["--list"]:
        print("\n".join(sorted(CASES)))
        return 0
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    BUILD = Build(sys.argv[1], sys.argv[2])
    for tool in (BUILD.recorder, os.path.join(BUILD.native, "tests", "korvel_frame_pictures")):
        if not os.access(tool, os.X_OK):
            print("FAIL: no %s: the cases compare with the native release build (cmake --preset release && "
                  "cmake --build --preset release)" % tool, file=sys.stderr)
            return 1
    TIMING = Timing(BUILD.recorder)
    try:
        CASES[sys.argv[3]](BUILD)
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
