#!/usr/bin/python3
"""Soak: the show for many passes through the recorder, in the
AddressSanitizer + UndefinedBehaviorSanitizer build, with a different clock
reading at every reseed. Prints the peak resident set size after a short run
and after the long one (a leak or a growing buffer makes them differ) and the
long run's time. Exits 1 when the sanitizers report anything or the long
run's peak is above the short one's by more than the run-to-run noise of
the sanitizer build (up to about 500 kB between runs of the same length,
with address-space randomisation; a leak of even a few bytes a drawing call
would show as megabytes).

  bench/soak.py [PASSES]      (default 10000; the short run is 100 passes)

KORVEL_BUILD=DIR runs the recorder of another build instead of building the
asan preset.
"""

import os
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from figures import argument, build, peak_kb_and_seconds  # noqa: E402

LONG_PASSES = argument(1, 10000, int)
SHORT_PASSES = 100
NOISE_KB = 1024
RECORDER = os.path.join(build("korvel-record", preset="asan"), "tools/record/korvel-record")


def clock_readings(passes):
    """One reading a pass, each 864.13 s after the last, round the day."""
    readings, t = [], 0
    for _ in range(passes):
        t = (t + 86413) % 8640000
        readings.append("%02d:%02d:%02d.%02d" % (t // 360000, t // 6000 % 60, t // 100 % 60, t % 100))
    return ",".join(readings)


def measure(passes, clock, folder):
    kb, seconds, reported = peak_kb_and_seconds(
        [RECORDER, "--clock", clock, "--passes", str(passes), "--raw", os.path.join(folder, "last.raw")])
    if reported:
        print("soak: the run of %d passes reported:\n%s" % (passes, reported), file=sys.stderr, end="")
        sys.exit(1)
    return kb, seconds


clock = clock_readings(LONG_PASSES)
with tempfile.TemporaryDirectory() as work:
    short_kb, short_s = measure(SHORT_PASSES, clock, work)
    long_kb, long_s = measure(LONG_PASSES, clock, work)
print("peak RSS after %d passes: %d kB (%s s)" % (SHORT_PASSES, short_kb, short_s))
print("peak RSS after %d passes: %d kB" % (LONG_PASSES, long_kb))
print("run time of %d passes: %s s" % (LONG_PASSES, long_s))
if long_kb > short_kb + NOISE_KB:
    print("soak: the peak grew by %d kB" % (long_kb - short_kb), file=sys.stderr)
    sys.exit(1)
print("soak: no growth (difference %d kB, noise allowance %d kB)" % (long_kb - short_kb, NOISE_KB))
