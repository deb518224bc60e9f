"""Cases of what the window presents: never a stale pixel, the picture whole
and in place after full screen without a window manager, and never smaller
than itself. The show runs with the time of day fixed (a preloaded shim), so
that its pass can be drawn again headless, frame by frame, and a screenshot
of the frozen window compared with the frame pictures pixel for pixel."""

import os
import signal
import struct
import subprocess
import tempfile
import sys
import time

# python3-xlib is Debian's; the interpreter running the cases may be another.
try:
    from Xlib import X, display as xdisplay
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, display as xdisplay

from korvel_e2e import PALETTE, Korvel, Screenshot, Xvfb, press_keys, wait_until, window_size
from e2e_checks import ENDS_SOON, PROMPT, case, check, check_ended, shown_window

CLOCK = "11:00:00.00"  # its first pass has a wipe from 20.9 s to 26.9 s
WIPE_MIDDLE = 23.5
PICTURE = 640 * 480


def build_dir(binary):
    return os.path.dirname(os.path.dirname(binary))


def fixed_clock(binary, env):
    env = dict(env)
    env["LD_PRELOAD"] = os.path.join(build_dir(binary), "tests", "libkorvel_fixed_realtime.so")
    env["KORVEL_FIXED_TIME"] = CLOCK
    # In the sanitizer build the shim comes before the sanitizer's runtime.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    return env


def frame_pictures(binary, first_s, last_s, passes=1):
    """The pictures presented at the frame boundaries from `first_s` to
    `last_s` of virtual time, in a run of `passes` passes: {frame: 640 x 480
    colour indices}."""
    return frame_pictures_of_build(build_dir(binary), first_s, last_s, passes)


def frame_pictures_of_build(build, first_s, last_s, passes=1):
    """frame_pictures, drawn by the tool of the native build in `build`."""
    tool = os.path.join(build, "tests", "korvel_frame_pictures")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "frames")
        subprocess.run([tool, CLOCK, str(int(first_s * 1000)), str(int(last_s * 1000)), path, str(passes)],
                       check=True, timeout=120)
        with open(path, "rb") as frames:
            data = frames.read()
    pictures = {}
    for at in range(0, len(data), 8 + PICTURE):
        pictures[struct.unpack("<q", data[at:at + 8])[0]] = data[at + 8:at + 8 + PICTURE]
    return pictures


def text_cells(lines):
    """The picture rects (x0, y0, x1, y1) of the report's text: one cell of
    8 x 16 a character, `lines` as {1-based row: length}."""
    return [(0, (row - 1) * 16, length * 8, row * 16) for row, length in lines.items() if length]


def masked(indices, cells):
    picture = bytearray(indices)
    for x0, y0, x1, y1 in cells:
        for y in range(y0, y1):
            picture[y * 640 + x0:y * 640 + x1] = b"\xff" * (x1 - x0)
    return bytes(picture)


def picture_in(shot, left, top, scale, cells):
    """The 640 x 480 colour indices of the picture at (left, top) in the
    screenshot at `scale` (0xFF in the text cells), and the first pixel
    whose block of screen pixels is not one colour of the palette (None
    when all are)."""
    index_of = {}
    indices = bytearray(masked(bytes(PICTURE), cells))
    for y in range(480):
        rows = shot.rows[top + y * scale:top + (y + 1) * scale]
        for x in range(640):
            if indices[y * 640 + x] == 0xFF:
                continue
            at = left + x * scale
            block = {value for row in rows for value in row[at:at + scale]}
            if len(block) != 1:
                return None, (x, y)
            value = block.pop()
            if value not in index_of:
                rgb = shot._rgb(value)
                index_of[value] = PALETTE.index(rgb) if rgb in PALETTE else None
            if index_of[value] is None:
                return None, (x, y)
            indices[y * 640 + x] = index_of[value]
    return bytes(indices), None


def frozen_by_report(x, run):
    """Freezes the show by a divide fault from outside; the report's text
    lines, {row: length}, once its prompt waits."""
    run.signal(signal.SIGFPE)
    check(run.wait_for_output(PROMPT, timeout=ENDS_SOON), "no report; output %r" % run.output())
    report_line = run.output().split(b"\r\n")[1]
    time.sleep(0.5)  # the report drawn and presented
    return {2: len(report_line), 4: len(PROMPT)}


def check_shows_a_frame(binary, x, window, lines, scale, around):
    """The window shows, outside the report's text, the picture of one frame
    boundary of the show exactly, at `scale` from the window's corner."""
    shot = Screenshot(x.env, window)
    check((shot.width, shot.height) == (640 * scale, 480 * scale), "screenshot is %dx%d" % (shot.width, shot.height))
    return check_picture_is_a_frame(binary, shot, 0, 0, scale, lines, around)


def check_picture_is_a_frame(binary, shot, left, top, scale, lines, around):
    """The screenshot shows, outside the report's text, the picture of one
    frame boundary of the show exactly, at `scale` from (left, top): every
    picture pixel a block of one colour of the palette."""
    cells = text_cells(lines)

    def keep():
        if os.environ.get("KORVEL_E2E_KEEP"):
            shot.save_png(os.environ["KORVEL_E2E_KEEP"])  # a picture to look at when this fails
    shown, off = picture_in(shot, left, top, scale, cells)
    if off is not None:
        keep()
    check(off is None, "the screen pixels of picture pixel %r are not one colour of the palette" % (off,))
    pictures = frame_pictures(binary, around - 2.0, around + 0.5)
    check(pictures, "no frame pictures")

    def differing(frame):
        return sum(a != b for a, b in zip(masked(pictures[frame], cells), shown))
    if shown in {masked(picture, cells) for picture in pictures.values()}:
        return shot
    keep()
    best = min(pictures, key=differing)
    check(False, "the picture matches no frame picture from %.2f s to %.2f s: the nearest, frame %d, differs in "
          "%d pixels" % (around - 2.0, around + 0.5, best, differing(best)))
    return shot


