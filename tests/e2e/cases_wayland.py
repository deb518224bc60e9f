"""Cases of korvel's own Wayland window on real compositors without a GPU:
headless sway, and weston on an X server. The picture is exact at every output scale (each picture pixel
a block of one palette colour, the whole a frame the recorder presents too),
only what changed is committed, and keys, closing, SIGTERM and the
compositor going away end the run as they do on X."""

import json
import os
import re
import signal
import time

import e2e_checks
from cases_presentation import CLOCK, WIPE_MIDDLE, check_picture_is_a_frame, frozen_by_report
from e2e_checks import ENDS_SOON, PROMPT, case, check, check_ended, check_terminal_restored
from compositors import OUTPUT, Sway, Weston
from korvel_e2e import Korvel, report_pattern, wait_until


def korvel_on(sway, binary, fixed_clock=True, **options):
    """korvel as the compositor's user, from copies that user can read."""
    env = dict(sway.env)
    if fixed_clock:
        shim = os.path.join(os.path.dirname(os.path.dirname(binary)), "tests", "libkorvel_fixed_realtime.so")
        env["LD_PRELOAD"] = sway.copy(shim)
        env["KORVEL_FIXED_TIME"] = CLOCK
        env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ and name not in env:
            env[name] = os.environ[name]
    env.update(options.pop("env", {}))
    return Korvel(sway.copy(binary), env, as_user=sway.as_user(), **options)


def shown_on(sway, run):
    """Waits until sway has korvel's window."""
    shown = wait_until(lambda: b'"app_id": "korvel"' in sway.run("swaymsg", "-t", "get_tree").stdout, ENDS_SOON,
                       interval=0.1)
    check(shown, "no korvel window on sway after %.1f s; the program %s; output %r" % (
        run.elapsed(), "runs" if run.alive() else "ended with %r" % run.proc.returncode, run.output()))


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def check_quiet_end(run):
    """The run ends soon with 0, nothing written, the terminal as it was."""
    check_ended(run, 0, within=5)
    check(run.output() == b"", "unexpected output %r" % run.output())
    check_terminal_restored(run)


def check_exact_on(binary, compositor, freeze_at, shown, arguments=()):
    """Frozen by the report at `freeze_at`, the compositor's output shows
    the picture of one frame boundary at its place, black around it in the
    window."""
    with compositor, korvel_on(compositor, binary, arguments=arguments) as run:
        shown(compositor, run)
        run.sleep_until(freeze_at)
        lines = frozen_by_report(None, run)
        if isinstance(compositor, Sway):
            content = sway_content(compositor)
            check_alone_at(binary, compositor, picture_place(content), lines, freeze_at, within=content)
        else:
            check_alone_at(binary, compositor, compositor.PLACE, lines, freeze_at)
        run.type(b"k")
        check_ended(run, 255)


def check_alone_at(binary, compositor, place, lines, frozen_at, label="", within=None):
    """The compositor's output shows the picture of one frame boundary at
    `place` (left, top, scale), black all around it in `within` (x, y,
    width, height: the window's content; the whole output by default)."""
    shot = compositor.shot()
    check((shot.width, shot.height) == compositor.output, "%sscreenshot is %dx%d" % (label, shot.width, shot.height))
    left, top, size = place
    right, bottom = left + 640 * size, top + 480 * size
    x0, y0, width, height = within or (0, 0, shot.width, shot.height)
    around = sum(1 for y in range(y0, y0 + height) for x, value in enumerate(shot.rows[y][x0:x0 + width], x0)
                 if value & 0xFFFFFF and not (left <= x < right and top <= y < bottom))
    check(around == 0, "%s%d pixels around the picture are not black" % (label, around))
    check_picture_is_a_frame(binary, shot, left, top, size, lines, frozen_at)


def check_exact_at(binary, scale, freeze_at, arguments):
    check_exact_on(binary, Sway(scale), freeze_at, shown_on, arguments)


