"""End-to-end cases of the ways a run meets a hostile or odd world: its window
destroyed by another program, a request the X server refuses, video drivers
that draw where nobody sees, libraries that talk on standard error, a start
in the background of an interactive shell, and the command line."""

import ctypes
import fcntl
import os
import re
import signal
import subprocess
import termios
import threading
import time

import e2e_checks
from e2e_checks import PROMPT, case, check, check_ended, check_terminal_restored, shown_window
from korvel_e2e import find_window, Korvel, OnPseudoTerminal, no_display_env, press_keys, process_state, report_pattern, wait_until, Xvfb

REPORT_5 = report_pattern(b"Illegal function call")


def destroy_window(env, window):
    """Destroys the window outright, as another program may (no request to
    close it first)."""
    subprocess.run(["xdotool", "windowclose", window], env=env, check=True, timeout=20)


def free_graphics_contexts(display, window):
    """Frees every graphics context of the client that owns `window` (any
    client may free any resource), so that the client's next drawing request
    is refused. Returns how many there were."""
    xcb = ctypes.CDLL("libxcb.so.1")
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
    xcb.xcb_free_gc_checked.restype = ctypes.c_uint
    xcb.xcb_free_gc_checked.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
    xcb.xcb_request_check.restype = ctypes.c_void_p
    xcb.xcb_request_check.argtypes = [ctypes.c_void_p, ctypes.c_uint]
    xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
    libc = ctypes.CDLL(None)
    libc.free.argtypes = [ctypes.c_void_p]
    connection = xcb.xcb_connect(display.encode(), None)
    if xcb.xcb_connection_has_error(connection):
        raise RuntimeError("cannot open " + display)
    freed = 0
    try:
        base = int(window) & ~0x1FFFFF  # the client's range of resource IDs
        for resource in range(base, base + 0x100):
            if resource == int(window):
                continue
            error = xcb.xcb_request_check(connection, xcb.xcb_free_gc_checked(connection, resource))
            if error:
                libc.free(error)
            else:
                freed += 1
    finally:
        xcb.xcb_disconnect(connection)
    return freed


TIOCVHANGUP = 0x5437  # <asm-generic/ioctls.h>


# --- X errors -------------------------------------------------------------------

@case
def window_destroyed_by_another_program_ends_as_closing(binary):
    # (what happens first, seconds after the window shows, exit status): the
    # window destroyed at once, in the bloom phase, and while the report of a
    # divide fault waits for its key, which a lost window answers as closing
    # it does.
    rows = [(None, 0.0, 0), (None, 1.5, 0), (None, 3.0, 0), (signal.SIGFPE, 1.5, 255)]
    for first, after, expected in rows:
        label = "destroyed %.1f s after showing%s" % (after, " during the report" if first else "")
        with Xvfb() as x, Korvel(binary, x.env) as run:
            window = shown_window(x, run)
            shown_at = run.elapsed()
            if first is not None:
                run.signal(first)
                check(run.wait_for_output(PROMPT, timeout=10), "%s: no report; output %r" % (label, run.output()))
            run.sleep_until(shown_at + after)
            destroy_window(x.env, window)
            code = run.wait(10)
            check(code == expected, "%s: exit status %r, expected %r; output %r" % (label, code, expected,
                                                                                   run.output()))
            if first is None:
                check(run.output() == b"", "%s: output %r" % (label, run.output()))
            else:
                check(re.match(report_pattern(b"Division by zero") + b"\r\n" + re.escape(PROMPT) + b"\r\n$", run.output()),
                      "%s: output %r" % (label, run.output()))
            check_terminal_restored(run)


