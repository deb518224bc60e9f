#!/usr/bin/python3
"""Figures of the live show under a virtual X server, observed from outside the
processes, at three screens (1280x1024, 1920x1080, 3840x2160: the window
opens at 1x, 2x and 4x): the CPU of korvel and of the X server over one
whole pass that includes a wipe (the time of day fixed at 11:00:00.00 by
the test shim, so that every run draws the same pass), korvel's memory at
5 s and at the pass's end, the time from start to the first frame, and the
time from a key to the end of the run during the bouncer phase; beside
korvel's CPU, at the same time, the floor: a plain Xlib client
(korvel-plain-x-client) filling one 8 x 8 square a frame in a window of the
same size, sleeping to each 1/60 s, and its X server; and korvel's CPU from
its start to its window found (the libraries, the connection, the first
frame). CPU times are the scheduler's, to the nanosecond. Prints figures; it
is no test.

  bench/live_figures.py [RUNS]     RUNS: key-to-exit runs a screen (default 8)

KORVEL_BUILD=DIR measures the binaries of another release build instead of
building this one (DIR holds app/korvel, tools/record/korvel-record,
tests/libkorvel_fixed_realtime.so and bench/korvel-plain-x-client).
"""

import os, statistics, struct, subprocess, sys, threading, time
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from figures import argument, show_build, memory_kb, pass_seconds

BUILD, KORVEL, RECORDER, SHIM = show_build("korvel-plain-x-client")
from korvel_e2e import Korvel, Timing, Xvfb, find_window, wait_until, window_size

FLOOR = os.path.join(BUILD, "bench/korvel-plain-x-client")
RUNS = argument(1, 8, int)
TIMING = Timing(RECORDER)
SCREENS = ("1280x1024", "1920x1080", "3840x2160")
CLOCK = "11:00:00.00"


def cpu_seconds(pid):
    """CPU time of the process's running threads so far, to the nanosecond,
    from the scheduler's own count (/proc/PID/stat counts in 10 ms ticks,
    several per cent of a pass's CPU). korvel and Xvfb run on one thread."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as schedstat:
                total += int(schedstat.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total / 1e9


def fixed_clock_env(env):
    env = dict(env)
    env["LD_PRELOAD"] = SHIM
    env["KORVEL_FIXED_TIME"] = CLOCK
    return env


def window_mapped(env):
    info = subprocess.run(["xwininfo", "-name", "korvel"], env=env, capture_output=True, text=True).stdout
    return "IsViewable" in info


def anything_drawn(env, window):
    """Whether the window shows any pixel that is not black: a quick look at
    the raw screenshot, where black is all zero bytes."""
    data = subprocess.run(["xwd", "-id", window, "-silent"], env=env, capture_output=True).stdout
    fields = struct.unpack(">25I", data[:100])
    pixels = data[fields[0] + fields[19] * 12:]
    return pixels.count(0) < len(pixels)


def start_figures(screen):
    """Start to window shown (its first frame is presented as it is shown),
    and start to the first frame with the show's drawing in it."""
    with Xvfb(screen) as x, Korvel(KORVEL, x.env) as run:
        mapped = wait_until(lambda: window_mapped(x.env), 30, interval=0.002) and run.elapsed()
        window = find_window(x.env)
        drawn = wait_until(lambda: anything_drawn(x.env, window), 30, interval=0.0) and run.elapsed()
        return mapped, drawn


def pass_figures(screen, end):
    """CPU over the whole pass, from start to its end, of korvel and of the X
    server (less what the server spent before korvel started), and korvel's
    memory at 5 s and at the end."""
    with Xvfb(screen) as x:
        time.sleep(0.5)  # the server settled
        server_before = cpu_seconds(x.proc.pid)
        with Korvel(KORVEL, fixed_clock_env(x.env)) as run:
            window = find_window(x.env)
            pid = run.proc.pid
            start_up = cpu_seconds(pid)
            size = window_size(x.env, window)
            # The floor at the same time, in an X server of its own: the
            # machine's load falls on both alike.
            floor = []
            beside = threading.Thread(target=lambda: floor.append(floor_figures(screen, size, end - run.elapsed())))
            beside.start()
            run.sleep_until(5.0)
            rss_5, peak_5 = memory_kb(pid, "VmRSS"), memory_kb(pid, "VmHWM")
            run.sleep_until(end)
            korvel = cpu_seconds(pid)
            server = cpu_seconds(x.proc.pid) - server_before
            elapsed = run.elapsed()
            rss_end, peak_end = memory_kb(pid, "VmRSS"), memory_kb(pid, "VmHWM")
            alive = run.alive()
            beside.join()
        return dict(floor=floor[0], size=size, start_up=start_up, korvel=korvel / elapsed, server=server / elapsed, rss_5=rss_5, peak_5=peak_5,
                    rss_end=rss_end, peak_end=peak_end, alive=alive)


