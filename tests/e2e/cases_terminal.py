"""The show in a graphics terminal: a played terminal (terminal_player.py)
answers as xterm -ti vt340, as kitty, as a terminal without graphics and as
one too small, and checks what the program draws against the recorder's
picture; then real xterm under Xvfb, and tmux."""

import collections
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

import e2e_checks
from e2e_checks import ENDS_SOON, PROMPT, case, check, check_ended
from korvel_e2e import (first_window, no_display_env, PALETTE, process_state, report_pattern, Screenshot, wait_until,
                        Xvfb)
from terminal_player import KITTY, KITTY_EDIT_LIMIT, NO_GRAPHICS, TOO_SMALL, XTERM_NO_WINDOW_OPS, XTERM_VT340, \
    PlayedTerminal, expected_placement

CLOCK = "12:00:00.00"


def shim_env(binary):
    """No display server, and the time of day stopped at CLOCK. A sanitizer
    build's runtime has to come before the shim."""
    env = no_display_env()
    shim = os.path.join(os.path.dirname(os.path.dirname(binary)), "tests", "libkorvel_fixed_realtime.so")
    check(os.path.exists(shim), "no clock shim at %s" % shim)
    libraries = subprocess.run(["ldd", binary], capture_output=True, text=True).stdout
    runtime = re.search(r"(\S*libasan\.so\S*) => (\S+)", libraries)
    env["LD_PRELOAD"] = (runtime.group(2) + " " if runtime else "") + shim
    env["KORVEL_FIXED_TIME"] = CLOCK
    return env


def recorded_picture():
    """The recorder's last picture of a run whose key waits when the first
    bouncer phase first polls."""
    recorder = os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        raw = os.path.join(folder, "picture.raw")
        subprocess.run([recorder, "--clock", CLOCK, "--key-before-pass", "1", "--raw", raw], check=True,
                       capture_output=True, timeout=120)
        with open(raw, "rb") as picture:
            return picture.read()