# Whole scales through the buffer scale, fractional ones through a viewport
# from a buffer of the output's own pixels; frozen in the bloom, or in the
# wipe, where large outlines change few pixels each. With sway's title bar
# the window sits at a fractional physical place at a fractional scale (25
# logical pixels down are 37.5 at 1.5), which no client can change: there
# the picture is exact full screen.
for _scale, _freeze_at, _arguments in (("1", 3.0, ()), ("2", 3.0, ()), ("1.25", 3.0, ("--fullscreen",)),
                                       ("1.5", WIPE_MIDDLE, ("--fullscreen",))):
    def _exact(binary, scale=_scale, freeze_at=_freeze_at, arguments=_arguments):
        check_exact_at(binary, scale, freeze_at, arguments)
    _exact.__name__ = "wayland_exact_at_output_scale_" + _scale.replace(".", "_")
    case(_exact)


def korvel_node(sway):
    """korvel's window in sway's tree."""
    def find(node):
        if node.get("app_id") == "korvel":
            return node
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            found = find(child)
            if found:
                return found
        return None
    found = find(json.loads(sway.run("swaymsg", "-t", "get_tree").stdout))
    check(found, "korvel is not in sway's tree")
    return found


def korvel_rect(sway):
    """The window's content on the output in logical pixels (x, y, width,
    height), from sway's tree: below its title bar, inside its borders."""
    found = korvel_node(sway)
    outer, inner = found["rect"], found["window_rect"]
    return outer["x"] + inner["x"], outer["y"] + inner["y"], inner["width"], inner["height"]


def sway_content(sway):
    """The window's content in the output's pixels, at a whole scale (full
    screen, at any)."""
    return tuple(round(value * float(sway.scale)) for value in korvel_rect(sway))


