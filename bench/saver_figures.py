#!/usr/bin/python3
"""Figures of the show in a given window, as a screen locker runs it, under a
virtual X server, observed from outside: over one whole pass with a wipe
(the time of day fixed at 11:00:00.00), the CPU of korvel and of the X
server, and korvel's memory, in a window filling a 1280 x 1024 and a
3840 x 2160 screen; then how long korvel takes to end after SIGTERM.
Prints figures; it is no test.

  bench/saver_figures.py [RUNS]     RUNS: SIGTERM runs (default 10)
  bench/saver_figures.py --soak S   instead: resident memory every S/12
                                    seconds over S seconds of the show
"""

import os, random, select, statistics, subprocess, sys, time
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from figures import argument, show_build, cpu_seconds, memory_kb, pass_seconds

BUILD, KORVEL, RECORDER, SHIM = show_build()
from Xlib import X, display as xdisplay


SOAK = argument(2, 0, int) if argument(1, "") == "--soak" else 0
RUNS = 0 if SOAK else argument(1, 10, int)


class Screen:
    """A virtual X server of the given size with one window covering it."""

    def __init__(self, width, height):
        self.width, self.height = width, height

    def __enter__(self):
        while True:  # a number no server uses, nor has just given up
            number = random.randrange(30000, 32000)
            if not os.path.exists("/tmp/.X%d-lock" % number) and not os.path.exists("/tmp/.X11-unix/X%d" % number):
                break
        ready_read, ready_write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", ":%d" % number, "-displayfd", str(ready_write), "-nolisten", "tcp", "-noreset", "-screen", "0",
             "%dx%dx24" % (self.width, self.height)], pass_fds=(ready_write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(ready_write)
        select.select([ready_read], [], [], 30)
        os.read(ready_read, 16)
        os.close(ready_read)
        self.env = dict(os.environ, DISPLAY=":%d" % number)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.connection = xdisplay.Display(":%d" % number)
        screen = self.connection.screen()
        self.window = screen.root.create_window(0, 0, self.width, self.height, 0, screen.root_depth, X.InputOutput,
                                                X.CopyFromParent, background_pixel=screen.black_pixel)
        self.window.map()
        self.connection.sync()
        return self

    def __exit__(self, *exc):
        self.connection.close()
        self.server.terminate()
        self.server.wait()


def start(screen, fixed_time=None):
    env = dict(screen.env)
    if fixed_time:
        env.update(LD_PRELOAD=SHIM, KORVEL_FIXED_TIME=fixed_time)
    return subprocess.Popen([KORVEL, "--window-id", str(screen.window.id)], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pass_figures(width, height, length):
    with Screen(width, height) as screen:
        proc = start(screen, "11:00:00.00")
        began = time.monotonic()
        time.sleep(1.0)
        korvel_1, server_1 = cpu_seconds(proc.pid), cpu_seconds(screen.server.pid)
        time.sleep(4.0)
        rss_5 = memory_kb(proc.pid, "VmRSS")
        time.sleep(max(0.0, length - (time.monotonic() - began)))
        korvel_end, server_end = cpu_seconds(proc.pid), cpu_seconds(screen.server.pid)
        rss_end, peak = memory_kb(proc.pid, "VmRSS"), memory_kb(proc.pid, "VmHWM")
        span = time.monotonic() - began - 1.0
        proc.terminate()
        proc.wait()
        return ((korvel_end - korvel_1) / span * 100, (server_end - server_1) / span * 100, rss_5 / 1024,
                rss_end / 1024, peak / 1024)


def sigterm_ms(screen):
    proc = start(screen)
    time.sleep(2.0 + random.random())
    began = time.monotonic()
    proc.terminate()
    proc.wait()
    return (time.monotonic() - began) * 1000


def soak(seconds):
    with Screen(1280, 1024) as screen:
        proc = start(screen)
        began = time.monotonic()
        print("resident memory of korvel in a 1280 x 1024 window, every %d s:" % (seconds // 12))
        for step in range(13):
            time.sleep(max(0.0, 5.0 + step * (seconds // 12) - (time.monotonic() - began)))
            print("  %6.0f s  %.1f MB (peak %.1f MB), CPU so far %.2f %% of a core" % (
                time.monotonic() - began, memory_kb(proc.pid, "VmRSS") / 1024, memory_kb(proc.pid, "VmHWM") / 1024,
                cpu_seconds(proc.pid) / (time.monotonic() - began) * 100), flush=True)
        proc.terminate()
        proc.wait()


if SOAK:
    soak(SOAK)
    sys.exit(0)
length = pass_seconds(RECORDER, "11:00:00.00")
print("one pass with a wipe, from 1 s to its end at %.1f s (fixed time of day 11:00:00.00)" % length)
print("| screen, window | scale | korvel CPU | X server CPU | together | RSS at 5 s | RSS at end | peak |")
print("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
for width, height, scale in ((1280, 1024, 2), (3840, 2160, 4)):
    korvel, server, rss_5, rss_end, peak = pass_figures(width, height, length)
    print("| %d x %d | %d | %.2f %% | %.2f %% | %.2f %% | %.1f MB | %.1f MB | %.1f MB |" % (
        width, height, scale, korvel, server, korvel + server, rss_5, rss_end, peak))
with Screen(1280, 1024) as screen:
    times = [sigterm_ms(screen) for _ in range(RUNS)]
print("SIGTERM to the end of the process: median %.1f ms, worst %.1f ms of %d" % (
    statistics.median(times), max(times), RUNS))
