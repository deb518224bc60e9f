#!/usr/bin/python3
"""Figures of the show in real xterm (-ti vt340, 90 x 34 cells of 8 x 16) under
a virtual X server, over one whole pass with a wipe (the time of day stopped
at 11:00:00.00): bytes written to the terminal per second (average and the
worst second), korvel's and xterm's CPU, and the round trip of the frames'
tokens, which bounds how far the terminal's picture is behind the show.
Prints figures; it is no test.

  bench/terminal_figures.py [SCREENSHOT.png]
"""

import json, os, statistics, subprocess, sys, tempfile, time
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from figures import argument, show_build, cpu_seconds

BUILD, KORVEL, RECORDER, SHIM = show_build()
from korvel_e2e import Screenshot, Xvfb, wait_until

CLOCK = "11:00:00.00"
screenshot_path = argument(1, "")


with tempfile.TemporaryDirectory() as folder:
    trace = os.path.join(folder, "trace")
    subprocess.run([RECORDER, "--clock", CLOCK, "--passes", "1", "--timed", "--trace", trace], check=True)
    with open(trace) as lines:
        calls = [line.split() for line in lines]
    pass_seconds = float(calls[-1][0]) / 1000
    wipe = len(calls) > 1460
    notes = os.path.join(folder, "notes")
    with Xvfb() as x:
        env = dict(x.env, LD_PRELOAD=SHIM, KORVEL_FIXED_TIME=CLOCK)
        xterm = subprocess.Popen(
            ["xterm", "-ti", "vt340", "-fn", "8x16", "-geometry", "90x34", "-xrm", "XTerm*disallowedWindowOps:",
             "-xrm", "XTerm*maxGraphicSize:1600x1200", "-e", sys.executable, os.path.abspath("bench/terminal_relay.py"),
             notes, KORVEL], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        korvel = int(wait_until(lambda: os.path.exists(notes + ".pid") and open(notes + ".pid").read(), 30))
        started = time.monotonic()
        korvel_cpu, xterm_cpu = cpu_seconds(korvel), cpu_seconds(xterm.pid)
        if screenshot_path:
            time.sleep(min(6.0, pass_seconds / 3))
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "xterm"], env=x.env,
                                    capture_output=True, text=True).stdout.split()[0]
            Screenshot(x.env, window).save_png(screenshot_path)
        time.sleep(max(0.0, pass_seconds - (time.monotonic() - started)))
        elapsed = time.monotonic() - started
        korvel_cpu, xterm_cpu = cpu_seconds(korvel) - korvel_cpu, cpu_seconds(xterm.pid) - xterm_cpu
        os.kill(korvel, 15)
        wait_until(lambda: os.path.exists(notes), 10)
        xterm.wait(10)
    with open(notes) as kept:
        seen = json.load(kept)
    seconds = {int(k): v for k, v in seen["per_second"].items()}
    whole = [seconds.get(s, 0) for s in range(0, int(pass_seconds))]
    trips = sorted(seen["round_trips"][1:])  # the first answers the start's query
    print("per second (KB):", " ".join(str(v // 1000) for v in whole))
    # Frames go out at most 100 ms apart while changes wait; longer gaps are
    # stretches where the show's drawing changed no pixel (the bouncer over
    # its own trail, the show's pauses), listed for a look.
    start = seen["sent"][0]
    sent = [t for t in seen["sent"][1:] if t - start < pass_seconds]
    gaps = sorted(b - a for a, b in zip(sent, sent[1:]))
    long_gaps = [(round(a - start, 2), round(1000 * (b - a))) for a, b in zip(sent, sent[1:]) if b - a > 0.11]
    print("one pass%s: %.1f s of show, %d frames sent" % (" with a wipe" if wipe else "", pass_seconds, len(trips)))
    print("bytes to the terminal: average %.1f KB/s, worst second %.1f KB/s (%d KB in all)"
          % (sum(whole) / len(whole) / 1000, max(whole) / 1000, sum(whole) // 1000))
    print("korvel CPU: %.1f %% of a core; xterm CPU: %.1f %% of a core" % (100 * korvel_cpu / elapsed,
                                                                        100 * xterm_cpu / elapsed))
    print("round trip of a frame's token: median %.1f ms, 99th percentile %.1f ms, worst %.1f ms"
          % (1000 * statistics.median(trips), 1000 * trips[int(len(trips) * 0.99)], 1000 * trips[-1]))
    print("time between frames: median %.1f ms, 99th percentile %.1f ms; longer than 110 ms (at s, ms): %s"
          % (1000 * statistics.median(gaps), 1000 * gaps[int(len(gaps) * 0.99)], long_gaps))
