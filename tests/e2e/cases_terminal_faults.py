"""The terminal display against a terminal that misbehaves or a world that
interrupts it: a terminal that stops reading (writes block), one made
non-blocking by another program, one that claims an absurd size, a run sent
on in the background with `bg`, and every signal whose default action ends
the process, in the terminal and in the window."""

import fcntl
import os
import re
import resource
import signal
import subprocess
import time

from e2e_checks import ENDS_SOON, case, check, check_ended
from korvel_e2e import no_display_env, process_state, wait_until, Xvfb
from terminal_player import KITTY, MOST_TERMINAL_SCALE, XTERM_VT340, PlayedTerminal, system_call_of

# How long a signal may take to end a run whose output is stuck: a frame
# and the closing writes' bound, with room for a busy machine.
ENDS_AT_ONCE = 1.5
# The system calls of a program waiting to write, on x86-64 Linux: write
# itself, or poll for room.
WAITING_TO_WRITE = (1, 7)


def check_given_back(term, screen=True):
    if screen:
        check(wait_until(lambda: not term.alternate and not term.cursor_hidden, 2),
              "the screen not given back (alternate %s, cursor hidden %s)" % (term.alternate, term.cursor_hidden))
    check(term.stty() == term.stty_before, "terminal settings differ after the run")


def ended_by(term, number, within):
    """Waits `within` seconds for the end; checks it came by `number`."""
    started = time.monotonic()
    code = term.wait(within)
    took = time.monotonic() - started
    check(code is not None, "still running %.1f s after signal %d" % (took, number))
    check(code == -number, "exit status %r, expected death by signal %d" % (code, number))


def started_picture(term, label=""):
    check(wait_until(lambda: term.round_trips > 5, ENDS_SOON), "%sno frames (queries %r, state %r, system call %r, "
          "output %r)" % (label and label + ": ", term.queries[:6], process_state(term.proc.pid), term.system_call(),
                          term.output()[:100]))


# --- output that does not drain ---------------------------------------------------

@case
def terminal_signal_ends_a_run_whose_output_is_stuck(binary):
    # A terminal full before the run starts holds its first write (the
    # queries); one that stops reading while the whole picture goes out
    # (after a change of size) holds a write in the middle; one set
    # non-blocking from outside answers it with EAGAIN. Whichever, no core
    # spins, and SIGTERM ends the run at once, by that signal, with the
    # settings put back.
    with PlayedTerminal(binary, XTERM_VT340, arguments=("--terminal",), full_at_start=True) as term:
        check(wait_until(lambda: term.system_call() in WAITING_TO_WRITE, 5),
              "full at start: never waited to write (system call %r)" % term.system_call())
        time.sleep(0.3)
        term.proc.send_signal(signal.SIGTERM)
        ended_by(term, signal.SIGTERM, ENDS_AT_ONCE)
        check_given_back(term, screen=False)
    # Cells of 20 x 40: the picture at scale 4, whose whole is far more than
    # a pseudo-terminal holds.
    big = XTERM_VT340.with_size(200, 70, name="200 x 70 cells of 20 x 40", cell=(20, 40),
                                graphics_limit=(4000, 4000))
    for non_blocking in (False, True):
        label = "non-blocking" if non_blocking else "blocking"
        with PlayedTerminal(binary, big, arguments=("--terminal",)) as term:
            started_picture(term, label)
            time.sleep(2.0)  # something drawn, so that a whole picture is large
            if non_blocking:
                flags = fcntl.fcntl(term.slave, fcntl.F_GETFL)
                fcntl.fcntl(term.slave, fcntl.F_SETFL, flags | os.O_NONBLOCK)
            term.stop_reading()
            term.resize(199, 70)
            term.proc.send_signal(signal.SIGWINCH)
            if not non_blocking:
                check(wait_until(lambda: term.system_call() in WAITING_TO_WRITE, 5),
                      "%s: never waited to write (system call %r)" % (label, term.system_call()))
            time.sleep(0.5)
            before = term.cpu_seconds()
            time.sleep(1.0)
            spent = term.cpu_seconds() - before
            check(spent < 0.2, "%s: %.2f s of processor time in 1 s while the terminal takes nothing" % (label, spent))
            term.proc.send_signal(signal.SIGTERM)
            ended_by(term, signal.SIGTERM, ENDS_AT_ONCE)
            check_given_back(term, screen=False)
            term.resume_reading()


