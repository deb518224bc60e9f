"""What the figure scripts read of a process and of the show's pace: CPU
time and memory from /proc, and the virtual length of one pass from the
recorder's timed trace."""

import os
import subprocess
import tempfile

TICKS = os.sysconf("SC_CLK_TCK")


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
