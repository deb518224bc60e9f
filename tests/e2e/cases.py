#!/usr/bin/env python3
"""End-to-end cases of the korvel binary. Each case starts its own virtual X
server where it needs one, and runs the program on a pseudo-terminal where
it needs a console.

    cases.py KORVEL KORVEL_RECORD CASE   run one case (exit 0 when it passes);
                                         the recorder tells the show's timing
    cases.py --list                  print the cases' names
"""

import os
import re
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from korvel_e2e import (BLACK, PALETTE, REPORT_GREY, Korvel, Screenshot, Timing, Xvfb,  # noqa: E402
                        close_window, find_window, no_display_env, pointer_shown, press_keys, report_pattern,
                        wait_until, window_size)

import e2e_checks  # noqa: E402
from e2e_checks import (CASES, ENDS_SOON, PROMPT, Failure, case, check, check_ended,  # noqa: E402,F401
                        check_terminal_restored, shown_window)

TIMING = None  # the show's virtual timing, from the recorder

# --- no display ---------------------------------------------------------------

def run_without_display(binary, env, shell_redirect=""):
    """Runs the binary with standard input from /dev/null and the given
    redirection of standard output; returns (status, stdout, stderr)."""
    command = ['sh', '-c', 'exec "$0" </dev/null ' + shell_redirect, str(binary)]
    done = subprocess.run(command, env=env, capture_output=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


@case
def no_display_report(binary):
    status, out, err = run_without_display(binary, no_display_env())
    check(status == 255, "exit status %r, expected 255" % status)
    check(re.fullmatch(report_pattern(b"Illegal function call"), out), "report %r" % out)
    check(err == b"", "unexpected standard error %r" % err)
    # Every run of one build names the same place.
    again = run_without_display(binary, no_display_env())
    check(again[1] == out, "report differs between runs: %r and %r" % (out, again[1]))
    # A display that names no running server is no display either.
    env = no_display_env()
    env["DISPLAY"] = ":%d" % (os.getpid() % 20000 + 40000)
    status, out_dead, err = run_without_display(binary, env)
    check(status == 255 and out_dead == out, "dead display: status %r, report %r" % (status, out_dead))
    check(err == b"", "dead display: unexpected standard error %r" % err)


@case
def no_display_output_closed_or_full(binary):
    for redirect in (">&-", ">/dev/full"):
        status, out, err = run_without_display(binary, no_display_env(), redirect)
        check(status == 255, "%s: exit status %r, expected 255" % (redirect, status))
        check(err == b"", "%s: unexpected standard error %r" % (redirect, err))
    # A pipe nobody reads any more: no death by SIGPIPE either.
    read_end, write_end = os.pipe()
    os.close(read_end)
    done = subprocess.run([str(binary)], stdin=subprocess.DEVNULL, stdout=write_end, stderr=subprocess.PIPE,
                          env=no_display_env(), timeout=60)
    os.close(write_end)
    check(done.returncode == 255, "closed pipe: exit status %r, expected 255" % done.returncode)
    check(done.stderr == b"", "closed pipe: unexpected standard error %r" % done.stderr)


@case
def no_display_on_terminal_waits_for_one_key(binary):
    with Korvel(binary, no_display_env(), typed_before=b"x") as run:
        check(run.wait_for_output(PROMPT), "no prompt; output %r" % run.output())
        expected = (b"x" + re.escape(e2e_checks.TERMINAL_QUERIES + e2e_checks.NO_GRAPHICS_LINE) +
                    report_pattern(b"Illegal function call") +
                    b"\r\n" + re.escape(PROMPT))
        check(re.fullmatch(expected, run.output()), "report and prompt %r" % run.output())
        # The key typed before the prompt does not answer it.
        time.sleep(1.0)
        check(run.alive(), "a key typed before the prompt answered it")
        run.type(b"y")
        check_ended(run, 255)
        check(wait_until(lambda: run.output().endswith(PROMPT + b"\r\n"), 10), "after the key: %r" % run.output())
        check_terminal_restored(run)


# --- the window ---------------------------------------------------------------

@case
def window_shows_the_picture(binary):
    with Xvfb() as x, Korvel(binary, x.env) as run:
        window = shown_window(x, run)
        first = Screenshot(x.env, window)
        width, height = window_size(x.env, window)
        check(width % 640 == 0 and height % 480 == 0 and width // 640 == height // 480,
              "window is %dx%d" % (width, height))
        start_colours = first.colours()
        check(set(start_colours) <= set(PALETTE), "colours off the palette at start: %s"
              % sorted(set(start_colours) - set(PALETTE))[:5])
        # The picture starts black; the first rings are small.
        check(start_colours[BLACK] >= 0.97 * width * height, "not black at start: %s" % start_colours.most_common(4))
        run.sleep_until(3.0)
        one = Screenshot(x.env, window).colours()
        run.sleep_until(4.0)
        two = Screenshot(x.env, window).colours()
        for shot in (one, two):
            check(set(shot) <= set(PALETTE), "colours off the palette: %s" % sorted(set(shot) - set(PALETTE))[:5])
            check(len(shot) > 1, "nothing drawn")
        check(one != two, "two screenshots a second apart are the same")
        # The pointer hides over the window (at the screen's centre), and
        # shows again beside it.
        check(not pointer_shown(x.display, 640, 512), "pointer shown over the window")
        check(pointer_shown(x.display, 10, 10), "pointer hidden beside the window too")
        check(run.alive(), "ended by itself")


def blocks_off_scale(shot, place, scale):
    """The first picture pixel of the letterboxed picture whose scale x scale
    screen pixels differ (nearest-neighbour scaling makes them one colour),
    or None."""
    left, top, right, bottom = place
    for y in range(top, bottom, scale):
        rows = shot.rows[y:y + scale]
        for x_at in range(left, right, scale):
            if len({pixel for row in rows for pixel in row[x_at:x_at + scale]}) != 1:
                return x_at, y
    return None


def resize_and_shoot(x, window, width, height, place, scale):
    """Resizes the window (at the screen's corner, so all of it is seen) and
    waits for the picture drawn inside `place` at `scale`, black all around."""
    subprocess.run(["xdotool", "windowmove", window, "0", "0"], env=x.env, check=True, timeout=20)
    subprocess.run(["xdotool", "windowsize", window, str(width), str(height)], env=x.env, check=True, timeout=20)
    check(wait_until(lambda: window_size(x.env, window) == (width, height), 10), "window not resized")
    left, top, right, bottom = place
    borders = {"left": (0, 0, left, height), "right": (right, 0, width, height),
               "top": (0, 0, width, top), "bottom": (0, bottom, width, height)}
    last = {}

    def letterboxed():
        # Until the program has drawn the new size, the window may still
        # show what it showed before.
        shot = Screenshot(x.env, window)
        last["shot"] = shot
        return ((shot.width, shot.height) == (width, height) and len(shot.colours(*place)) > 1 and
                all(set(shot.colours(*area)) <= {BLACK} for area in borders.values()) and
                blocks_off_scale(shot, place, scale) is None)
    drawn = wait_until(letterboxed, 15, interval=0.3)
    shot = last["shot"]
    check((shot.width, shot.height) == (width, height), "screenshot is %dx%d" % (shot.width, shot.height))
    for name, area in borders.items():
        colours = shot.colours(*area)
        check(set(colours) <= {BLACK}, "%s border not black: %s" % (name, colours.most_common(3)))
    off = blocks_off_scale(shot, place, scale)
    check(off is None, "the screen pixels of the picture pixel at %r differ" % (off,))
    check(drawn, "nothing drawn after resizing to %dx%d" % (width, height))
    check(set(shot.colours()) <= set(PALETTE), "colours off the palette")


@case
def window_resized_shows_a_whole_scale_letterboxed(binary):
    with Xvfb() as x, Korvel(binary, x.env) as run:
        window = shown_window(x, run)
        # Scale 2 fits 1280 x 1000: the picture is 1280 x 960 at (0, 20).
        resize_and_shoot(x, window, 1280, 1000, (0, 20, 1280, 980), 2)
        # 1000 x 700 holds only scale 1: 640 x 480 at (180, 110).
        resize_and_shoot(x, window, 1000, 700, (180, 110, 820, 590), 1)
        check(run.alive(), "ended by itself")


@case
def window_key_in_bouncer_phase_ends_the_run(binary):
    with Xvfb() as x, Korvel(binary, x.env) as run:
        window = shown_window(x, run)
        run.sleep_until(TIMING.first_poll + 1.0)
        check(run.alive(), "ended before any key")
        press_keys(x.env, window, "shift")  # Shift alone is no key
        press_keys(x.env, window, "alt+Return")  # the window's own key for full screen
        time.sleep(1.0)
        check(run.alive(), "Shift alone or Alt+Enter ended the run")
        press_keys(x.env, window, "a")
        check_ended(run, 0, within=5)
        check(run.output() == b"", "unexpected output %r" % run.output())
        check_terminal_restored(run)


@case
def window_ctrl_c_in_bloom_phase_ends_at_bouncer(binary):
    with Xvfb() as x, Korvel(binary, x.env) as run:
        window = shown_window(x, run)
        press_keys(x.env, window, "ctrl+c")
        # Virtual time never runs ahead of real time, so the bloom phase
        # is still on until at least its virtual length has passed.
        run.sleep_until(TIMING.bloom - 1.0)
        check(run.alive(), "Ctrl+C ended the run during the bloom phase")
        check_ended(run, 0, within=TIMING.bloom + ENDS_SOON)
        check(run.output() == b"", "unexpected output %r" % run.output())
        check_terminal_restored(run)


@case
def window_close_ends_the_run(binary):
    with Xvfb() as x, Korvel(binary, x.env) as run:
        window = shown_window(x, run)
        run.sleep_until(1.0)
        close_window(x.display, window)
        check_ended(run, 0, within=5)
        check(run.output() == b"", "unexpected output %r" % run.output())
        check_terminal_restored(run)


# --- the terminal -------------------------------------------------------------

@case
def terminal_ctrl_c_is_a_key_and_the_rest_stays(binary):
    with Xvfb() as x, Korvel(binary, x.env) as run:
        shown_window(x, run)
        run.type(b"\x03q")
        run.sleep_until(TIMING.bloom - 1.0)
        check(run.alive(), "Ctrl-C ended the run during the bloom phase")
        check_ended(run, 0, within=TIMING.bloom + ENDS_SOON)
        check(run.output() == b"", "unexpected output %r" % run.output())
        check_terminal_restored(run)
        waiting = run.pending_input()
        check(waiting == b"q", "the key nobody took is gone: %r" % waiting)


@case
def terminal_escape_sequence_is_one_key(binary):
    # Cursor up, then a letter: the sequence ends the run as one key and the
    # letter stays in the terminal.
    with Xvfb() as x, Korvel(binary, x.env) as run:
        shown_window(x, run)
        run.type(b"\x1b[Az")
        check_ended(run, 0, within=TIMING.bloom + ENDS_SOON)
        check_terminal_restored(run)
        waiting = run.pending_input()
        check(waiting == b"z", "left in the terminal: %r" % waiting)


def ended_by_signal(binary, number):
    with Xvfb() as x, Korvel(binary, x.env) as run:
        shown_window(x, run)
        run.sleep_until(2.0)
        run.signal(number)
        check_ended(run, -number, within=5)
        check_terminal_restored(run)


@case
def sigterm_ends_by_that_signal(binary):
    ended_by_signal(binary, signal.SIGTERM)


@case
def sighup_ends_by_that_signal(binary):
    ended_by_signal(binary, signal.SIGHUP)


@case
def sigint_from_outside_does_nothing(binary):
    with Xvfb() as x, Korvel(binary, x.env) as run:
        window = shown_window(x, run)
        run.sleep_until(1.0)
        run.signal(signal.SIGINT)
        run.signal(signal.SIGQUIT)
        time.sleep(1.0)
        check(run.alive(), "SIGINT or SIGQUIT ended the run")
        run.signal(signal.SIGTERM)
        check_ended(run, -signal.SIGTERM, within=5)
        check_terminal_restored(run)


@case
def stopped_from_outside_gives_the_terminal_back(binary):
    with Xvfb() as x, Korvel(binary, x.env, own_session=False) as run:
        shown_window(x, run)
        run.sleep_until(1.0)
        quiet = run.stty()
        check(quiet != run.stty_before, "terminal not quiet while the show runs")
        run.signal(signal.SIGTSTP)
        check(wait_until(lambda: run.state() == "T", 10), "not stopped by SIGTSTP (state %r)" % run.state())
        check_terminal_restored(run)
        run.signal(signal.SIGCONT)
        check(wait_until(lambda: run.state() != "T" and run.stty() == quiet, 10), "not quiet again after SIGCONT")
        run.type(b"a")
        check_ended(run, 0, within=TIMING.bloom + ENDS_SOON)
        check_terminal_restored(run)


@case
def display_lost_on_terminal(binary):
    with Xvfb() as x, Korvel(binary, x.env) as run:
        shown_window(x, run)
        run.sleep_until(2.0)
        x.kill()
        check(run.wait_for_output(PROMPT, timeout=ENDS_SOON), "no report; output %r" % run.output())
        check(re.fullmatch(report_pattern(b"Illegal function call") + b"\r\n" + re.escape(PROMPT), run.output()),
              "report %r" % run.output())
        run.type(b" ")
        check_ended(run, 255)
        check_terminal_restored(run)


@case
def display_lost_with_output_redirected(binary):
    with Xvfb() as x:
        read_end, write_end = os.pipe()
        with Korvel(binary, x.env, terminal=False, stdin=read_end, stdout=subprocess.PIPE) as run:
            shown_window(x, run)
            run.sleep_until(2.0)
            x.kill()
            check_ended(run, 255)
            out = run.proc.stdout.read()
            check(re.fullmatch(report_pattern(b"Illegal function call"), out), "report %r" % out)
            check(run.proc.stderr.read() == b"", "unexpected standard error")
        os.close(read_end)
        os.close(write_end)


@case
def divide_fault_signal_reports_error_11(binary):
    with Xvfb() as x, Korvel(binary, x.env) as run:
        window = shown_window(x, run)
        run.sleep_until(2.0)
        run.signal(signal.SIGFPE)
        check(run.wait_for_output(PROMPT, timeout=ENDS_SOON), "no report; output %r" % run.output())
        check(re.fullmatch(report_pattern(b"Division by zero") + b"\r\n" + re.escape(PROMPT), run.output()),
              "report %r" % run.output())
        # The report is drawn over the picture too, in rows 2 and 4.
        time.sleep(0.5)
        shot = Screenshot(x.env, window)
        scale = shot.width // 640
        report_line = run.output().split(b"\r\n")[1]
        report_row = shot.colours(0, 16 * scale, len(report_line) * 8 * scale, 32 * scale)
        prompt_row = shot.colours(0, 48 * scale, len(PROMPT) * 8 * scale, 64 * scale)
        for name, row in (("report", report_row), ("prompt", prompt_row)):
            if not (set(row) <= {BLACK, REPORT_GREY} and row[REPORT_GREY] > 100) and os.environ.get("KORVEL_E2E_KEEP"):
                shot.save_png(os.environ["KORVEL_E2E_KEEP"])  # a picture to look at when this fails
            check(set(row) <= {BLACK, REPORT_GREY} and row[REPORT_GREY] > 100,
                  "%s line not drawn over the picture: %s" % (name, row.most_common(4)))
        run.type(b"k")
        check_ended(run, 255)
        check_terminal_restored(run)


@case
def report_with_output_closed_stays_out_of_the_display(binary):
    # With standard output closed, the display connection must not take its
    # number: the report would go into it and wreck the connection.
    with Xvfb() as x:
        read_end, write_end = os.pipe()
        proc = subprocess.Popen(["sh", "-c", 'exec "$0" >&-', str(binary)], stdin=read_end,
                                stderr=subprocess.PIPE, env=x.env, start_new_session=True)
        try:
            check(wait_until(lambda: find_window(x.env), ENDS_SOON), "no window")
            fds = {name: os.readlink("/proc/%d/fd/%s" % (proc.pid, name)) for name in ("0", "1", "2")}
            check(fds["1"] == os.devnull, "standard output is %r" % fds["1"])
            proc.send_signal(signal.SIGFPE)
            try:
                code = proc.wait(ENDS_SOON)
            except subprocess.TimeoutExpired:
                code = None
            check(code == 255, "ended with %r after the divide fault" % code)
            check(proc.stderr.read() == b"", "unexpected standard error")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            os.close(read_end)
            os.close(write_end)


@case
def input_from_dev_null_ends_at_first_poll(binary):
    with Xvfb() as x:
        with open(os.devnull, "rb") as null:
            run = Korvel(binary, x.env, terminal=False, stdin=null, stdout=subprocess.PIPE)
            with run:
                shown_window(x, run)
                check_ended(run, 0, within=TIMING.first_poll + ENDS_SOON)
                check(run.elapsed() >= TIMING.first_poll - 0.5,
                      "ended after %.2f s, before the first bouncer poll" % run.elapsed())
                check(run.proc.stdout.read() == b"", "unexpected output")
                check(run.proc.stderr.read() == b"", "unexpected standard error")


def load_feature_cases():
    """Imports the cases_<feature>.py modules beside this file; each registers
    its cases with @case."""
    import importlib
    here = os.path.dirname(os.path.abspath(__file__))
    for name in sorted(os.listdir(here)):
        if name.startswith("cases_") and name.endswith(".py"):
            importlib.import_module(name[:-3])


def main():
    load_feature_cases()
    if len(sys.argv) == 2 and sys.argv[1] == "--list":
        print("\n".join(CASES))
        return 0
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    global TIMING
    TIMING = e2e_checks.TIMING = Timing(os.path.abspath(sys.argv[2]))
    name = sys.argv[3]
    try:
        CASES[name](os.path.abspath(sys.argv[1]))
    except Failure as failure:
        print("FAIL %s: %s" % (name, failure))
        return 1
    print("ok %s (bloom phase %.2f s, first key poll at %.2f s)" % (name, TIMING.bloom, TIMING.first_poll))
    return 0


if __name__ == "__main__":
    sys.exit(main())