@case
def refused_request_ends_as_display_lost(binary):
    with Xvfb() as x, Korvel(binary, x.env) as run:
        window = shown_window(x, run)
        run.sleep_until(1.5)
        check(free_graphics_contexts(x.display, window) > 0, "the program has no graphics context to free")
        check(run.wait_for_output(PROMPT, timeout=10), "no report; status %r, output %r"
              % (run.proc.poll(), run.output()))
        check(re.fullmatch(REPORT_5 + b"\r\n" + re.escape(PROMPT), run.output()), "output %r" % run.output())
        run.type(b"k")
        check_ended(run, 255)
        check_terminal_restored(run)
    # With standard output redirected, the report goes there at once.
    with Xvfb() as x:
        read_end, write_end = os.pipe()
        try:
            with Korvel(binary, x.env, terminal=False, stdin=read_end, stdout=subprocess.PIPE) as run:
                window = shown_window(x, run)
                run.sleep_until(1.5)
                free_graphics_contexts(x.display, window)
                check_ended(run, 255)
                out = run.proc.stdout.read()
                check(re.fullmatch(REPORT_5, out), "redirected: report %r" % out)
                check(run.proc.stderr.read() == b"", "redirected: unexpected standard error")
        finally:
            os.close(read_end)
            os.close(write_end)


@case
def terminal_that_goes_away_ends_the_wait_for_a_key(binary):
    # A terminal hung up (its window closed, its connection dropped) with no
    # hang-up signal for the program, whose controlling terminal it is not,
    # reads as nothing at once, for ever: the report's wait must take that as
    # the end, not spin on it.
    if os.geteuid() != 0:
        return  # hanging up a terminal takes root
    with Xvfb() as x, Korvel(binary, x.env) as run:
        shown_window(x, run)
        run.signal(signal.SIGFPE)
        check(run.wait_for_output(PROMPT, timeout=10), "no report; output %r" % run.output())
        fcntl.ioctl(run.slave, TIOCVHANGUP)
        code = run.wait(5)
        check(code == 255, "exit status %r after the terminal went, expected 255" % code)


# --- drivers and libraries ------------------------------------------------------

def run_redirected(binary, env):
    done = subprocess.run([str(binary)], stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=60)
    return done.returncode, done.stdout, done.stderr


@case
def drivers_that_show_nothing_are_no_display(binary):
    # SDL's drivers that draw into memory, however they are chosen, and even
    # with a real display named beside them.
    with Xvfb() as x:
        rows = [("dummy", no_display_env()), ("offscreen", no_display_env()), ("DUMMY", no_display_env()),
                ("offscreen", dict(x.env))]
        for driver, env in rows:
            env["SDL_VIDEODRIVER"] = driver
            label = "%s%s" % (driver, " with DISPLAY" if "DISPLAY" in env else "")
            status, out, err = run_redirected(binary, env)
            check(status == 255, "%s: exit status %r, expected 255" % (label, status))
            check(re.fullmatch(REPORT_5, out), "%s: report %r" % (label, out))
            check(err == b"", "%s: unexpected standard error %r" % (label, err))
        check(find_window(x.env, timeout=0) is None, "a window was left on the display")


@case
def library_chatter_stays_off_the_terminal(binary):
    # libwayland warns on standard error when it finds no runtime folder.
    env = no_display_env()
    env.pop("XDG_RUNTIME_DIR", None)
    env["SDL_VIDEODRIVER"] = "wayland"
    status, out, err = run_redirected(binary, env)
    check(status == 255 and re.fullmatch(REPORT_5, out), "redirected: status %r, report %r" % (status, out))
    check(err == b"", "redirected: standard error %r" % err)
    with Korvel(binary, env) as run:
        check(run.wait_for_output(PROMPT, timeout=20), "no prompt; output %r" % run.output())
        # The terminal is asked for its graphics first (nobody answers here),
        # and the program's own line says so.
        expected = (re.escape(e2e_checks.TERMINAL_QUERIES + e2e_checks.NO_GRAPHICS_LINE) + REPORT_5 + b"\r\n" +
                    re.escape(PROMPT))
        check(re.fullmatch(expected, run.output()), "terminal shows %r" % run.output())
        run.type(b" ")
        check_ended(run, 255)
        check_terminal_restored(run)


# --- started in the background ----------------------------------------------------

class InteractiveShell(OnPseudoTerminal):
    """bash with job control, on a pseudo-terminal that is its controlling
    terminal, as a person's shell is."""

    PS1 = "shell-ready$ "

    def __init__(self, env):
        self._open_terminal()
        env = dict(env, PS1=self.PS1, TERM="dumb", HISTFILE=os.devnull)
        self._output = bytearray()
        self._lock = threading.Lock()
        self.proc = subprocess.Popen(["bash", "--norc", "--noprofile", "-i"], stdin=self.slave, stdout=self.slave,
                                     stderr=self.slave, env=env, preexec_fn=self.controlling_terminal)
        self._read_with(self._keep)
        check(self.wait_for(re.escape(self.PS1.encode())), "no shell prompt: %r" % self.output())

    def _keep(self, chunk):
        with self._lock:
            self._output += chunk

    def output(self):
        with self._lock:
            return bytes(self._output)

    def wait_for(self, pattern, timeout=20, after=0):
        return wait_until(lambda: re.search(pattern, self.output()[after:]), timeout)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._close_terminal()


