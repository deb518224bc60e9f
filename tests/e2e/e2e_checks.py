"""What every end-to-end case shares: the registry of cases, the check that
fails one, and the checks of a run's window, terminal and end. Cases of one
feature live in a module cases_<feature>.py beside cases.py, registered with
@case; cases.py finds those modules itself."""

from korvel_e2e import find_window

# Generous bounds: the machine may be small and busy.
ENDS_SOON = 15
PROMPT = b"Hit any key to return to system"
# What the program asks a terminal before it takes it for no display.
TERMINAL_QUERIES = (b"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b_Ga=t,i=32,s=1,v=1,f=24,t=d,q=2;AAAA\x1b\\"
                    b"\x1b_Ga=f,i=32,r=1,x=0,y=0,s=1,v=1,f=24;AAAA\x1b\\\x1b_Ga=d,d=I,i=32,q=2\x1b\\"
                    b"\x1b[14t\x1b[16t\x1b[?2;1S\x1b[c")
# What it says on standard error, before the report, of a terminal that
# answers none of them.
NO_GRAPHICS_LINE = b"korvel: this terminal shows neither sixel nor kitty graphics\r\n"

CASES = {}
TIMING = None  # the show's virtual timing, from the recorder (set before a case runs)


def case(function):
    CASES[function.__name__] = function
    return function


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def shown_window(x, run):
    window = find_window(x.env)
    check(window, "no window after %.1f s; the program %s; output %r" % (
        run.elapsed(), "runs" if run.alive() else "ended with %r" % run.proc.returncode, run.output()))
    return window


def check_terminal_restored(run):
    check(run.stty() == run.stty_before, "terminal settings differ after the run:\n  before %r\n  after  %r"
          % (run.stty_before, run.stty()))


def check_ended(run, expected, within=ENDS_SOON):
    code = run.wait(within)
    check(code is not None, "still running %.1f s after start" % run.elapsed())
    check(code == expected, "exit status %r, expected %r; output %r" % (code, expected, run.output()))