def first_difference(shown, expected):
    for at, (a, b) in enumerate(zip(shown, expected)):
        if a != b:
            return "pixel (%d, %d) shows %d, the recorder has %d" % (at % 640, at // 640, a, b)
    return None


def check_given_back(term):
    check(not term.alternate, "the alternate screen was not left")
    check(not term.cursor_hidden, "the cursor stays hidden")
    check(term.stty() == term.stty_before, "terminal settings differ after the run")


def check_clean(term):
    check(not term.faults, "the terminal could not take the output: %s" % "; ".join(term.faults[:5]))
    check(not term.drawn_outside, "drawn outside the picture's place: %r" % term.drawn_outside[:3])


def written_in(path):
    """What a file holds, without the white space around it; None while it
    is not there."""
    try:
        with open(path) as done:
            return done.read().strip()
    except OSError:
        return None


def type_once_frames_come(term, data):
    """Types `data` into the played terminal once frames come, as long as
    the program takes to read it, before the first bouncer poll."""
    check(wait_until(lambda: term.round_trips > 3, ENDS_SOON), "no frames")
    typing = threading.Thread(target=term.type, args=(data,), daemon=True)
    typing.start()
    typing.join(e2e_checks.TIMING.first_poll)
    check(not typing.is_alive(), "what was typed was not read")


def run_to_the_first_poll(binary, persona, typed_during=b"", left=b"q", **options):
    """One run that ends at the first bouncer poll on a key typed while the
    queries are answered (a second key stays for the shell; `typed_during`,
    typed once frames come, must not: `left` is what the shell gets);
    returns the played terminal, after its checks."""
    expected = recorded_picture()
    with PlayedTerminal(binary, persona, env=shim_env(binary), typed_before_answers=b"k",
                        typed_after_answers=b"q", controlling=True, **options) as term:
        if typed_during:
            type_once_frames_come(term, typed_during)
        check_ended(term, 0, within=e2e_checks.TIMING.first_poll + ENDS_SOON)
        check_clean(term)
        check(term.queries[:1] == ["graphics"] and "device attributes" in term.queries,
              "queries %r" % term.queries[:6])
        check(term.snapshots, "no picture was shown")
        difference = first_difference(term.snapshots[-1], expected)
        check(difference is None, "%s: the last picture differs from the recorder's: %s" % (persona.name, difference))
        check(term.round_trips > 10 or options.get("token_delay"), "only %d frames had a round-trip token"
              % term.round_trips)
        check(term.text_rows() == {}, "text on the screen: %r" % term.text_rows())
        check_given_back(term)
        waiting = term.pending_input()
        check(waiting == left, "left in the terminal for the shell: %r (expected %r)" % (waiting[:100], left))
        return term


@case
def terminal_sixel_shows_the_recorders_picture(binary):
    term = run_to_the_first_poll(binary, XTERM_VT340, arguments=("--terminal",))
    check(term.sixel_images > 10 and term.kitty_full == 0, "sixel images %d, kitty images %d"
          % (term.sixel_images, term.kitty_full))
    # Each frame sends only what changed: far less than a whole picture a frame.
    check(len(term.output()) < term.round_trips * 20000, "%d bytes for %d frames" % (len(term.output()),
                                                                                     term.round_trips))


@case
def terminal_behind_gets_merged_frames_and_catches_up(binary):
    # Each frame's token answered only after 250 ms: frames wait and merge
    # rather than queue up, and the last picture is still exact.
    term = run_to_the_first_poll(binary, XTERM_VT340, arguments=("--terminal",), token_delay=0.25)
    # Two frames in flight at most, and the last one sent on the way out.
    check(term.most_unanswered <= 3, "%d frames sent with no answer back" % term.most_unanswered)
    check(term.round_trips < e2e_checks.TIMING.first_poll * 10, "%d frames in %.1f s for a terminal 250 ms behind"
          % (term.round_trips, e2e_checks.TIMING.first_poll))


@case
def terminal_kitty_shows_the_recorders_picture_at_twice_the_size(binary):
    check(expected_placement(KITTY)[0] == 2, "the kitty terminal's size should give scale 2")
    term = run_to_the_first_poll(binary, KITTY)
    check(term.kitty_full >= 1 and term.kitty_edits > 10 and term.sixel_images == 0,
          "kitty images %d, edits %d, sixel images %d" % (term.kitty_full, term.kitty_edits, term.sixel_images))
    check(term.longest_edit <= KITTY_EDIT_LIMIT, "an edit of %d base64 characters" % term.longest_edit)


@case
def terminal_without_graphics_or_room_is_no_display(binary):
    # One line on standard error says what is missing, then the report.
    small_kitty = KITTY.with_size(50, 15, name="kitty, 50 x 15")
    rows = [(NO_GRAPHICS, "this terminal shows neither sixel nor kitty graphics"),
            (TOO_SMALL, "the terminal is 640 \u00d7 384 pixels; the picture needs 640 \u00d7 496"),
            (small_kitty, "the terminal is 500 \u00d7 300 pixels; the picture needs 640 \u00d7 500")]
    for persona, missing in rows:
        with PlayedTerminal(binary, persona, typed_before_answers=b"x") as term:
            check(wait_until(lambda: PROMPT in term.output(), ENDS_SOON), "%s: no prompt; output %r"
                  % (persona.name, term.output()[-200:]))
            shown = term.output().replace(b"\r\r\n", b"\r\n")
            line = ("korvel: " + missing + "\r\n").encode()
            check(re.search(re.escape(line) + report_pattern(b"Illegal function call") + b"\r\n" + re.escape(PROMPT) +
                            b"$", shown), "%s: report %r" % (persona.name, shown[-200:]))
            check(b"\x1b[?1049h" not in shown and b"\x1bP" not in shown.replace(b"\x1b[?", b""),
                  "%s: drew before the report" % persona.name)
            # The key typed during the queries does not answer the prompt.
            time.sleep(0.5)
            check(term.proc.poll() is None, "%s: a key typed before the prompt answered it" % persona.name)
            term.type(b"y")
            check_ended(term, 255)
            check(term.stty() == term.stty_before, "%s: terminal settings differ after the run" % persona.name)
            check(term.pending_input() == b"", "%s: left in the terminal" % persona.name)


@case
def terminal_stop_continue_resize_and_terminate(binary):
    # A terminal that tells its pixels only through the system's window size.
    with PlayedTerminal(binary, XTERM_NO_WINDOW_OPS, env=shim_env(binary), arguments=("--terminal",),
                        own_session=False) as term:
        check(wait_until(lambda: term.round_trips > 5, ENDS_SOON), "no frames")
        quiet = term.stty()
        os.killpg(term.proc.pid, signal.SIGTSTP)
        check(wait_until(lambda: not term.alternate and not term.cursor_hidden, 5),
              "a stop left the screen taken")
        check(wait_until(lambda: term.stty() == term.stty_before, 5), "stopped with the terminal quiet")
        check(wait_until(lambda: process_state(term.proc.pid) == "T", 5), "not stopped by SIGTSTP")
        wholes = term.whole_images
        os.killpg(term.proc.pid, signal.SIGCONT)
        check(wait_until(lambda: term.alternate and term.cursor_hidden and term.stty() == quiet, 5),
              "not back on the alternate screen after SIGCONT")
        check(wait_until(lambda: term.whole_images > wholes, 5), "the whole picture was not sent again")
        entered = [event for event in term.events if event[0] == "enter"]
        check(len(entered) == 2, "entered %d times" % len(entered))
        wholes = term.whole_images
        # A larger terminal: the picture moves to its new centre, whole.
        term.resize(120, 40)
        term.proc.send_signal(signal.SIGWINCH)
        check(wait_until(lambda: term.whole_images > wholes, 5), "the whole picture was not sent after the resize")
        before = term.round_trips
        check(wait_until(lambda: term.round_trips > before + 3, 5), "no frames after the resize")
        check_clean(term)
        term.proc.send_signal(signal.SIGTERM)
        check_ended(term, -signal.SIGTERM, within=5)
        check_given_back(term)
        check(term.pending_input() == b"", "answers left in the terminal")


@case
def terminal_report_over_the_picture(binary):
    with PlayedTerminal(binary, XTERM_VT340, arguments=("--terminal",), own_session=False) as term:
        check(wait_until(lambda: term.round_trips > 5, ENDS_SOON), "no frames")
        term.proc.send_signal(signal.SIGFPE)
        check(wait_until(lambda: "Hit any key to return to system" in term.text_rows().values(), ENDS_SOON),
              "no prompt over the picture: %r" % term.text_rows())
        rows = term.text_rows()
        _, column, row = expected_placement(XTERM_VT340)
        check(re.fullmatch(r"Division by zero in module KORVEL   at address [0-9A-F]{4}:[0-9A-F]{4}",
                           rows.get(row + 1, "")), "report line %r" % rows)
        check(rows.get(row + 3) == "Hit any key to return to system" and len(rows) == 2, "text rows %r" % rows)
        check(term.alternate, "the picture went before the key")
        # Stopped and continued, the picture comes back with the report over it.
        os.killpg(term.proc.pid, signal.SIGTSTP)
        check(wait_until(lambda: process_state(term.proc.pid) == "T" and not term.alternate, 5),
              "not stopped, or the screen still taken")
        os.killpg(term.proc.pid, signal.SIGCONT)
        check(wait_until(lambda: term.alternate and term.text_rows() == rows, 5),
              "after SIGCONT the report shows %r" % term.text_rows())
        check(term.proc.poll() is None, "the continue answered the prompt")
        term.type(b"z")
        check_ended(term, 255)
        check_given_back(term)
        # Once the terminal is given back, the report stays in it.
        after = term.output().rsplit(b"\x1b[?1049l", 1)[-1].replace(b"\r\r\n", b"\r\n")
        check(re.search(report_pattern(b"Division by zero"), after), "report after the picture: %r" % after)


@case
def terminal_gone_ends_the_run(binary):
    term = PlayedTerminal(binary, XTERM_VT340, arguments=("--terminal",))
    try:
        check(wait_until(lambda: term.round_trips > 5, ENDS_SOON), "no frames")
        os.close(term.master)
        os.close(term.slave)
        code = term.wait(ENDS_SOON)
        check(code == 255, "exit status %r after the terminal went" % code)
    finally:
        if term.proc.poll() is None:
            term.proc.kill()
            term.proc.wait()


# --- real xterm ----------------------------------------------------------------

XTERM = ["xterm", "-ti", "vt340", "-fn", "8x16", "-geometry", "90x34", "-xrm", "XTerm*disallowedWindowOps:",
         "-xrm", "XTerm*maxGraphicSize:1600x1200", "-xrm", "XTerm*internalBorder:2"]
XTERM_BORDER = 1 + 2  # the window's border, then xterm's internal border


class XtermRun:
    """xterm under its own X server, running korvel with the display server
    taken out of its environment; the exit status lands in a file."""

    def __init__(self, binary, env_for_korvel, xterm=XTERM, screen="1280x1024"):
        self.folder = tempfile.TemporaryDirectory()
        self.status_file = os.path.join(self.folder.name, "status")
        self.x = Xvfb(screen).__enter__()
        # The clock shim goes to korvel alone, not to xterm.
        script = 'env -u DISPLAY -u XAUTHORITY LD_PRELOAD="$2" KORVEL_FIXED_TIME="$3" "$0"; echo $? >"$1"; sleep 60'
        self.started = time.monotonic()
        self.proc = subprocess.Popen([*xterm, "-e", "sh", "-c", script, binary, self.status_file,
                                      env_for_korvel.get("LD_PRELOAD", ""), env_for_korvel.get("KORVEL_FIXED_TIME", "")],
                                     env=self.x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def window(self):
        window = wait_until(lambda: first_window(self.x.env, "--onlyvisible", "--class", "xterm"), 30)
        check(window, "no xterm window")
        return window

    def status(self):
        try:
            with open(self.status_file) as status:
                return int(status.read().strip())
        except (OSError, ValueError):
            return None

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.x.__exit__(None, None, None)
        self.folder.cleanup()


def palette_distance(colour):
    return min(max(abs(a - b) for a, b in zip(colour, entry)) for entry in PALETTE)


@case
def xterm_shows_the_picture_at_its_place(binary):
    run = XtermRun(binary, no_display_env())
    try:
        window = run.window()
        scale, column, row = expected_placement(XTERM_VT340)
        left, top = XTERM_BORDER + column * 8, XTERM_BORDER + row * 16

        def picture_shown():
            shot = Screenshot(run.x.env, window)
            inside = shot.colours(left, top, left + 640 * scale, top + 480 * scale)
            return shot if len(inside) > 3 and run.status() is None else None
        shot = wait_until(picture_shown, ENDS_SOON, interval=0.5)
        check(shot, "no picture in xterm (exit status %r)" % run.status())
        shot.save_png(os.path.join(os.environ.get("KORVEL_SHOTS", tempfile.gettempdir()), "xterm-show.png"))
        inside = shot.colours(left, top, left + 640 * scale, top + 480 * scale)
        worst = max(inside, key=palette_distance)
        check(palette_distance(worst) <= 1, "colour %r in the picture is no palette colour" % (worst,))
        # The picture's edges: xterm's own background just outside, the
        # picture's black just inside.
        background = shot.colours(5, 5, 6, 6).most_common(1)[0][0]
        for x, y, outside in ((left - 1, top + 100, True), (left, top + 100, False),
                              (left + 640 * scale, top + 100, True), (left + 640 * scale - 1, top + 100, False),
                              (left + 100, top - 1, True), (left + 100, top + 480 * scale, True)):
            colour = shot.colours(x, y, x + 1, y + 1).most_common(1)[0][0]
            check((colour == background) == outside, "pixel (%d, %d) is %r; xterm's background %r"
                  % (x, y, colour, background))
    finally:
        run.close()


@case
def xterm_as_it_comes_at_200_by_70_shows_the_whole_picture(binary):
    # xterm -ti vt340 with its own resources: images of at most 1000 x 1000,
    # and no answer to the question for that size. 200 x 70 cells of 8 x 16
    # hold scale 2, whose 1280 x 960 xterm would drop whole as one image
    # (white holes over a picture of patches): it goes in pieces no larger,
    # and shows whole, centred.
    xterm = ["xterm", "-ti", "vt340", "-fn", "8x16", "-geometry", "200x70"]
    run = XtermRun(binary, shim_env(binary), xterm=xterm, screen="1920x1200")
    try:
        window = run.window()
        persona = XTERM_NO_WINDOW_OPS.with_size(200, 70)
        scale, column, row = expected_placement(persona)
        check((scale, column, row) == (2, 20, 4), "expected placement %r" % ((scale, column, row),))
        left, top = XTERM_BORDER + column * 8, XTERM_BORDER + row * 16
        right, bottom = left + 640 * scale, top + 480 * scale
        black = (0, 0, 0)

        def picture_shown():
            shot = Screenshot(run.x.env, window)
            inside = shot.colours(left, top, right, bottom)
            drawn = len(inside) > 3 and inside[black] > 0.8 * 640 * 480 * scale * scale
            return shot if drawn and run.status() is None else None
        shot = wait_until(picture_shown, ENDS_SOON + 5, interval=0.5)
        check(shot, "no whole picture in xterm (exit status %r)" % run.status())
        path = os.path.join(os.environ.get("KORVEL_SHOTS", tempfile.gettempdir()), "xterm-200x70.png")
        shot.save_png(path)
        print("screenshot: %s" % path)
        inside = shot.colours(left, top, right, bottom)
        worst = max(inside, key=palette_distance)
        check(palette_distance(worst) <= 1, "colour %r in the picture is no palette colour" % (worst,))
        background = shot.colours(5, 5, 6, 6).most_common(1)[0][0]
        for x, y, outside in ((left - 1, top + 100, True), (left, top + 100, False), (right, top + 100, True),
                              (right - 1, top + 100, False), (left + 100, top - 1, True),
                              (left + 100, bottom, True), (left + 100, bottom - 1, False)):
            colour = shot.colours(x, y, x + 1, y + 1).most_common(1)[0][0]
            check((colour == background) == outside, "pixel (%d, %d) is %r; xterm's background %r"
                  % (x, y, colour, background))
    finally:
        run.close()


@case
def xterm_key_ends_the_show_in_the_bouncer_phase(binary):
    run = XtermRun(binary, shim_env(binary))
    try:
        window = run.window()
        time.sleep(1.0)
        # xterm takes no synthetic events sent to a window: the pointer goes
        # over it, and the key is typed to whatever it is over.
        subprocess.run(["xdotool", "mousemove", "--window", window, "100", "100"], env=run.x.env, check=True)
        subprocess.run(["xdotool", "type", "k"], env=run.x.env, check=True)
        first_poll = e2e_checks.TIMING.first_poll
        check(wait_until(lambda: run.status() is not None, first_poll + ENDS_SOON), "the show did not end")
        ended = time.monotonic() - run.started
        check(run.status() == 0, "exit status %r" % run.status())
        check(ended >= first_poll - 0.5, "ended after %.1f s, before the bouncer phase at %.1f s" % (ended, first_poll))
        time.sleep(0.5)
        shot = Screenshot(run.x.env, window)
        check(len(shot.colours()) <= 3, "the picture stays in xterm after the end: %d colours" % len(shot.colours()))
    finally:
        run.close()


# --- tmux ----------------------------------------------------------------------

@case
def tmux_without_sixel_is_no_display(binary):
    # The pane says why there is no picture before the report, and keeps the
    # title it had (the graphics query, were it sent, would become it).
    with tempfile.TemporaryDirectory() as folder:
        status_file = os.path.join(folder, "status")
        socket = os.path.join(folder, "tmux")
        env = no_display_env()
        env["TERM"] = "xterm-256color"
        tmux = ["tmux", "-S", socket, "-f", "/dev/null"]
        subprocess.run([*tmux, "new-session", "-d", "-x", "90", "-y", "34", "sh", "-c",
                        'sleep 1; "$0"; echo $? >"$1"; sleep 60', binary, status_file], env=env, check=True,
                       timeout=20)
        try:
            subprocess.run([*tmux, "select-pane", "-T", "title before"], env=env, check=True, timeout=20)

            def pane():
                return subprocess.run([*tmux, "capture-pane", "-p"], env=env, capture_output=True,
                                      text=True).stdout
            check(wait_until(lambda: "Hit any key to return to system" in pane(), ENDS_SOON),
                  "no report in tmux: %r" % pane())
            lines = [line for line in pane().splitlines() if line.strip()]
            check(len(lines) == 3 and lines[0] == "korvel: tmux passes no graphics through; run korvel outside tmux"
                  and re.fullmatch(r"Illegal function call in module KORVEL   at address [0-9A-F]{4}:[0-9A-F]{4}",
                                   lines[1]), "the pane shows %r" % lines)
            title = subprocess.run([*tmux, "list-panes", "-F", "#{pane_title}"], env=env, capture_output=True,
                                   text=True).stdout.strip()
            check(title == "title before", "the pane's title became %r" % title)
            subprocess.run([*tmux, "send-keys", "x"], env=env, check=True)
            check(wait_until(lambda: written_in(status_file), ENDS_SOON) == "255", "exit status %r"
                  % written_in(status_file))
        finally:
            subprocess.run([*tmux, "kill-server"], env=env, capture_output=True)


# --- real kitty ----------------------------------------------------------------

def screen_rows(env):
    """The whole screen as rows of (r, g, b)."""
    shot = subprocess.run("xwd -root -silent | convert xwd:- ppm:-", shell=True, env=env, capture_output=True,
                          check=True).stdout
    found = re.match(rb"P6\s+(?:#[^\n]*\n)?(\d+)\s+(\d+)\s+255\s", shot)
    width, height = int(found.group(1)), int(found.group(2))
    pixels = shot[found.end():]
    return [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]

@case
def kitty_takes_the_picture_and_its_edits(binary):
    # Real kitty (0.26) under Xvfb: the whole picture at its size and the
    # edits that follow it show. Its OpenGL output reads back tinted under
    # Xvfb, so colours are not compared here (the played kitty does that):
    # the background is the screen's commonest colour but black, and the
    # picture is what differs from it inside the window.
    with tempfile.TemporaryDirectory() as folder, Xvfb() as x:
        status_file = os.path.join(folder, "status")
        kitty = subprocess.Popen(
            ["kitty", "--config", "NONE", "-o", "background=#808080", "-o", "window_padding_width=0",
             "-o", "remember_window_size=no", "-o", "initial_window_width=1000", "-o", "initial_window_height=800",
             "sh", "-c", 'env -u DISPLAY -u XAUTHORITY "$0"; echo $? >"$1"; sleep 60', binary, status_file],
            env=x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def picture():
                if os.path.exists(status_file):
                    return None
                rows = screen_rows(x.env)
                counts = collections.Counter(colour for row in rows[::4] for colour in row[::4])
                background = next((colour for colour, _ in counts.most_common() if colour != (0, 0, 0)), None)
                if background is None:
                    return None  # kitty is not up yet
                window = [(x0, y0) for y0, row in enumerate(rows) for x0, colour in enumerate(row)
                          if colour == background]
                xs = range(min(p[0] for p in window), max(p[0] for p in window) + 1)
                ys = range(min(p[1] for p in window), max(p[1] for p in window) + 1)
                inside = [(x0, y0) for y0 in ys for x0 in xs if rows[y0][x0] != background]
                if not inside or len({rows[y0][x0] for x0, y0 in inside}) < 4:
                    return None
                left, top = min(p[0] for p in inside), min(p[1] for p in inside)
                return left, top, max(p[0] for p in inside) + 1 - left, max(p[1] for p in inside) + 1 - top
            box = wait_until(picture, ENDS_SOON, interval=0.5)
            check(box, "no picture in kitty (ended: %s)" % os.path.exists(status_file))
            check(box[2:] == (640, 480), "the picture in kitty is %d x %d" % box[2:])
        finally:
            kitty.kill()
            kitty.wait()


# --- GNU screen -------------------------------------------------------------------

@case
def screen_without_graphics_is_no_display(binary):
    # GNU screen (detached, as a session on a server is) passes no graphics:
    # its window says so before the report, and a key ends the run.
    with tempfile.TemporaryDirectory() as folder:
        status_file = os.path.join(folder, "status")
        screen_dir = os.path.join(folder, "screens")
        os.mkdir(screen_dir, 0o700)
        env = no_display_env()
        env.update(SCREENDIR=screen_dir, TERM="xterm-256color")
        screen = ["screen", "-S", "korvel-case"]
        subprocess.run([*screen, "-c", "/dev/null", "-dm", "sh", "-c", 'sleep 1; "$0"; echo $? >"$1"; sleep 60',
                        binary, status_file], env=env, check=True, timeout=20)
        try:
            hardcopy = os.path.join(folder, "window")

            def window():
                subprocess.run([*screen, "-p", "0", "-X", "hardcopy", hardcopy], env=env, timeout=20)
                try:
                    with open(hardcopy, errors="replace") as shown:
                        return shown.read()
                except OSError:
                    return ""
            check(wait_until(lambda: "Hit any key to return to system" in window(), ENDS_SOON, interval=0.3),
                  "no report in screen: %r" % window())
            lines = [line for line in window().splitlines() if line.strip()]
            check(len(lines) == 3 and lines[0] == "korvel: GNU screen passes no graphics through; run korvel outside "
                  "screen" and re.fullmatch(r"Illegal function call in module KORVEL   at address "
                                            r"[0-9A-F]{4}:[0-9A-F]{4}", lines[1]), "the window shows %r" % lines)
            subprocess.run([*screen, "-p", "0", "-X", "stuff", "x"], env=env, check=True, timeout=20)
            check(wait_until(lambda: written_in(status_file), ENDS_SOON) == "255", "exit status %r"
                  % written_in(status_file))
        finally:
            subprocess.run([*screen, "-X", "quit"], env=env, capture_output=True, timeout=20)
