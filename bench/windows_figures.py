#!/usr/bin/env python3
"""Figures of the Windows program under wine on a virtual X server, beside
the Linux window's in the same run, observed from outside the processes at
two screens (1024x768 and 1920x1080: both windows open at 1x and 2x): the
CPU of the program with wine's processes (its server and services) and of
the X server over one whole pass that includes a wipe (the time of day fixed
at 11:00:00.00: the tests' build of korvel.exe, the test shim for the Linux
one), the program's memory at 5 s and at the pass's end, and the time from
start to the first frame presented. Prints figures; it is no test.

    bench/windows_figures.py

KORVEL_BUILD=DIR measures another native release build (app/korvel,
tools/record/korvel-record, tests/libkorvel_fixed_realtime.so), and
KORVEL_WINDOWS_BUILD=DIR another windows build, instead of building them."""

import os
import subprocess
import sys
import tempfile
import time

import figures

NATIVE = figures.build("korvel", "korvel-record", "korvel_fixed_realtime")
WINDOWS = os.environ.get("KORVEL_WINDOWS_BUILD")
if not WINDOWS:
    subprocess.run(["cmake", "--preset", "windows"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "windows", "--target", "korvel_under_test"], check=True,
                   stdout=subprocess.DEVNULL)
    WINDOWS = os.path.join(figures.ROOT, "build", "windows")
