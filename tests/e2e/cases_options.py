"""What the command line asks of the displays: --scale N (the window and the
terminal show the picture at most N times its size), --fullscreen (the
window starts full screen) and --terminal=sixel|kitty (the protocol
chosen, or a line that says the terminal lacks it)."""

import re
import signal
import subprocess
import sys
import threading
import time

# python3-xlib is Debian's; the interpreter running the cases may be another.
try:
    from Xlib import X, display as xdisplay
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, display as xdisplay

from e2e_checks import ENDS_SOON, PROMPT, case, check, check_ended
from korvel_e2e import BLACK, PALETTE, Screenshot, find_window, press_keys, wait_until, window_size, Xvfb
from terminal_player import KITTY, XTERM_VT340, PlayedTerminal


def picture_shown_at(x, window, place):
    """Waits for the picture drawn inside `place` (x0, y0, x1, y1), black
    all around it in the window; returns the last screenshot and whether it
    came."""
    x0, y0, x1, y1 = place
    last = {}

    def shown():
        shot = Screenshot(x.env, window)
        last["shot"] = shot
        outside = [(0, 0, shot.width, y0), (0, y1, shot.width, shot.height), (0, y0, x0, y1), (x1, y0, shot.width, y1)]
        return (len(shot.colours(*place)) > 1 and set(shot.colours(*place)) <= set(PALETTE) and
                all(set(shot.colours(*area)) <= {BLACK} for area in outside))
    return last, wait_until(shown, ENDS_SOON, interval=0.3)


class FullScreenRequests:
    """Notes the requests windows send the window manager to go full screen
    or leave it (_NET_WM_STATE client messages to the root window), as a
    window manager would receive them: [(window, True for full screen)]."""

    def __init__(self, display_name):
        self.requests = []
        self._display = xdisplay.Display(display_name)
        self._display.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self._state = self._display.intern_atom("_NET_WM_STATE")
        self._full = self._display.intern_atom("_NET_WM_STATE_FULLSCREEN")
        self._display.flush()
        threading.Thread(target=self._listen, daemon=True).start()

    def _listen(self):
        while True:
            try:
                event = self._display.next_event()
            except Exception:  # noqa: BLE001 - the server went at the end of the case
                return
            if event.type == X.ClientMessage and event.client_type == self._state:
                data = event.data[1]
                if self._full in data[1:3]:
                    self.requests.append((event.window.id, data[0] == 1))


@case
def window_scale_and_full_screen_from_the_command_line(binary):
    # On a 1920 x 1080 screen the window starts at scale 2; --scale 1 keeps
    # it at 640 x 480 and the picture at that size when the window grows.
    # --fullscreen asks the window manager for full screen at once (with no
    # window manager here the window keeps its size), and Alt+Enter then
    # leaves it; --scale keeps the picture at its size there too.
    rows = [
        (("--scale", "1"), (640, 480), (0, 0, 640, 480)),
        ((), (1280, 960), (0, 0, 1280, 960)),
        (("--fullscreen",), (1280, 960), (0, 0, 1280, 960)),
        (("--fullscreen", "--scale=1"), (640, 480), (0, 0, 640, 480)),
    ]
    with Xvfb("1920x1080") as x:
        requests = FullScreenRequests(x.display)
        for arguments, size, place in rows:
            label = " ".join(arguments) or "no options"
            del requests.requests[:]
            with PlayedTerminal(binary, XTERM_VT340, env=x.env, arguments=arguments) as run:
                window = find_window(x.env)
                check(window, "%s: no window" % label)
                check(wait_until(lambda: window_size(x.env, window) == size, 10),
                      "%s: the window is %dx%d" % ((label,) + window_size(x.env, window)))
                last, shown = picture_shown_at(x, window, place)
                check(shown, "%s: the picture not at %r alone; colours there %r" %
                      (label, place, last["shot"].colours(*place).most_common(3)))
                if arguments == ("--scale", "1"):
                    subprocess.run(["xdotool", "windowsize", window, "1400", "1100"], env=x.env, check=True,
                                   timeout=20)
                    check(wait_until(lambda: window_size(x.env, window) == (1400, 1100), 10), "not resized")
                    last, shown = picture_shown_at(x, window, (380, 310, 1020, 790))
                    check(shown, "--scale 1 in 1400 x 1100: the picture not 640 x 480 in the middle")
                full = "--fullscreen" in arguments
                check(requests.requests == ([(int(window, 0), True)] if full else []),
                      "%s: full screen requests %r" % (label, requests.requests))
                if full:
                    press_keys(x.env, window, "alt+Return")
                    check(wait_until(lambda: requests.requests[-1:] == [(int(window, 0), False)], 5),
                          "%s: Alt+Enter did not leave full screen: %r" % (label, requests.requests))
                run.proc.send_signal(signal.SIGTERM)
                check_ended(run, -signal.SIGTERM)


@case
def terminal_scale_and_protocol_from_the_command_line(binary):
    # kitty at 200 x 60 cells of 10 x 20 holds scale 2: --scale 1 asks for
    # 1; --terminal=sixel takes sixel from a terminal that shows both.
    both = KITTY.with_size(200, 60, name="kitty and sixel")
    both.attributes = XTERM_VT340.attributes
    both.graphics_limit = (4096, 4096)
    rows = [
        (KITTY, ("--scale", "1"), 1, "kitty"),
        (both, ("--terminal=sixel",), 2, "sixel"),
        (both, ("--terminal=kitty",), 2, "kitty"),
        (both, ("--terminal",), 2, "kitty"),
    ]
    for persona, arguments, scale, protocol in rows:
        label = " ".join(arguments)
        with PlayedTerminal(binary, persona, arguments=arguments, most_scale=scale) as term:
            check(wait_until(lambda: term.whole_images > 0 and term.round_trips > 5, ENDS_SOON),
                  "%s: no picture (queries %r)" % (label, term.queries[:6]))
            check(term.largest_image == (640 * scale, 480 * scale), "%s: an image of %r" % (label, term.largest_image))
            sent = "sixel" if term.sixel_images > 0 else "kitty"
            check(sent == protocol and not (term.sixel_images and term.kitty_full),
                  "%s: sixel images %d, kitty images %d" % (label, term.sixel_images, term.kitty_full))
            check(not term.faults and not term.drawn_outside, "%s: %r %r" % (label, term.faults[:3],
                                                                         term.drawn_outside[:3]))
            term.proc.send_signal(signal.SIGTERM)
            check_ended(term, -signal.SIGTERM)
    # A protocol the terminal does not show: one line that says so, then
    # the report.
    for persona, arguments, line in ((XTERM_VT340, ("--terminal=kitty",), b"this terminal shows no kitty graphics"),
                                     (KITTY, ("--terminal=sixel",), b"this terminal shows no sixel graphics")):
        with PlayedTerminal(binary, persona, arguments=arguments) as term:
            check(wait_until(lambda: PROMPT in term.output(), ENDS_SOON), "%s: no prompt" % arguments[0])
            shown = term.output().replace(b"\r\r\n", b"\r\n")
            check(re.search(b"korvel: " + line + rb"\r\n\r\nIllegal function call in module KORVEL ", shown),
                  "%s: shows %r" % (arguments[0], shown[-200:]))
            term.type(b"k")
            check_ended(term, 255)
