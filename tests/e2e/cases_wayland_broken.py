"""Cases of a Wayland compositor that is named but does not work: a socket
that accepts and closes, one that sends garbage, one that says nothing, one
whose queue of new clients is full, and sway stopped (SIGSTOP). korvel's own window gives way, with one line on
standard error saying what was wrong, to the X window when DISPLAY names a
server, else (no terminal to show graphics) to the report; never to SDL's
Wayland driver. A termination signal ends the wait for an answer at once,
and a compositor stopped later in the run does not hold up SIGTERM."""

import os
import re
import signal
import subprocess
import time

import e2e_checks
from cases_terminal import check_clean, check_given_back, first_difference, recorded_picture, shim_env
from cases_wayland import korvel_on, shown_on
from e2e_checks import ENDS_SOON, case, check, check_ended, shown_window
from compositors import BrokenCompositor, StoppedSway, Sway
from korvel_e2e import Korvel, Xvfb, find_window, no_display_env, report_pattern, wait_until
from terminal_player import XTERM_VT340, PlayedTerminal

# What korvel says of each, after "korvel: the Wayland compositor at wayland-1 ".
TROUBLES = {
    "closes": b"closed the connection",
    "sends_garbage": b"sent what is not the Wayland protocol",
    "says_nothing": b"did not answer within 2 s",
    "takes_no_client": b"took no new client within 2 s",
    "is_stopped": b"did not answer within 2 s",
}


def broken(kind):
    return StoppedSway() if kind == "is_stopped" else BrokenCompositor(kind)


def korvel_beside(compositor, binary, env, **options):
    """korvel with the broken compositor named: as sway's user for sway."""
    if isinstance(compositor, StoppedSway):
        return korvel_on(compositor, binary, fixed_clock=False, env=env, **options)
    return Korvel(binary, dict(env, **compositor.env), **options)


def trouble_line(kind):
    return b"korvel: the Wayland compositor at wayland-1 " + TROUBLES[kind] + b"\r?\n"


def check_gives_way_to_x(binary, kind):
    # SDL_VIDEODRIVER=wayland chooses korvel's own window, never SDL's
    # Wayland driver: it gives way to X too.
    with broken(kind) as compositor, Xvfb() as x:
        for told in ({}, {"SDL_VIDEODRIVER": "wayland"}):
            with korvel_beside(compositor, binary, dict(x.env, **told)) as run:
                label = "%r: " % told
                shown_window(x, run)
                check(run.alive(), "%sended with %r; output %r" % (label, run.proc.returncode, run.output()))
                check(re.fullmatch(trouble_line(kind), run.output()), "%sstandard error %r" % (label, run.output()))
                run.signal(signal.SIGTERM)
                check_ended(run, -signal.SIGTERM)
            check(wait_until(lambda: not find_window(x.env, timeout=0.1), 5), "%sthe window stayed" % label)


def check_gives_way_to_the_report(binary, kind):
    # Standard input from /dev/null and standard output a pipe: no terminal
    # to show graphics, so the report, and exit 255.
    with broken(kind) as compositor:
        command = compositor.as_user() + ["sh", "-c", 'exec "$0" </dev/null', compositor.copy(binary)]
        try:
            done = subprocess.run(command, env=dict(no_display_env(), **compositor.env), capture_output=True,
                                  timeout=20)
        except subprocess.TimeoutExpired:
            check(False, "still running after 20 s")
    check(done.returncode == 255, "exit status %r, expected 255; standard error %r" % (done.returncode, done.stderr))
    check(re.fullmatch(report_pattern(b"Illegal function call"), done.stdout), "report %r" % done.stdout)
    check(re.fullmatch(trouble_line(kind), done.stderr), "standard error %r" % done.stderr)


for _kind in TROUBLES:
    def _to_x(binary, kind=_kind):
        check_gives_way_to_x(binary, kind)

    def _to_report(binary, kind=_kind):
        check_gives_way_to_the_report(binary, kind)
    _to_x.__name__ = "wayland_compositor_that_%s_gives_way_to_x" % _kind
    _to_report.__name__ = "wayland_compositor_that_%s_gives_way_to_the_report" % _kind
    case(_to_x)
    case(_to_report)


def check_ended_at_once_by_sigterm(run, label=""):
    run.signal(signal.SIGTERM)
    sent = time.monotonic()
    check_ended(run, -signal.SIGTERM, within=5)
    took = time.monotonic() - sent
    check(took < 0.3, "%sended %.2f s after SIGTERM" % (label, took))


def check_sigterm_while_waiting(binary, kind):
    # SIGTERM while the first answer is awaited ends the run by it at once,
    # without X (SDL's own wait would never end) and with it, whatever the
    # display after it would have been.
    for with_x in (False, True):
        label = "with X: " if with_x else "without X: "
        with broken(kind) as compositor, Xvfb() as x:
            env = x.env if with_x else no_display_env()
            with korvel_beside(compositor, binary, env) as run:
                time.sleep(0.5)
                check(run.alive(), "%sended with %r" % (label, run.proc.returncode))
                check_ended_at_once_by_sigterm(run, label)
                check(run.output() == b"", "%soutput %r" % (label, run.output()))


for _kind in ("says_nothing", "takes_no_client", "is_stopped"):
    def _sigterm(binary, kind=_kind):
        check_sigterm_while_waiting(binary, kind)
    _sigterm.__name__ = "wayland_compositor_that_%s_ends_at_sigterm" % _kind
    case(_sigterm)


@case
def wayland_compositor_stopped_in_the_run_does_not_hold_up_sigterm(binary):
    with Sway(1) as sway, korvel_on(sway, binary, fixed_clock=False) as run:
        shown_on(sway, run)
        run.sleep_until(2.0)
        os.kill(sway.proc.pid, signal.SIGSTOP)
        try:
            time.sleep(1.0)
            check(run.alive(), "ended with %r once sway stopped" % run.proc.returncode)
            check_ended_at_once_by_sigterm(run)
        finally:
            os.kill(sway.proc.pid, signal.SIGCONT)


@case
def wayland_compositor_that_closes_gives_way_to_a_sixel_terminal(binary):
    # Without DISPLAY, the terminal after it: a played xterm -ti vt340 shows
    # the recorder's picture, and the key waiting ends the run at the first
    # bouncer poll.
    expected = recorded_picture()
    with BrokenCompositor("closes") as compositor, PlayedTerminal(
            binary, XTERM_VT340, env=dict(shim_env(binary), **compositor.env), typed_before_answers=b"k",
            controlling=True) as term:
        check_ended(term, 0, within=e2e_checks.TIMING.first_poll + ENDS_SOON)
        check_clean(term)
        check(term.snapshots, "no picture was shown")
        difference = first_difference(term.snapshots[-1], expected)
        check(difference is None, "the last picture differs from the recorder's: %s" % difference)
        check(re.match(trouble_line("closes"), bytes(term.written)),
              "written before the picture: %r" % bytes(term.written[:120]))
        check_given_back(term)