@case
def no_display_report_into_a_full_pipe_ends_by_sigterm(binary):
    # Standard output a pipe that nobody reads and that is full: the report
    # cannot go, and SIGTERM still ends the run, by that signal.
    read_end, write_end = os.pipe()
    try:
        fcntl.fcntl(write_end, fcntl.F_SETFL, os.O_NONBLOCK)
        try:
            while True:
                os.write(write_end, b"x" * 4096)
        except BlockingIOError:
            pass
        fcntl.fcntl(write_end, fcntl.F_SETFL, 0)
        proc = subprocess.Popen([str(binary)], stdin=subprocess.DEVNULL, stdout=write_end, stderr=subprocess.DEVNULL,
                                env=no_display_env())
        try:
            check(wait_until(lambda: system_call_of(proc.pid) in WAITING_TO_WRITE, 10),
                  "never waited to write the report")
            proc.send_signal(signal.SIGTERM)
            try:
                code = proc.wait(ENDS_AT_ONCE)
            except subprocess.TimeoutExpired:
                code = None
            check(code == -signal.SIGTERM, "exit status %r after SIGTERM, expected death by it" % code)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    finally:
        os.close(read_end)
        os.close(write_end)


# --- an absurd size -------------------------------------------------------------

@case
def terminal_absurd_size_is_shown_at_most_at_scale_four(binary):
    # Cells of 300 x 600 pixels would give scale 73: the picture is shown at
    # scale 4 at most, without a core spinning or memory running out (the
    # address space is limited, so that a program asking for gigabytes
    # fails rather than takes the machine's memory), and SIGTERM ends it
    # with everything put back.
    limits = [(resource.RLIMIT_AS, 2 << 30)]
    if "libasan" in subprocess.run(["ldd", binary], capture_output=True, text=True).stdout:
        limits = []  # the sanitizer reserves far more address space than it uses
    huge_sixel = XTERM_VT340.with_size(200, 60, name="sixel, cells 300 x 600", cell=(300, 600),
                                       graphics_limit=(100000, 100000))
    huge_kitty = KITTY.with_size(200, 60, name="kitty, cells 300 x 600", cell=(300, 600))
    for persona in (huge_sixel, huge_kitty):
        with PlayedTerminal(binary, persona, arguments=("--terminal",), limits=limits) as term:
            check(wait_until(lambda: term.largest_image != (0, 0) or term.proc.poll() is not None, ENDS_SOON),
                  "%s: no picture" % persona.name)
            check(term.proc.poll() is None, "%s: ended by itself with %r" % (persona.name, term.proc.poll()))
            width, height = term.largest_image
            check((width, height) == (640 * MOST_TERMINAL_SCALE, 480 * MOST_TERMINAL_SCALE),
                  "%s: an image of %d x %d" % (persona.name, width, height))
            check(wait_until(lambda: term.round_trips > 10, ENDS_SOON), "%s: frames stopped" % persona.name)
            before = term.cpu_seconds()
            time.sleep(1.0)
            spent = term.cpu_seconds() - before
            check(spent < 0.5, "%s: %.2f s of processor time in 1 s" % (persona.name, spent))
            term.proc.send_signal(signal.SIGTERM)
            ended_by(term, signal.SIGTERM, ENDS_SOON)
            check_given_back(term)


# --- sent on in the background ------------------------------------------------------