def processes_on(display):
    """The names of the processes whose environment names `display`."""
    wanted = b"DISPLAY=" + display.encode() + b"\0"
    names = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as environ:
                if wanted not in environ.read() + b"\0":
                    continue
            with open("/proc/%s/comm" % pid) as comm:
                names.append((int(pid), comm.read().strip()))
        except OSError:
            pass  # ended meanwhile, or not ours to read
    return names


@case
def window_starts_no_session_bus(binary):
    # Where no session bus runs, opening the window starts none: the bus
    # library would fork a launcher and a daemon for the display, both
    # outliving the run.
    with tempfile.TemporaryDirectory() as runtime, Xvfb() as x:
        env = dict(x.env, XDG_RUNTIME_DIR=runtime)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        with Korvel(binary, env) as run:
            shown_window(x, run)
            time.sleep(0.5)
            others = [name for pid, name in processes_on(x.display) if pid != run.proc.pid]
            check(others == [], "the window started %r" % others)
            check(run.alive(), "the show ended early with %r" % run.proc.returncode)


@case
def window_never_shows_a_stale_pixel(binary):
    # 1920 x 1080 opens the window at 2x; frozen inside the wipe, where
    # large outlines change few pixels each.
    with Xvfb("1920x1080") as x, Korvel(binary, fixed_clock(binary, x.env)) as run:
        window = shown_window(x, run)
        check(window_size(x.env, window) == (1280, 960), "window is %dx%d" % window_size(x.env, window))
        run.sleep_until(WIPE_MIDDLE)
        lines = frozen_by_report(x, run)
        first = check_shows_a_frame(binary, x, window, lines, 2, WIPE_MIDDLE)
        # It stays frozen while the prompt waits.
        time.sleep(0.5)
        check(Screenshot(x.env, window).rows == first.rows, "the picture changed under the report")
        run.type(b"k")
        check_ended(run, 255)


@case
def window_painted_again_whole_after_being_covered(binary):
    # Nothing keeps a copy of the window's contents: what another window
    # covered must be painted again, the picture and the report alike.
    with Xvfb("1920x1080") as x, Korvel(binary, fixed_clock(binary, x.env)) as run:
        window = shown_window(x, run)
        run.sleep_until(3.0)
        lines = frozen_by_report(x, run)
        before = check_shows_a_frame(binary, x, window, lines, 2, run.elapsed())
        connection = xdisplay.Display(x.display)
        screen = connection.screen()
        corner = screen.root.translate_coords(connection.create_resource_object("window", int(window, 0)), 0, 0)
        left, top = corner.x, corner.y
        # Over the report and part of the picture, in a colour off the palette.
        cover = screen.root.create_window(left + 40, top + 10, 900, 500, 0, screen.root_depth, X.InputOutput,
                                          X.CopyFromParent, background_pixel=0x305070, override_redirect=True)
        cover.map()
        connection.sync()
        time.sleep(0.5)
        cover.destroy()
        connection.sync()
        shown = wait_until(lambda: Screenshot(x.env, window).rows == before.rows, 3.0, interval=0.1)
        connection.close()
        check(shown, "the window was not painted again as it was after the cover went")
        run.type(b"k")
        check_ended(run, 255)


@case
def full_screen_without_window_manager_keeps_the_picture_in_place(binary):
    # No window manager takes the window to full screen: it keeps its size,
    # and the picture must stay whole in it, from its corner, both ways.
    with Xvfb("1920x1080") as x, Korvel(binary, fixed_clock(binary, x.env)) as run:
        window = shown_window(x, run)
        run.sleep_until(3.0)
        press_keys(x.env, window, "alt+Return")
        time.sleep(1.0)
        check(window_size(x.env, window) == (1280, 960), "window is %dx%d" % window_size(x.env, window))
        lines = frozen_by_report(x, run)
        shot = check_shows_a_frame(binary, x, window, lines, 2, run.elapsed())
        press_keys(x.env, window, "alt+Return")
        time.sleep(1.0)
        check(run.alive(), "ended by the second Alt+Enter")
        check(Screenshot(x.env, window).rows == shot.rows, "the picture moved when leaving full screen")
        run.type(b"k")
        check_ended(run, 255)


@case
def window_never_smaller_than_the_picture(binary):
    with Xvfb() as x, Korvel(binary, fixed_clock(binary, x.env)) as run:
        window = shown_window(x, run)
        check(window_size(x.env, window) == (640, 480), "window is %dx%d" % window_size(x.env, window))
        subprocess.run(["xdotool", "windowsize", window, "400", "300"], env=x.env, check=True, timeout=20)
        check(wait_until(lambda: window_size(x.env, window) == (640, 480), 10),
              "window left at %dx%d" % window_size(x.env, window))
        time.sleep(0.5)
        check(window_size(x.env, window) == (640, 480), "window at %dx%d" % window_size(x.env, window))
        lines = frozen_by_report(x, run)
        check_shows_a_frame(binary, x, window, lines, 1, run.elapsed())
        run.type(b"k")
        check_ended(run, 255)