def floor_figures(screen, size, seconds):
    """CPU of the plain client (one small fill a frame in a window of korvel's
    size) and of the X server over as long as korvel's pass."""
    with Xvfb(screen) as x:
        time.sleep(0.5)  # the server settled
        server_before = cpu_seconds(x.proc.pid)
        started = time.monotonic()
        client = subprocess.Popen([FLOOR, str(size[0]), str(size[1]), "%.2f" % seconds], env=x.env)
        _, status, usage = os.wait4(client.pid, 0)
        client.returncode = os.waitstatus_to_exitcode(status)
        elapsed = time.monotonic() - started
        server = cpu_seconds(x.proc.pid) - server_before
    return dict(client=(usage.ru_utime + usage.ru_stime) / elapsed, server=server / elapsed,
                ok=client.returncode == 0)


def key_to_exit(screen, through_window, results):
    with Xvfb(screen) as x, Korvel(KORVEL, x.env) as run:
        window = find_window(x.env)
        run.sleep_until(TIMING.first_poll + 1.0)
        if through_window:
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=x.env, check=True)
            sent = time.monotonic()
            sender = subprocess.Popen(["xdotool", "key", "a"], env=x.env)
            run.proc.wait(30)
            results.append(time.monotonic() - sent)
            sender.wait(30)
        else:
            sent = time.monotonic()
            run.type(b"a")
            run.proc.wait(30)
            results.append(time.monotonic() - sent)


def latencies(screen, through_window):
    results = []
    for first in range(0, RUNS, 4):
        batch = [threading.Thread(target=key_to_exit, args=(screen, through_window, results))
                 for _ in range(min(4, RUNS - first))]
        for thread in batch:
            thread.start()
        for thread in batch:
            thread.join()
    return results


def median_ms(values):
    return "%.1f ms (max %.1f)" % (statistics.median(values) * 1000, max(values) * 1000)


print("korvel live figures: %s, %d cores" % (BUILD, len(os.sched_getaffinity(0))))
end = pass_seconds(RECORDER, CLOCK)
print("one pass at %s: %.2f s; key-to-exit: median of %d runs a screen" % (CLOCK, end, RUNS))
rows = []
for screen in SCREENS:
    figures = pass_figures(screen, end)
    floor = figures["floor"]
    mapped, drawn = start_figures(screen)
    terminal = latencies(screen, False)
    window = latencies(screen, True)
    rows.append((screen, figures, floor))
    width, height = figures["size"]
    print("\nscreen %s, window %dx%d (%dx)%s" % (screen, width, height, width // 640,
                                                 "" if figures["alive"] else "  THE RUN ENDED EARLY"))
    print("  CPU over the pass:   korvel %5.2f %%, X server %5.2f %%, together %5.2f %% of a core"
          % (figures["korvel"] * 100, figures["server"] * 100, (figures["korvel"] + figures["server"]) * 100))
    together = figures["korvel"] + figures["server"]
    plain = floor["client"] + floor["server"]
    print("  the floor, a plain Xlib client filling 8x8 a frame: client %5.2f %%, X server %5.2f %%, together "
          "%5.2f %%%s" % (floor["client"] * 100, floor["server"] * 100, plain * 100, "" if floor["ok"] else
                          "  THE CLIENT FAILED"))
    print("  korvel + X against the floor: %.2f x (target at most 1.3)" % (together / plain))
    print("  korvel's CPU from start to its window found: %.1f ms" % (figures["start_up"] * 1000))
    print("  memory at 5 s:       %6.1f MB resident, peak %.1f MB" % (figures["rss_5"] / 1024, figures["peak_5"] / 1024))
    print("  memory at the end:   %6.1f MB resident, peak %.1f MB"
          % (figures["rss_end"] / 1024, figures["peak_end"] / 1024))
    print("  start to window shown with its first frame: %6.1f ms" % (mapped * 1000))
    print("  start to first frame with drawing:          %6.1f ms" % (drawn * 1000))
    print("  key to exit, bouncer phase: terminal %s; window %s, from starting xdotool"
          % (median_ms(terminal), median_ms(window)))

print("\n| screen | window (scale) | korvel | X server | together | plain client + X | against it | "
      "peak memory at 5 s / end |")
print("| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |")
for screen, figures, floor in rows:
    width, height = figures["size"]
    together = figures["korvel"] + figures["server"]
    plain = floor["client"] + floor["server"]
    print("| %s | %d × %d (%d×) | %.2f %% | %.2f %% | %.2f %% of a core | %.2f %% | %.2f× | %.1f / %.1f MB |"
          % (screen.replace("x", " × "), width, height, width // 640, figures["korvel"] * 100,
             figures["server"] * 100, together * 100, plain * 100, together / plain, figures["peak_5"] / 1024,
             figures["peak_end"] / 1024))
