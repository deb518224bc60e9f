#!/usr/bin/python3
"""Figures of the live show on real compositors without a GPU: headless sway
(pixman) at output scales 1, 2 and 1.5 of a 1920 x 1080 output, and weston
(X11 back end on Xvfb, pixman, kiosk shell) at 1 and 2 of 1280 x 720
logical pixels: korvel's own Wayland window beside its X window through
the compositor's Xwayland (SDL_VIDEODRIVER=x11), each over one whole pass
with a wipe (the time of day fixed at 11:00:00.00 by the test shim),
measured one after the other in the same minutes. For each: the CPU of
korvel, of the compositor (weston with the Xvfb it shows its output on)
and of Xwayland as shares of a core over the pass, korvel's peak memory,
and how exact the picture is mid-wipe (the compositor's picture of the
output: the share of non-black pixels off the 16 colours,
how many colours it has, and the block: the common divisor of the runs of
one colour along its rows). Prints figures; it is no test.
KORVEL_FIGURES_SHOTS=DIR keeps those pictures as PNGs there.

  bench/wayland_figures.py [RUNS]   RUNS: e.g. "sway:1 weston:2" (default: all)

KORVEL_BUILD=DIR measures the binaries of another release build.
"""

import math, os, sys, time
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from figures import show_build, cpu_seconds, memory_kb, pass_seconds

BUILD, KORVEL, RECORDER, SHIM = show_build()
from korvel_e2e import PALETTE, Korvel, wait_until
from compositors import Sway, Weston

CLOCK = "11:00:00.00"
WIPE_MIDDLE = 23.5
END = pass_seconds(RECORDER, CLOCK)
ON_PALETTE = {r << 16 | g << 8 | b for r, g, b in PALETTE}


def exactness(shot):
    """The share of lit pixels off the palette, how many colours there are,
    and the block: the greatest common divisor of the lengths of the runs of
    one colour along the rows between their first and last change (2 where
    each picture pixel is a 2 x 2 block; 1 where blocks of 1 and 2 pixels
    alternate)."""
    lit = off = 0
    colours = set()
    block = 0
    for row in shot.rows:
        last = None  # the black from the edge to the first change is no block
        for x in range(1, len(row)):
            value = row[x]
            if value != row[x - 1]:
                block = math.gcd(block, x - last) if last is not None else block
                last = x
            if value:
                lit += 1
                colours.add(value)
                off += value not in ON_PALETTE
    return (100.0 * off / lit if lit else 0.0), len(colours) + 1, block


def measure(compositor, path):
    with compositor:
        env = dict(compositor.env, LD_PRELOAD=compositor.copy(SHIM), KORVEL_FIXED_TIME=CLOCK)
        if path == "xwayland":
            env["SDL_VIDEODRIVER"] = "x11"
        else:
            env.pop("DISPLAY", None)
        time.sleep(1.0)  # the compositor settled
        servers = [compositor.proc.pid] + ([compositor.x.proc.pid] if hasattr(compositor, "x") else [])
        before = [cpu_seconds(pid) for pid in servers]
        with Korvel(compositor.copy(KORVEL), env, as_user=compositor.as_user()) as run:
            started = time.monotonic()
            # weston starts its Xwayland when the first X client comes.
            xwayland = path == "xwayland" and wait_until(compositor.xwayland_pid, 20, interval=0.05)
            xwayland_before = cpu_seconds(xwayland) if xwayland else 0.0
            run.sleep_until(WIPE_MIDDLE)
            shot = compositor.shot()
            off, colours, block = exactness(shot)
            if os.environ.get("KORVEL_FIGURES_SHOTS"):
                shot.save_png(os.path.join(os.environ["KORVEL_FIGURES_SHOTS"], "%s-%s-%s.png" % (
                    type(compositor).__name__.lower(), path, compositor.scale)))
            run.sleep_until(END)
            elapsed = time.monotonic() - started
            korvel = cpu_seconds(run.proc.pid)
            server = sum(cpu_seconds(pid) - was for pid, was in zip(servers, before))
            xwayland = cpu_seconds(xwayland) - xwayland_before if xwayland else 0.0
            peak = memory_kb(run.proc.pid, "VmHWM")
            alive = run.alive()
        # The compositor's own work while the shot was taken is the shot's,
        # not the show's: small beside a pass, and the same for both paths.
        return dict(korvel=100 * korvel / elapsed, server=100 * server / elapsed, xwayland=100 * xwayland / elapsed,
                    peak=peak, off=off, colours=colours, block=block, alive=alive)


print("one pass with a wipe: %.1f s; sway headless, 1920x1080 pixels; weston on Xvfb, 1280x720 logical" % END)
print("%-7s %-6s %-9s %8s %11s %9s %8s %9s %12s %8s %6s" % (
    "server", "scale", "path", "korvel", "compositor", "Xwayland", "total", "peak MB", "off-palette", "colours",
    "block"))
for named in sys.argv[1:] or "sway:1 sway:2 sway:1.5 weston:1 weston:2".split():
    server, scale = named.split(":")
    for path in ("native", "xwayland"):
        compositor = Sway(scale, xwayland=path == "xwayland", bare=True) if server == "sway" else \
            Weston(int(scale), xwayland=path == "xwayland")
        f = measure(compositor, path)
        total = f["korvel"] + f["server"] + f["xwayland"]
        print("%-7s %-6s %-9s %7.2f%% %10.2f%% %8.2f%% %7.2f%% %9.1f %11.2f%% %8d %6d%s" % (
            server, scale, path, f["korvel"], f["server"], f["xwayland"], total, f["peak"] / 1024, f["off"],
            f["colours"], f["block"], "" if f["alive"] else "  (ended early)"), flush=True)