@case
def terminal_sent_on_in_the_background_writes_and_asks_nothing(binary):
    # bash with job control in a played xterm: korvel --terminal in the
    # foreground, stopped from outside, continued with bg: until fg it
    # writes nothing (no picture, no query whose answer would land in the
    # shell); after fg it shows the whole picture again.
    env = dict(PS1="shell-ready$ ", TERM="dumb", HISTFILE=os.devnull, PATH=os.environ.get("PATH", "/usr/bin:/bin"))
    with PlayedTerminal("bash", XTERM_VT340, env=env, arguments=("--norc", "--noprofile", "-i"),
                        controlling=True) as term:
        check(wait_until(lambda: b"shell-ready$ " in term.output(), 10), "no shell prompt: %r" % term.output())
        term.type(b"TERM=xterm '%s' --terminal\n" % str(binary).encode())
        check(wait_until(lambda: term.round_trips > 5, ENDS_SOON), "no frames: %r" % term.output()[-300:])
        with open("/proc/%d/task/%d/children" % (term.proc.pid, term.proc.pid)) as children:
            pid = int(children.read().split()[0])  # the shell's one job
        os.kill(pid, signal.SIGTSTP)
        check(wait_until(lambda: process_state(pid) == "T" and not term.alternate, 5), "not stopped, or the screen taken")
        check(wait_until(lambda: b"Stopped" in term.output(), 5), "the shell did not see the stop")
        time.sleep(0.3)
        term.type(b"bg\n")
        check(wait_until(lambda: process_state(pid) not in ("T", "t"), 5), "not running after bg")
        mark = len(term.output())
        entered = sum(1 for event in term.events if event[0] == "enter")
        time.sleep(1.5)
        check(process_state(pid) not in ("T", "t", None), "state %r in the background" % process_state(pid))
        term.type(b"echo typed-line\n")
        check(wait_until(lambda: b"typed-line\r\n" in term.output()[mark:], 5), "the shell did not answer")
        after_bg = term.output()[mark:]
        check(b"\x1b" not in after_bg, "written in the background: %r" % after_bg[:200])
        check(re.search(rb"\r\ntyped-line\r\nshell-ready\$ $", after_bg), "the shell shows %r" % after_bg[-200:])
        check(sum(1 for event in term.events if event[0] == "enter") == entered, "the screen taken in the background")
        wholes = term.whole_images
        term.type(b"fg\n")
        check(wait_until(lambda: term.alternate and term.whole_images > wholes, 5), "the picture not back after fg")
        os.kill(pid, signal.SIGTERM)
        check(wait_until(lambda: process_state(pid) is None, 5), "not ended by SIGTERM")
        check(wait_until(lambda: not term.alternate and not term.cursor_hidden, 5), "the screen not given back")


# --- signals that end the process ----------------------------------------------------

ENDING_SIGNALS = [signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU,
                  signal.SIGXFSZ, signal.SIGPOLL, signal.SIGRTMIN, signal.SIGRTMAX]
FAULTS = [signal.SIGSEGV, signal.SIGBUS, signal.SIGILL, signal.SIGABRT]
NO_CORE = [(resource.RLIMIT_CORE, 0)]


@case
def terminal_ending_signals_give_everything_back(binary):
    # Each signal whose default ends the process, in the middle of the
    # show: the images removed, the alternate screen left, the cursor shown
    # and the settings put back, then the end by that very signal.
    for number in ENDING_SIGNALS + FAULTS:
        with PlayedTerminal(binary, XTERM_VT340, arguments=("--terminal",), limits=NO_CORE) as term:
            started_picture(term)
            term.proc.send_signal(number)
            ended_by(term, number, ENDS_SOON)
            time.sleep(0.1)
            check_given_back(term)


@case
def window_ending_signals_give_the_terminal_back(binary):
    # The same in the window, several runs side by side on one display:
    # the terminal the run was started from is put back.
    with Xvfb() as x:
        terms = {}
        try:
            for number in ENDING_SIGNALS + FAULTS:
                terms[number] = PlayedTerminal(binary, XTERM_VT340, env=x.env, limits=NO_CORE)
            for number, term in terms.items():
                check(wait_until(lambda: term.stty() != term.stty_before, ENDS_SOON),
                      "signal %d: the terminal never made quiet" % number)
            time.sleep(0.5)
            for number, term in terms.items():
                term.proc.send_signal(number)
            for number, term in terms.items():
                ended_by(term, number, ENDS_SOON)
                check(term.stty() == term.stty_before, "signal %d: terminal settings differ after the run" % number)
        finally:
            for term in terms.values():
                term.close()