def started_in_background(shell, binary):
    """Types `korvel &` and returns its process ID."""
    mark = len(shell.output())
    shell.type(b"'%s' & echo pid=$!\n" % str(binary).encode())
    found = shell.wait_for(rb"pid=(\d+)", after=mark)
    check(found, "no process ID: %r" % shell.output()[mark:])
    return int(found.group(1))


def exit_status_in_shell(shell):
    mark = len(shell.output())
    shell.type(b"echo status=$?\n")
    found = shell.wait_for(rb"status=(\d+)", after=mark)
    check(found, "no exit status: %r" % shell.output()[mark:])
    return int(found.group(1))


@case
def background_start_leaves_the_terminal_alone(binary):
    with Xvfb() as x:
        shell = InteractiveShell(x.env)
        try:
            at_prompt = shell.stty()
            pid = started_in_background(shell, binary)
            window = find_window(x.env)
            check(window, "no window; the shell shows %r" % shell.output())
            started = time.monotonic()
            # Running, not stopped for the terminal, all through the bloom
            # phase, and the terminal the shell's as it was.
            while time.monotonic() - started < e2e_checks.TIMING.first_poll + 0.5:
                check(process_state(pid) not in ("T", "t", None), "state %r; the shell shows %r"
                      % (process_state(pid), shell.output()))
                check(shell.stty() == at_prompt, "the terminal's settings changed while in the background")
                time.sleep(0.5)
            check(b"Stopped" not in shell.output(), "the shell shows %r" % shell.output())
            # Keys come from the window.
            press_keys(x.env, window, "a")
            check(wait_until(lambda: process_state(pid) is None, 10), "not ended by a window key")
            mark = len(shell.output())
            shell.type(b"wait %d; echo status=$?\n" % pid)
            found = shell.wait_for(rb"status=(\d+)", after=mark)
            check(found and found.group(1) == b"0", "exit status: %r" % shell.output()[mark:])
            check(shell.stty() == at_prompt, "the terminal's settings differ after the run")
        finally:
            shell.close()


@case
def background_start_brought_to_foreground_takes_the_terminal(binary):
    with Xvfb() as x:
        shell = InteractiveShell(x.env)
        try:
            at_prompt = shell.stty()
            pid = started_in_background(shell, binary)
            check(find_window(x.env), "no window; the shell shows %r" % shell.output())
            time.sleep(1.0)
            check(shell.stty() == at_prompt, "the terminal's settings changed while in the background")
            shell.type(b"fg\n")

            def quiet():
                return not termios.tcgetattr(shell.slave)[3] & (termios.ISIG | termios.ICANON | termios.ECHO)
            check(wait_until(quiet, 5), "the terminal is not quiet after fg: local flags %#o"
                  % termios.tcgetattr(shell.slave)[3])
            check(process_state(pid) not in ("T", "t", None), "state %r after fg" % process_state(pid))
            # Stopped from outside and sent on in the background, it gives
            # the terminal back and runs on without it; fg takes it again.
            os.kill(pid, signal.SIGTSTP)
            check(wait_until(lambda: process_state(pid) == "T", 5), "not stopped by SIGTSTP")
            check(shell.wait_for(rb"Stopped"), "the shell did not see the stop: %r" % shell.output())
            check(wait_until(lambda: shell.stty() == at_prompt, 5), "the terminal not given back when stopped")
            shell.type(b"bg\n")
            check(wait_until(lambda: process_state(pid) not in ("T", "t"), 5), "not running after bg")
            time.sleep(1.0)
            check(process_state(pid) not in ("T", "t", None), "state %r after bg" % process_state(pid))
            check(shell.stty() == at_prompt, "the terminal taken in the background after bg")
            shell.type(b"fg\n")
            check(wait_until(quiet, 5), "the terminal is not quiet after the second fg")
            # A key typed in the terminal ends the show at its bouncer phase.
            shell.type(b"q")
            check(wait_until(lambda: process_state(pid) is None, e2e_checks.TIMING.first_poll + 15),
                  "not ended by the terminal's key")
            check(shell.wait_for(re.escape(InteractiveShell.PS1.encode()) + b"$", timeout=10), "no prompt after the run")
            check(exit_status_in_shell(shell) == 0, "exit status not 0: %r" % shell.output())
            check(shell.stty() == at_prompt, "the terminal's settings differ after the run")
        finally:
            shell.close()