WINDOWS = os.path.abspath(WINDOWS)
sys.path.insert(0, os.path.join(figures.ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(figures.ROOT, "tests", "windows"))
import wine_cases  # noqa: E402
from korvel_e2e import Korvel, find_window  # noqa: E402

CLOCK = "11:00:00.00"
SCREENS = (("1024x768", 1), ("1920x1080", 2))
wine_cases.BUILD = wine_cases.Build(WINDOWS, NATIVE)
PASS = figures.pass_seconds(wine_cases.BUILD.recorder, CLOCK)


def wine_processes(prefix):
    """The processes of the wine prefix: its server, services and programs."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as environ:
                if ("WINEPREFIX=" + prefix).encode() in environ.read().split(b"\0"):
                    found.append(int(name))
        except OSError:
            continue
    return found


def cpu_of(pids):
    total = 0.0
    for pid in pids:
        try:
            total += figures.cpu_seconds(pid)
        except OSError:
            pass
    return total


def split_by_role(prefix, pids, program):
    """{program, wine server, wine services: [pids]}."""
    roles = {"program": [], "wineserver": [], "services": []}
    for pid in pids:
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
                name = cmdline.read().split(b"\0")[0]
        except OSError:
            continue
        role = "program" if program.encode() in name else "wineserver" if name.endswith(b"wineserver64") or \
            name.endswith(b"wineserver") else "services"
        roles[role].append(pid)
    return roles


def program_pid(prefix, name):
    for pid in wine_processes(prefix):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
                if name.encode() in cmdline.read():
                    return pid
        except OSError:
            continue
    return None


def windows_pass(screen):
    with wine_cases.session(screen) as x, tempfile.TemporaryDirectory() as folder:
        prefix = x.env["WINEPREFIX"]
        time.sleep(0.5)  # the server and wine's services settled
        before = {pid: cpu_of([pid]) for pid in wine_processes(prefix)}
        server_before = figures.cpu_seconds(x.proc.pid)
        log = os.path.join(folder, "frames")
        # Wine's performance counter runs on the raw monotonic clock.
        started = time.clock_gettime(time.CLOCK_MONOTONIC_RAW)
        run = wine_cases.Run(dict(x.env, KORVEL_FRAME_LOG=log), wine_cases.BUILD.program("korvel_under_test.exe"))
        try:
            wine_cases.shown_window(x, run)
            pid = wine_cases.wait_until(lambda: program_pid(prefix, "korvel_under_test.exe"), 10)
            run.sleep_until(5.0)
            rss_5, peak_5 = figures.memory_kb(pid, "VmRSS"), figures.memory_kb(pid, "VmHWM")
            run.sleep_until(PASS)
            roles = split_by_role(prefix, wine_processes(prefix), "korvel_under_test.exe")
            used = {role: sum(cpu_of([pid]) - before.get(pid, 0.0) for pid in pids) for role, pids in roles.items()}
            server = figures.cpu_seconds(x.proc.pid) - server_before
            elapsed = run.elapsed()
            rss_end, peak_end = figures.memory_kb(pid, "VmRSS"), figures.memory_kb(pid, "VmHWM")
            alive = run.alive()
        finally:
            run.stop()
        with open(log) as lines:
            frames = [int(line) / 1e6 for line in lines if line.strip()]
    gaps = sorted(b - a for a, b in zip(frames, frames[1:]))
    return dict(program=used["program"] / elapsed, wineserver=used["wineserver"] / elapsed,
                services=used["services"] / elapsed, server=server / elapsed, rss_5=rss_5, peak_5=peak_5, rss_end=rss_end,
                peak_end=peak_end, alive=alive, first_frame=frames[0] - started, rate=(len(frames) - 1) / (
                    frames[-1] - frames[0]), worst_gap=gaps[-1] * 1000, gap_99=gaps[len(gaps) * 99 // 100] * 1000)


def linux_pass(screen):
    with wine_cases.Xvfb(screen) as x:
        time.sleep(0.5)
        server_before = figures.cpu_seconds(x.proc.pid)
        env = dict(x.env, LD_PRELOAD=os.path.join(NATIVE, "tests", "libkorvel_fixed_realtime.so"),
                   KORVEL_FIXED_TIME=CLOCK)
        with Korvel(os.path.join(NATIVE, "app", "korvel"), env) as run:
            find_window(x.env)
            pid = run.proc.pid
            run.sleep_until(5.0)
            rss_5 = figures.memory_kb(pid, "VmRSS")
            run.sleep_until(PASS)
            used = figures.cpu_seconds(pid)
            server = figures.cpu_seconds(x.proc.pid) - server_before
            elapsed = run.elapsed()
            rss_end, peak_end = figures.memory_kb(pid, "VmRSS"), figures.memory_kb(pid, "VmHWM")
            alive = run.alive()
    return dict(program=used / elapsed, wineserver=0.0, services=0.0, server=server / elapsed, rss_5=rss_5,
                rss_end=rss_end, peak_end=peak_end, alive=alive)


def main():
    print("one pass with a wipe at %s: %.1f s of virtual time; CPU in %% of one core" % (CLOCK, PASS))
    print("%-10s %-5s %-20s %7s %10s %9s %8s %7s  %s" % ("screen", "scale", "", "program", "wineserver",
                                                        "X server", "total", "+wine's", "memory KB (5 s, end, peak)"))
    print("%-10s %-5s %-20s %7s %10s %9s %8s %7s" % ("", "", "", "", "", "", "", "services"))
    for screen, scale in SCREENS:
        windows = windows_pass(screen)
        linux = linux_pass(screen)
        for name, figure in (("korvel.exe + wine", windows), ("korvel (Linux, SDL)", linux)):
            total = figure["program"] + figure["wineserver"] + figure["server"]
            print("%-10s %-5s %-20s %6.1f%% %9.1f%% %8.1f%% %7.1f%% %7s  %d %d %d%s" % (
                screen, "%dx" % scale, name, figure["program"] * 100, figure["wineserver"] * 100,
                figure["server"] * 100, total * 100, "%.1f%%" % (figure["services"] * 100) if figure["services"] else "",
                figure["rss_5"], figure["rss_end"], figure["peak_end"], "" if figure["alive"] else "  (ended early)"))
        print("%-10s %-5s korvel.exe: first frame %.2f s after start; %.2f frames a second, "
              "99%% of gaps within %.1f ms, the worst %.1f ms" % (
                  screen, "%dx" % scale, windows["first_frame"], windows["rate"], windows["gap_99"],
                  windows["worst_gap"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