def picture_place(content, most_scale=0):
    """Where korvel puts the picture in a window's content (x, y, width,
    height in pixels): its largest whole scale (at most `most_scale`),
    centred."""
    x, y, width, height = content
    size = max(1, min(width // 640, height // 480))
    size = min(size, most_scale) if most_scale else size
    return x + (width - 640 * size) // 2, y + (height - 480 * size) // 2, size


@case
def wayland_scale_and_full_screen_from_the_command_line(binary):
    # On 1920 x 1080 at output scale 1 the window fills the output but for
    # sway's title bar and borders, and the picture is at 2 in its middle:
    # --scale 1 keeps it at 1 there.
    # --fullscreen has sway make the window full screen from its first
    # frame, and Alt+Enter then leaves it; --scale keeps the picture at its
    # size there too.
    rows = [
        (("--scale", "1"), 1),
        (("--fullscreen",), 0),
        (("--fullscreen", "--scale=1"), 1),
    ]
    with Sway(1) as sway:
        for arguments, most_scale in rows:
            label = " ".join(arguments) + ": "
            full = "--fullscreen" in arguments
            with korvel_on(sway, binary, arguments=arguments) as run:
                shown_on(sway, run)
                check(korvel_node(sway)["fullscreen_mode"] == full, "%sfull screen mode %r at the start" % (
                    label, korvel_node(sway)["fullscreen_mode"]))
                run.sleep_until(2.0)
                frozen_at = run.elapsed()
                lines = frozen_by_report(None, run)
                content = sway_content(sway)
                place = picture_place(content, most_scale)
                check(not full or content == (0, 0) + OUTPUT, "%sfull screen in %r" % (label, content))
                check_alone_at(binary, sway, place, lines, frozen_at, label, within=content)
                if full:
                    sway.type_key("-M", "alt", "-k", "Return", "-m", "alt")
                    check(wait_until(lambda: korvel_node(sway)["fullscreen_mode"] == 0, 5, interval=0.1),
                          "%sAlt+Enter did not leave full screen" % label)
                    check(run.alive(), "%sAlt+Enter ended the run" % label)
                run.type(b"k")
                check_ended(run, 255)
            check(wait_until(lambda: not shells_in(sway), 5, interval=0.1), "%sthe window stayed" % label)


@case
def wayland_resized_window_shows_the_picture_again(binary):
    # Floating and resized at scale 2 to 700 x 530 with the title bar and
    # borders (about 1400 x 1000 pixels of content): new buffers, the picture
    # at 2 in the middle of them.
    with Sway(2) as sway, korvel_on(sway, binary) as run:
        shown_on(sway, run)
        run.sleep_until(2.0)
        before = korvel_rect(sway)
        sway.run("swaymsg", "[app_id=korvel] floating enable, resize set 700 530")
        check(wait_until(lambda: korvel_node(sway)["rect"]["width"] == 700, 5, interval=0.1),
              "the window is %r, was %r" % (korvel_rect(sway), before))
        time.sleep(0.5)
        frozen_at = run.elapsed()
        lines = frozen_by_report(None, run)
        content = sway_content(sway)
        place = picture_place(content)
        check(place[2] == 2 and content[2:] != tuple(2 * value for value in before[2:]),
              "the picture at %r in %r" % (place, content))
        check_alone_at(binary, sway, place, lines, frozen_at, within=content)
        run.type(b"k")
        check_ended(run, 255)


@case
def wayland_commits_only_what_changed(binary):
    # libwayland's own trace of what korvel sends: at most one commit for
    # each frame the compositor asked for, damage only in changed places,
    # and nothing at all while the picture stands still under the report.
    with Sway(1) as sway:
        trace = os.path.join(sway.folder, "trace")
        with open(trace, "wb") as log, korvel_on(sway, binary, env={"WAYLAND_DEBUG": "client"}, stderr=log) as run:
            shown_on(sway, run)
            run.sleep_until(4.0)
            frozen_by_report(None, run)
            time.sleep(0.5)
            still_from = os.path.getsize(trace)
            time.sleep(1.5)
            run.type(b"k")
            check_ended(run, 255)
        with open(trace, "rb") as log:
            lines = log.read().decode(errors="replace").splitlines()
        with open(trace, "rb") as log:
            log.seek(still_from)
            still = log.read()
    check(b"commit" not in still, "commits while nothing changed")
    surface = re.search(r"-> wl_compositor@\d+\.create_surface\(new id wl_surface@(\d+)\)", "\n".join(lines))
    check(surface, "no surface made")
    surface = "wl_surface@%s." % surface.group(1)
    commits = frames = asked = damaged = 0
    rects = []
    for line in lines:
        if "-> " + surface + "frame(" in line:
            asked += 1
        elif "-> " + surface + "damage_buffer(" in line:
            x, y, width, height = (int(v) for v in re.findall(r"-?\d+", line.split("damage_buffer(")[1])[:4])
            damaged += width * height
            rects.append((x, y, width, height))
        elif "-> " + surface + "commit(" in line:
            if asked:
                check(commits <= frames, "commit %d before the frame asked with the last one came" % (commits + 1))
                check(len(rects) <= 256, "%d damage rects in one commit" % len(rects))
                commits += 1
            rects = []
        elif re.search(r"wl_callback@\d+\.done\(", line) and commits:
            frames += 1
    check(commits > 100, "only %d commits" % commits)
    whole = OUTPUT[0] * OUTPUT[1]
    check(damaged < whole * commits / 50, "damaged %.1f outputs' worth in %d commits" % (damaged / whole, commits))


@case
def wayland_key_in_bouncer_phase_ends_the_run(binary):
    with Sway(1) as sway, korvel_on(sway, binary, fixed_clock=False) as run:
        shown_on(sway, run)
        run.sleep_until(e2e_checks.TIMING.first_poll + 0.5)
        check(run.alive(), "ended before any key")
        sway.type_key("-M", "alt", "-k", "Return", "-m", "alt")  # the window's own key for full screen
        fullscreen = wait_until(lambda: b'"fullscreen_mode": 1' in sway.run("swaymsg", "-t", "get_tree").stdout, 5,
                                interval=0.1)
        check(fullscreen, "Alt+Enter did not take the window to full screen")
        check(run.alive(), "Alt+Enter ended the run")
        sway.type_key("a")
        check_quiet_end(run)


@case
def wayland_close_ends_the_run(binary):
    with Sway(2) as sway, korvel_on(sway, binary, fixed_clock=False) as run:
        shown_on(sway, run)
        run.sleep_until(1.0)
        sway.run("swaymsg", "[app_id=korvel] kill")
        check_quiet_end(run)


@case
def wayland_sigterm_ends_by_the_signal(binary):
    with Sway(1) as sway, korvel_on(sway, binary, fixed_clock=False) as run:
        shown_on(sway, run)
        run.sleep_until(1.0)
        run.signal(signal.SIGTERM)
        check_ended(run, -signal.SIGTERM)
        check_terminal_restored(run)




def shells_in(sway):
    """The shells of the windows sway has: "xdg_shell", "xwayland"."""
    return re.findall(r'"shell": "(\w+)"', sway.run("swaymsg", "-t", "get_tree").stdout.decode())


@case
def wayland_desktop_gives_the_x_window_when_sdl_is_told_x11(binary):
    # The documented way to the other window on a Wayland desktop: the X
    # window, through sway's Xwayland; without it, korvel's own.
    with Sway(1, xwayland=True) as sway:
        for told, shell in (({"SDL_VIDEODRIVER": "x11"}, "xwayland"), ({}, "xdg_shell")):
            with korvel_on(sway, binary, fixed_clock=False, env=told) as run:
                shown = wait_until(lambda: shells_in(sway), ENDS_SOON, interval=0.1)
                check(shown == [shell], "sway has %r windows, %r told; output %r" % (shown, told, run.output()))
                run.signal(signal.SIGTERM)
                check_ended(run, -signal.SIGTERM)
            check(wait_until(lambda: not shells_in(sway), 5, interval=0.1), "the window stayed")


# --- weston -------------------------------------------------------------------

def shown_on_weston(weston, run):
    """Waits until weston's output shows anything but black."""
    shown = wait_until(lambda: not run.alive() or any(value & 0xFFFFFF for row in weston.shot().rows[::8]
                                                       for value in row), ENDS_SOON, interval=0.2)
    check(shown and run.alive(), "nothing on weston's output after %.1f s; the program %s; output %r" % (
        run.elapsed(), "runs" if run.alive() else "ended with %r" % run.proc.returncode, run.output()))


# 1280 x 720 logical pixels: at scale 1 the picture at 1, at scale 2 (2560 x
# 1440 pixels) at 3.
for _scale in (1, 2):
    def _exact_on_weston(binary, scale=_scale):
        check_exact_on(binary, Weston(scale), 3.0, shown_on_weston)
    _exact_on_weston.__name__ = "wayland_exact_on_weston_at_output_scale_%d" % _scale
    case(_exact_on_weston)


@case
def wayland_on_weston_key_in_bouncer_phase_ends_the_run(binary):
    with Weston(1) as weston, korvel_on(weston, binary, fixed_clock=False) as run:
        shown_on_weston(weston, run)
        run.sleep_until(e2e_checks.TIMING.first_poll + 0.5)
        weston.press("shift")  # Shift alone is no key
        time.sleep(0.5)
        check(run.alive(), "Shift alone ended the run")
        weston.press("a")
        check_quiet_end(run)


@case
def wayland_on_weston_without_a_seat_takes_terminal_keys(binary):
    # Headless weston has no seat at all: no keyboard, no pointer. The
    # window shows, and the terminal's key ends the run in the bouncer.
    with Weston(1, headless=True) as weston, korvel_on(weston, binary, fixed_clock=False) as run:
        run.sleep_until(e2e_checks.TIMING.first_poll + 0.5)
        check(run.alive(), "ended with %r before any key; output %r" % (run.proc.returncode, run.output()))
        run.type(b"a")
        check_quiet_end(run)


def content_corner(shot):
    """The top left corner of the first run of 640 black pixels along a row:
    the first row of the picture in a window among others."""
    for y, row in enumerate(shot.rows):
        run = 0
        for x, value in enumerate(row):
            run = run + 1 if value & 0xFFFFFF == 0 else 0
            if run == 640:
                return x - 639, y
    return None


@case
def wayland_on_weston_desktop_decorated_by_libdecor(binary):
    # weston offers no xdg-decoration: libdecor's title bar goes above the
    # picture, which stays exact in the window and then full screen.
    with Weston(1, desktop=True) as weston, korvel_on(weston, binary) as run:
        shown_on_weston(weston, run)
        # Early in the bloom, while the picture's first row is all black.
        run.sleep_until(1.5)
        frozen_at = run.elapsed()
        lines = frozen_by_report(None, run)
        shot = weston.shot()
        corner = content_corner(shot)
        check(corner and corner[1] >= 16, "no window with a bar above it: the picture's first row at %r" % (corner,))
        left, top = corner
        bar = {value & 0xFFFFFF for row in shot.rows[top - 16:top] for value in row[left:left + 640]}
        check(len(bar) > 1, "one colour above the picture, %r: no title bar" % bar)
        check_picture_is_a_frame(binary, shot, left, top, 1, lines, frozen_at)
        weston.press("alt+Return")
        time.sleep(1.0)
        check(run.alive(), "Alt+Enter ended the run")
        left, top, size = weston.PLACE  # the same frozen picture, full screen
        check_picture_is_a_frame(binary, weston.shot(), left, top, size, lines, frozen_at)
        run.type(b"k")
        check_ended(run, 255)


def check_compositor_gone(binary, compositor, shown):
    with compositor, korvel_on(compositor, binary, fixed_clock=False) as run:
        shown(compositor, run)
        run.sleep_until(2.0)
        compositor.kill()
        gone = time.monotonic()
        check(run.wait_for_output(PROMPT, timeout=ENDS_SOON), "no report; output %r" % run.output())
        took = time.monotonic() - gone
        check(took < 1.0, "the report came %.2f s after the compositor went" % took)
        check(re.fullmatch(report_pattern(b"Illegal function call") + b"\r\n" + re.escape(PROMPT), run.output()),
              "report %r" % run.output())
        # The prompt waits for the terminal's key without spinning.
        before = cpu_seconds(run.proc.pid)
        time.sleep(1.0)
        used = cpu_seconds(run.proc.pid) - before
        check(used < 0.1, "%.2f s of CPU in a second of waiting" % used)
        run.type(b" ")
        check_ended(run, 255)
        check_terminal_restored(run)


@case
def wayland_compositor_gone_reports_and_waits_calmly(binary):
    check_compositor_gone(binary, Sway(1), shown_on)


@case
def wayland_weston_gone_under_libdecor_reports_and_waits_calmly(binary):
    check_compositor_gone(binary, Weston(1, desktop=True), shown_on_weston)


@case
def wayland_on_weston_desktop_starts_full_screen_when_asked(binary):
    # Under libdecor too, --fullscreen starts the window full screen: the
    # picture at the output's largest whole scale, black all round, no title
    # bar; Alt+Enter then gives the decorated window.
    with Weston(1, desktop=True) as weston, korvel_on(weston, binary, arguments=("--fullscreen",)) as run:
        shown_on_weston(weston, run)
        run.sleep_until(1.5)  # early in the bloom, while the picture's first row is all black
        frozen_at = run.elapsed()
        lines = frozen_by_report(None, run)
        check_alone_at(binary, weston, weston.PLACE, lines, frozen_at)
        weston.press("alt+Return")
        check(wait_until(lambda: (content_corner(weston.shot()) or (0, 0))[1] >= 16, 5, interval=0.2),
              "Alt+Enter gave no window with a bar above it: the first black row of 640 at %r" % (
                  content_corner(weston.shot()),))
        check(run.alive(), "Alt+Enter ended the run")
        left, top = content_corner(weston.shot())
        check_picture_is_a_frame(binary, weston.shot(), left, top, 1, lines, frozen_at)
        run.type(b"k")
        check_ended(run, 255)
