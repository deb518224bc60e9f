#!/usr/bin/python3
"""The recorder's videos of one pass (the clock at 11:00:00.00): for each
format its size and the CPU the recording takes on one core, and how many
times faster than the pass plays that is. The GIF is there to compare.
Then the MP4's peak memory at each scale.
Prints figures; it is no test.

  bench/video_figures.py [RUNS]     RUNS: recordings a format, the best kept (default 3)

KORVEL_BUILD=DIR measures the recorder of another release build instead of
building this one.
"""

import os, resource, subprocess, sys, tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from figures import argument, build

RECORDER = os.path.join(build("korvel-record"), "tools/record/korvel-record")
RUNS = argument(1, 3, int)
CLOCK = "11:00:00.00"
# One core of those this process may use.
CORE = sorted(os.sched_getaffinity(0))[0]
FORMATS = (
    ("WebM, VP9 lossless RGB", "--webm", "v.webm"),
    ("MP4, H.264 High 4:2:0, 2x", "--mp4", "v.mp4"),
    ("animated WebP, lossless", "--webp", "v.webp"),
    ("GIF (to compare)", "--gif", "v.gif"),
)


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def pass_seconds(folder):
    """How long the pass plays: its frames, from the WebM's packets."""
    path = os.path.join(folder, "v.webm")
    out = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-show_entries", "stream=nb_read_packets",
                          "-of", "csv=p=0", path], check=True, capture_output=True, text=True).stdout
    return int(out.strip()) / 60


with tempfile.TemporaryDirectory(prefix="korvel-video-figures-") as folder:
    rows = []
    for what, option, name in FORMATS:
        path = os.path.join(folder, name)
        best = None
        for _ in range(RUNS):
            before = children_cpu()
            subprocess.run(["taskset", "-c", str(CORE), RECORDER, "--clock", CLOCK, option, path],
                           check=True, stderr=subprocess.DEVNULL)
            cpu = children_cpu() - before
            best = cpu if best is None else min(best, cpu)
        rows.append((what, os.path.getsize(path), best))
    seconds = pass_seconds(folder)
    print("One pass at --clock %s: %d frames of 1/60 s, %.3f s; one core (CPU %d), best of %d"
          % (CLOCK, round(seconds * 60), seconds, CORE, RUNS))
    print()
    print("| format | size | CPU per pass | encode speed |")
    print("| --- | ---: | ---: | ---: |")
    for what, size, cpu in rows:
        print("| %s | %.2f MB | %.2f s | %.1fx real time |" % (what, size / 1e6, cpu, seconds / cpu))
    # The MP4's peak memory, on every core this process may use.
    print()
    for scale in ("1", "2", "4"):
        child = subprocess.Popen([RECORDER, "--clock", CLOCK, "--mp4", os.path.join(folder, "m.mp4"),
                                  "--video-scale", scale], stderr=subprocess.DEVNULL)
        peak_kb = os.wait4(child.pid, 0)[2].ru_maxrss
        print("MP4 at --video-scale %s: peak RSS %.0f MB" % (scale, peak_kb / 1024))

