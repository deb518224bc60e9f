"""The show in a graphics terminal: a played terminal (terminal_player.py)
answers as xterm -ti vt340, as kitty, as a terminal without graphics and as
one too small, and checks what the program draws against the recorder's
picture; then real xterm under Xvfb, and tmux."""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

import e2e_checks
from e2e_checks import ENDS_SOON, PROMPT, case, check, check_ended
from korvel_e2e import no_display_env, report_pattern, wait_until
from terminal_player import KITTY, KITTY_EDIT_LIMIT, NO_GRAPHICS, TOO_SMALL, XTERM_VT340, PlayedTerminal, \
    expected_placement

CLOCK = "12:00:00.00"


def shim_env(binary):
    """No display server, and the time of day stopped at CLOCK."""
    env = no_display_env()
    shim = os.path.join(os.path.dirname(os.path.dirname(binary)), "tests", "libkorvel_fixed_realtime.so")
    check(os.path.exists(shim), "no clock shim at %s" % shim)
    env["LD_PRELOAD"] = shim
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


def process_state(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def check_given_back(term):
    check(not term.alternate, "the alternate screen was not left")
    check(not term.cursor_hidden, "the cursor stays hidden")
    check(term.stty() == term.stty_before, "terminal settings differ after the run")


def check_clean(term):
    check(not term.faults, "the terminal could not take the output: %s" % "; ".join(term.faults[:5]))
    check(not term.drawn_outside, "drawn outside the picture's place: %r" % term.drawn_outside[:3])


def run_to_the_first_poll(binary, persona, **options):
    """One run that ends at the first bouncer poll on a key typed while the
    queries are answered (a second key stays for the shell); returns the
    played terminal, after its checks."""
    expected = recorded_picture()
    with PlayedTerminal(binary, persona, env=shim_env(binary), typed_before_answers=b"k",
                        typed_after_answers=b"q", **options) as term:
        check_ended(term, 0, within=e2e_checks.TIMING.first_poll + ENDS_SOON)
        check_clean(term)
        check(term.queries[:1] == ["graphics"] and "device attributes" in term.queries,
              "queries %r" % term.queries[:6])
        check(term.snapshots, "no picture was shown")
        difference = first_difference(term.snapshots[-1], expected)
        check(difference is None, "%s: the last picture differs from the recorder's: %s" % (persona.name, difference))
        check(term.round_trips > 10, "only %d frames had a round-trip token" % term.round_trips)
        check(term.text_rows() == {}, "text on the screen: %r" % term.text_rows())
        check_given_back(term)
        waiting = term.pending_input()
        check(waiting == b"q", "left in the terminal for the shell: %r (expected the second key alone)" % waiting)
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
def terminal_kitty_shows_the_recorders_picture_at_twice_the_size(binary):
    check(expected_placement(KITTY)[0] == 2, "the kitty terminal's size should give scale 2")
    term = run_to_the_first_poll(binary, KITTY)
    check(term.kitty_full >= 1 and term.kitty_edits > 10 and term.sixel_images == 0,
          "kitty images %d, edits %d, sixel images %d" % (term.kitty_full, term.kitty_edits, term.sixel_images))
    check(term.longest_edit <= KITTY_EDIT_LIMIT, "an edit of %d base64 characters" % term.longest_edit)


@case
def terminal_without_graphics_or_room_is_no_display(binary):
    for persona in (NO_GRAPHICS, TOO_SMALL):
        with PlayedTerminal(binary, persona, typed_before_answers=b"x") as term:
            check(wait_until(lambda: PROMPT in term.output(), ENDS_SOON), "%s: no prompt; output %r"
                  % (persona.name, term.output()[-200:]))
            shown = term.output().replace(b"\r\r\n", b"\r\n")
            check(re.search(report_pattern(b"Illegal function call") + b"\r\n" + re.escape(PROMPT) + b"$", shown),
                  "%s: report %r" % (persona.name, shown[-120:]))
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
    with PlayedTerminal(binary, XTERM_VT340, env=shim_env(binary), arguments=("--terminal",),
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
    with PlayedTerminal(binary, XTERM_VT340, arguments=("--terminal",)) as term:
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
