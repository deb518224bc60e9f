"""What the figure scripts share: the build they measure, what they read of a
process in /proc, and the virtual length of one pass of the show.

A script measures the build named by KORVEL_BUILD when it is set (and builds
nothing), else the checkout's own build of its preset, which it builds first
(after scripts/setup.sh has installed what is missing)."""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

# The checkout; the scripts run from there.
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICKS = os.sysconf("SC_CLK_TCK")


def script_name():
    return os.path.basename(sys.argv[0])


def build(*targets, preset="release", setup=True):
    """The build directory to measure, as an absolute path: KORVEL_BUILD, or
    build/PRESET with `targets` built (all when none is named). The working
    directory becomes the checkout."""
    os.chdir(ROOT)
    given = os.environ.get("KORVEL_BUILD")
    if given:
        return os.path.abspath(given)
    if setup:
        subprocess.run(["./scripts/setup.sh"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--preset", preset], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", preset, *(["--target", *targets] if targets else [])],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.abspath(os.path.join("build", preset))


def built(*binaries, preset="release"):
    """The build directory to measure (KORVEL_BUILD, or build/PRESET) when it
    holds every binary named, which nothing here builds; else one line on
    standard error and exit status 1."""
    os.chdir(ROOT)
    folder = os.path.abspath(os.environ.get("KORVEL_BUILD") or os.path.join("build", preset))
    for binary in binaries:
        if not os.access(os.path.join(folder, binary), os.X_OK):
            print("%s: no %s (cmake --preset %s && cmake --build --preset %s)"
                  % (script_name(), os.path.join(folder, binary), preset, preset), file=sys.stderr)
            sys.exit(1)
    return folder


def argument(index, default, kind=str):
    """The command line's argument INDEX (1 the first), or `default`."""
    return kind(sys.argv[index]) if len(sys.argv) > index and sys.argv[index] != "" else default


def cpu_seconds(pid):
    """User and system CPU time of the process so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def memory_kb(pid, name):
    """A memory figure of /proc/PID/status (VmRSS, VmHWM, ...), in KB."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def pass_seconds(recorder, clock):
    """When the pass that reseeds from CLOCK ends in virtual time: the last
    call's begin and its cost (the step between the last two calls)."""
    with tempfile.TemporaryDirectory() as folder:
        trace = os.path.join(folder, "trace")
        subprocess.run([recorder, "--clock", clock, "--passes", "1", "--timed", "--trace", trace], check=True,
                       capture_output=True, timeout=120)
        with open(trace) as lines:
            begins = [float(line.split()[0]) / 1000 for line in lines]
    return begins[-1] + (begins[-1] - begins[-2])


def peak_kb_and_seconds(command):
    """The peak resident memory (KB) and wall time (s) of a command run to its
    end, from GNU time; its own standard error as a third value. Exits with
    one line when the command fails."""
    with tempfile.TemporaryDirectory() as folder:
        record = os.path.join(folder, "time")
        done = subprocess.run(["/usr/bin/time", "-f", "%M %e", "-o", record, *command], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            print("%s: %s failed:\n%s" % (script_name(), " ".join(command[:1]), done.stderr), file=sys.stderr,
                  end="")
            sys.exit(1)
        with open(record) as f:
            kb, seconds = f.read().split()[-2:]
    return int(kb), seconds, done.stderr


def show_build(*more_targets):
    """The build of the live program, the recorder and the clock shim (with
    `more_targets`), and the paths of the three; the end-to-end helpers
    (tests/e2e) become importable."""
    folder = build("korvel", "korvel-record", "korvel_fixed_realtime", *more_targets)
    sys.path.insert(0, os.path.join(ROOT, "tests/e2e"))
    return (folder, os.path.join(folder, "app/korvel"), os.path.join(folder, "tools/record/korvel-record"),
            os.path.join(folder, "tests/libkorvel_fixed_realtime.so"))
