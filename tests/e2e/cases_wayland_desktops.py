"""Cases of korvel's own Wayland window on the desktops people run, each on
an output of 1920 x 1080: GNOME's mutter (nested), KDE's kwin (in an X
window) and weston's desktop shell. Where the compositor leaves the size to
the window, it opens at the largest whole scale that fits the output
comfortably, as the X window does (2 here: 1280 x 960); the picture is exact
there and full screen, Alt+Enter twice gives back the size it had, a key in
the bouncer phase and closing the window end the run with 0."""

import subprocess
import time

import e2e_checks
from cases_presentation import check_picture_is_a_frame, frozen_by_report
from cases_wayland import check_quiet_end, content_corner, korvel_on
from compositors import KWin, Mutter, Weston
from e2e_checks import ENDS_SOON, case, check, check_ended
from korvel_e2e import wait_until

OPENING = (1280, 960)  # the picture at 2, the window's content just around it
FULL_SCREEN_PLACE = (320, 60, 2)  # on the whole 1920 x 1080 output


def black_run(values):
    """How many of the values from the first are black."""
    count = 0
    for value in values:
        if value & 0xFFFFFF:
            break
        count += 1
    return count


def drawn_window(compositor):
    """The window's content on the output (left, top, width, height), or
    None: from kwin's own account, elsewhere from the screenshot, as the
    black rectangle whose first row and last column are black (early in the
    bloom, and under the report, they are)."""
    if isinstance(compositor, KWin):
        found = [window for window in compositor.windows() if window[0] == "korvel"]
        return tuple(found[0][1:5]) if found else None
    shot = compositor.shot()
    corner = content_corner(shot)
    if corner is None:
        return None
    left, top = corner
    width = black_run(shot.rows[top][left:])
    height = black_run(row[left + width - 1] for row in shot.rows[top:])
    return left, top, width, height


def check_full_screen(compositor, full):
    if isinstance(compositor, KWin):
        return wait_until(lambda: [w[5] for w in compositor.windows() if w[0] == "korvel"] == [full], 5, interval=0.2)
    # Full screen, the output is black but for the picture in its middle;
    # out of it the desktop shows round the window.
    return wait_until(lambda: (drawn_window(compositor) or (0, 0, 0, 0))[2:] == ((1920, 1080) if full else OPENING),
                      5, interval=0.2)


def check_opens_exact_and_back(binary, compositor):
    with compositor, korvel_on(compositor, binary) as run:
        opened = wait_until(lambda: (drawn_window(compositor) or (0, 0, 0, 0))[2:] == OPENING, ENDS_SOON,
                            interval=0.1)
        check(opened and run.alive(), "the window is %r, not %dx%d; the program %s" % (
            drawn_window(compositor), OPENING[0], OPENING[1],
            "runs" if run.alive() else "ended with %r" % run.proc.returncode))
        left, top, _, _ = drawn_window(compositor)
        # Early in the bloom, while the picture's first row is all black.
        run.sleep_until(1.5)
        frozen_at = run.elapsed()
        lines = frozen_by_report(None, run)
        check_picture_is_a_frame(binary, compositor.shot(), left, top, 2, lines, frozen_at)
        compositor.press("alt+Return")
        check(check_full_screen(compositor, True), "Alt+Enter gave no full screen: the window is %r" % (
            drawn_window(compositor),))
        time.sleep(0.5)
        left, top, size = FULL_SCREEN_PLACE
        check_picture_is_a_frame(binary, compositor.shot(), left, top, size, lines, frozen_at)
        compositor.press("alt+Return")
        check(check_full_screen(compositor, False), "Alt+Enter again did not give back the window: it is %r" % (
            drawn_window(compositor),))
        back = drawn_window(compositor)
        check(back[2:] == OPENING, "back from full screen the window is %dx%d, not %dx%d" % (back[2], back[3],
                                                                                             *OPENING))
        time.sleep(0.5)
        check_picture_is_a_frame(binary, compositor.shot(), back[0], back[1], 2, lines, frozen_at)
        check(run.alive(), "Alt+Enter ended the run")
        run.type(b"k")
        check_ended(run, 255)


def close(compositor, window):
    """Closes the window as its user would: Alt+F4 on kwin (no decoration
    theme here), libdecor's close button at the right of its title bar on
    mutter. False where the case cannot: weston's desktop has no key for it,
    and its X11 back end passes on no pointer from Xvfb."""
    if isinstance(compositor, KWin):
        compositor.press("alt+F4")
        return True
    if isinstance(compositor, Weston):
        return False
    left, top, width, _ = window
    subprocess.run(["xdotool", "mousemove", "--window", compositor.window, str(left + width - 14), str(top - 12),
                    "click", "1"], env=compositor.x.env, check=True, timeout=20)
    return True


def check_key_and_close(binary, compositor):
    with compositor:
        with korvel_on(compositor, binary, fixed_clock=False) as run:
            check(wait_until(lambda: drawn_window(compositor), ENDS_SOON, interval=0.1), "no window shown")
            time.sleep(0.5)
            if close(compositor, drawn_window(compositor)):
                check_quiet_end(run)
        with korvel_on(compositor, binary, fixed_clock=False) as run:
            check(wait_until(lambda: drawn_window(compositor), ENDS_SOON, interval=0.1), "no window shown")
            run.sleep_until(e2e_checks.TIMING.first_poll + 0.5)
            check(run.alive(), "ended with %r before any key" % run.proc.returncode)
            compositor.press("a")
            check_quiet_end(run)


DESKTOPS = {
    "mutter": Mutter,
    "kwin": KWin,
    "weston_desktop": lambda: Weston(1, desktop=True, logical=(1920, 1080)),
}

for _name, _desktop in DESKTOPS.items():
    def _opens(binary, desktop=_desktop):
        check_opens_exact_and_back(binary, desktop())

    def _ends(binary, desktop=_desktop):
        check_key_and_close(binary, desktop())
    _opens.__name__ = "wayland_on_%s_opens_at_the_desktops_scale_exact_and_back_from_full_screen" % _name
    _ends.__name__ = "wayland_on_%s_key_and_close_end_with_0" % _name
    case(_opens)
    case(_ends)