@case
def background_report_waits_for_the_foreground(binary):
    # The display goes while the run is in the background: the report is
    # written as a background job's output, and its prompt is answered in
    # the terminal once the run is in the foreground.
    with Xvfb() as x:
        shell = InteractiveShell(x.env)
        try:
            at_prompt = shell.stty()
            pid = started_in_background(shell, binary)
            check(find_window(x.env), "no window; the shell shows %r" % shell.output())
            mark = len(shell.output())
            time.sleep(1.0)
            x.kill()
            shown = shell.wait_for(re.escape(PROMPT), timeout=15, after=mark)
            check(shown, "no report; the shell shows %r" % shell.output()[mark:])
            written = shell.output()[mark:].replace(b"\r\r\n", b"\r\n")
            check(re.search(REPORT_5 + b"\r\n" + re.escape(PROMPT) + b"$", written), "report %r" % written)
            time.sleep(1.0)
            check(process_state(pid) not in ("T", "t", None), "state %r while the prompt waits in the background"
                  % process_state(pid))
            check(shell.stty() == at_prompt, "the terminal taken in the background")
            shell.type(b"fg\n")
            check(wait_until(lambda: not termios.tcgetattr(shell.slave)[3] & termios.ECHO, 5),
                  "the terminal not taken after fg")
            shell.type(b"k")
            check(wait_until(lambda: process_state(pid) is None, 10), "the prompt not answered")
            check(exit_status_in_shell(shell) == 255, "exit status not 255: %r" % shell.output()[mark:])
            check(shell.stty() == at_prompt, "the terminal's settings differ after the run")
        finally:
            shell.close()


# --- the command line -------------------------------------------------------------

@case
def command_line_of_the_live_program(binary):
    version = subprocess.run([str(binary), "--version"], capture_output=True, timeout=20)
    check(version.returncode == 0 and re.fullmatch(rb"korvel \d+\.\d+\.\d+\n", version.stdout),
          "--version: status %r, output %r" % (version.returncode, version.stdout))
    # (arguments, exit status, standard output, standard error); a run that
    # would start the show has no display and ends with the report instead.
    usage = rb"Usage: korvel .*--help.*--version.*"
    refused = rb"korvel: [^\n]*\n"
    rows = [
        (["-h"], 0, usage, b""),
        (["--help"], 0, usage, b""),
        (["--version"], 0, re.escape(version.stdout), b""),
        (["-x"], 2, b"", refused),
        (["--colour=red"], 2, b"", refused),
        (["show"], 2, b"", refused),
        (["--help=yes"], 2, b"", refused),
        (["--scale", "0"], 2, b"", refused),
        (["--terminal=svg"], 2, b"", refused),
        (["--fullscreen", "--terminal"], 2, b"", refused),
        (["--scale=2", "--fullscreen"], 255, REPORT_5, b""),
        (["--", "--help"], 2, b"", refused),
        (["--", "show"], 2, b"", refused),
        ([], 255, REPORT_5, b""),
        (["--"], 255, REPORT_5, b""),
    ]
    for arguments, status, out, err in rows:
        done = subprocess.run([str(binary)] + arguments, stdin=subprocess.DEVNULL, capture_output=True,
                              env=no_display_env(), timeout=60)
        label = " ".join(arguments) or "no arguments"
        check(done.returncode == status, "%s: exit status %r, expected %r" % (label, done.returncode, status))
        check(re.fullmatch(out, done.stdout, re.S), "%s: standard output %r" % (label, done.stdout))
        check(re.fullmatch(err, done.stderr), "%s: standard error %r" % (label, done.stderr))
