#!/usr/bin/python3
"""Memory stays flat however long the show runs: the peak resident set size of
a 20-pass and of a 2,000-pass recording (--raw only, release build), each
the largest of three runs, measured with GNU time. Also a 10-pass and a
100-pass recording that streams a timed trace and a GIF (to /dev/null).
Exits 1 when a long run's peak is above its short run's by more than the
run-to-run noise of address-space randomisation (64 kB).

  bench/memory_flat.py

KORVEL_BUILD=DIR runs the recorder of another release build instead of
building this one.
"""

import os
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from figures import build, peak_kb_and_seconds  # noqa: E402

RECORDER = os.path.join(build("korvel-record"), "tools/record/korvel-record")
NOISE_KB = 64


def peak_kb(*options):
    """The largest peak of three runs, and the last run's time."""
    best = 0
    for _ in range(3):
        kb, seconds, _ = peak_kb_and_seconds([RECORDER, "--clock", "12:00:00.00", *options])
        best = max(best, kb)
    return best, seconds


def compare(what, short, long, *options):
    short_kb, short_s = peak_kb("--passes", str(short), *options)
    long_kb, long_s = peak_kb("--passes", str(long), *options)
    print("%-28s %6s passes: %6s kB peak (%s s)   %6s passes: %6s kB peak (%s s)"
          % (what, short, short_kb, short_s, long, long_kb, long_s))
    if long_kb > short_kb + NOISE_KB:
        print("memory_flat: %s grows with the run" % what, file=sys.stderr)
        return False
    return True


with tempfile.TemporaryDirectory() as scratch:
    flat = [compare("--raw", 20, 2000, "--raw", os.path.join(scratch, "picture.raw")),
            compare("--trace --timed --gif", 10, 100, "--trace", "/dev/null", "--timed", "--gif", "/dev/null")]
sys.exit(0 if all(flat) else 1)
