#!/usr/bin/env bash
# Figures of the live show under a virtual X server, observed from outside the
# process: CPU share and memory over 20 s of the show, the time from start to
# the first presented frame, and the time from a key to the end of the run
# during the bouncer phase. Prints figures; it is no test.
#
#   bench/live_figures.sh [RUNS]     RUNS: key-to-exit runs (default 12)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target korvel korvel-record >/dev/null

exec python3 - "${1:-12}" <<'PYTHON'
import os, statistics, struct, subprocess, sys, threading, time
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, "tests/e2e")
from korvel_e2e import Korvel, Timing, Xvfb, find_window, wait_until

KORVEL = os.path.abspath("build/release/app/korvel")
RECORDER = os.path.abspath("build/release/tools/record/korvel-record")
RUNS = int(sys.argv[1])
TIMING = Timing(RECORDER)
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def memory_kb(pid, name):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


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


def start_figures():
    """Start to window shown (its first frame is presented as it is shown),
    and start to the first frame with the show's drawing in it."""
    with Xvfb() as x, Korvel(KORVEL, x.env) as run:
        mapped = wait_until(lambda: window_mapped(x.env), 30, interval=0.002) and run.elapsed()
        window = find_window(x.env)
        drawn = wait_until(lambda: anything_drawn(x.env, window), 30, interval=0.0) and run.elapsed()
        return mapped, drawn


def steady_figures():
    with Xvfb() as x, Korvel(KORVEL, x.env) as run:
        find_window(x.env)
        pid = run.proc.pid
        run.sleep_until(5.0)
        cpu_at_5, rss_at_5, peak_at_5 = cpu_seconds(pid), memory_kb(pid, "VmRSS"), memory_kb(pid, "VmHWM")
        run.sleep_until(20.0)
        cpu_at_20, rss_at_20, peak_at_20 = cpu_seconds(pid), memory_kb(pid, "VmRSS"), memory_kb(pid, "VmHWM")
        threads = memory_kb(pid, "Threads")
        return (cpu_at_20 / run.elapsed(), (cpu_at_20 - cpu_at_5) / 15.0, rss_at_5, peak_at_5, rss_at_20, peak_at_20,
                threads)


def key_to_exit(through_window, results):
    with Xvfb() as x, Korvel(KORVEL, x.env) as run:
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


def latencies(through_window):
    results = []
    for first in range(0, RUNS, 4):
        batch = [threading.Thread(target=key_to_exit, args=(through_window, results))
                 for _ in range(min(4, RUNS - first))]
        for thread in batch:
            thread.start()
        for thread in batch:
            thread.join()
    return results


def xdotool_alone():
    with Xvfb() as x:
        began = time.monotonic()
        for _ in range(10):
            subprocess.run(["xdotool", "key", "a"], env=x.env, check=True)
        return (time.monotonic() - began) / 10


print("korvel live figures (Xvfb 1280x1024, window 640x480, %d cores)" % len(os.sched_getaffinity(0)))
mapped, drawn = start_figures()
print("start to window shown with its first frame: %6.1f ms" % (mapped * 1000))
print("start to first frame with drawing:          %6.1f ms" % (drawn * 1000))
average, steady, rss5, peak5, rss20, peak20, threads = steady_figures()
print("CPU over 20 s of the show:                  %6.2f %% of a core (%.2f %% from 5 s to 20 s)"
      % (average * 100, steady * 100))
print("memory at 5 s:                              %6.1f MB resident, peak %.1f MB" % (rss5 / 1024, peak5 / 1024))
print("memory at 20 s:                             %6.1f MB resident, peak %.1f MB" % (rss20 / 1024, peak20 / 1024))
print("threads:                                    %6d" % threads)
terminal = latencies(False)
print("key to exit, terminal key, bouncer phase:   %6.1f ms median of %d (max %.1f)"
      % (statistics.median(terminal) * 1000, len(terminal), max(terminal) * 1000))
window = latencies(True)
alone = xdotool_alone()
print("key to exit, window key, bouncer phase:     %6.1f ms median of %d (max %.1f), counted from starting"
      " xdotool" % (statistics.median(window) * 1000, len(window), max(window) * 1000))
print("xdotool key alone, start to end:            %6.1f ms" % (alone * 1000))
PYTHON
