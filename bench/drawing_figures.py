#!/usr/bin/python3
"""The drawing path's speed beside its yardsticks, each ratio beside its
target, from a release build that is already there (this builds nothing):
  - korvel-bench's outline workloads against the plain drawer that tests
    every point (_Reference), drawn as the recorder draws (one box told a
    call) and as for a live display (_Tiles: the tiles written marked);
  - the CPU of an unpaced 100-pass `korvel-record --raw /dev/null` against
    korvel-plain-show, the same show drawn through the plain drawer alone
    (both give the same last picture: checked first).
Runs of the two sides alternate, so that the machine's load falls on both.
Prints a Markdown table of figures, the machine and the date; it is no test.

  bench/drawing_figures.py [RUNS]     RUNS: recordings of each kind (default 9)

KORVEL_BUILD=DIR reads another release build (default build/release).
"""

import json, os, platform, resource, statistics, subprocess, sys, tempfile, time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from figures import argument, built

BUILD = built("bench/korvel-bench", "bench/korvel-plain-show", "tools/record/korvel-record")
BENCH = os.path.join(BUILD, "bench/korvel-bench")
PLAIN = os.path.join(BUILD, "bench/korvel-plain-show")
RECORDER = os.path.join(BUILD, "tools/record/korvel-record")
RUNS = argument(1, 9, int)
CLOCK = "11:00:00.00"
PASSES = "100"

# Benchmark, what it draws, and the least speed-up over the reference.
WORKLOADS = [
    ("RingGrowth", "radii 1 to 130 about (320, 240)", 3.0),
    ("EdgeRings", "radii 1 to 130 about (3, 240)", None),
    ("Bouncer", "700 circles of radius 20 bouncing between the walls", 2.0),
    ("WipeCircle", "radii 1 to 1000 about (320, 240)", 14.0),
    ("WipeAspect", "the same with aspect 2", 4.5),
    ("CircleRoundTheScreen", "radius 1000 about (320, 240), wholly off the screen", 50.0),
]
MOST_RECORDING_SHARE = 0.30


def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return "%s, %d cores (one used), Linux %s" % (model, os.cpu_count(), platform.release())


def benchmark_medians():
    names = "|".join(name for name, _, _ in WORKLOADS)
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([BENCH, "--benchmark_filter=BM_(%s)(_Tiles|_Reference)?$" % names,
                        "--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                        "--benchmark_report_aggregates_only=true", "--benchmark_out_format=json",
                        "--benchmark_out=" + out.name], check=True, capture_output=True)
        runs = json.load(open(out.name))["benchmarks"]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
    return {run["run_name"]: run["cpu_time"] * scale[run["time_unit"]] for run in runs
            if run.get("aggregate_name") == "median"}


def cpu_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime


def recording_share():
    record = [RECORDER, "--clock", CLOCK, "--passes", PASSES, "--raw"]
    plain = [PLAIN, CLOCK, PASSES]
    with tempfile.TemporaryDirectory() as folder:
        ours, theirs = os.path.join(folder, "record.raw"), os.path.join(folder, "plain.raw")
        subprocess.run(record + [ours], check=True)
        subprocess.run(plain + [theirs], check=True)
        if open(ours, "rb").read() != open(theirs, "rb").read():
            sys.exit("drawing_figures.py: korvel-plain-show does not draw the show korvel-record draws")
    record_times, plain_times = [], []
    for _ in range(RUNS):
        record_times.append(cpu_seconds(record + ["/dev/null"]))
        plain_times.append(cpu_seconds(plain + ["/dev/null"]))
    return statistics.median(record_times), statistics.median(plain_times)


def times(ratio):
    return ("%.2f×" if ratio < 10 else "%.1f×") % ratio


def figure(us):
    if us < 1:
        return "%.2f µs" % us
    if us < 100:
        return "%.1f µs" % us
    return "{:,.0f} µs".format(us)


medians = benchmark_medians()
record_s, plain_s = recording_share()
share = record_s / plain_s

print("Release build, %s; %s." % (time.strftime("%Y-%m-%d"), machine()))
print("Medians of 5 runs of each benchmark, interleaved; of %d recordings of each kind, alternating." % RUNS)
print()
print("| benchmark | calls draw | korvel | reference | speed-up | target | with tile marks | speed-up |")
print("| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |")
for name, what, target in WORKLOADS:
    fast, tiles, plain = (medians["BM_" + name + suffix] for suffix in ("", "_Tiles", "_Reference"))
    mark = "" if target is None or plain / fast >= target else " (below)"
    print("| `BM_%s` | %s | %s | %s | %s | %s%s | %s | %s |" % (
        name, what, figure(fast), figure(plain), times(plain / fast), "≥ %g×" % target if target else "–", mark,
        figure(tiles), times(plain / tiles)))
mark = "" if share <= MOST_RECORDING_SHARE else " (above)"
print("| `korvel-record --clock %s --passes %s --raw /dev/null` | CPU against korvel-plain-show | %.3f s | %.3f s "
      "| %.2f of it | ≤ %.2f%s | | |" % (CLOCK, PASSES, record_s, plain_s, share, MOST_RECORDING_SHARE, mark))
