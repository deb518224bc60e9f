"""Runs a program on a pseudo-terminal of its own inside the terminal this
relay runs in, passing every byte through both ways, and notes what it sees:
the bytes the program writes in each second, and for each device attributes
query it sends (ESC [ c, the display's round-trip token) the time until the
terminal's answer comes back. Writes the notes as JSON when the program ends.

    terminal_relay.py NOTES PROGRAM [ARGUMENT...]
"""

import fcntl
import json
import os
import pty
import re
import select
import subprocess
import sys
import termios
import time
import tty

notes_path, program = sys.argv[1], sys.argv[2:]
master, slave = pty.openpty()
size = fcntl.ioctl(sys.stdin.fileno(), termios.TIOCGWINSZ, b"\0" * 8)
fcntl.ioctl(master, termios.TIOCSWINSZ, size)
saved = termios.tcgetattr(sys.stdin.fileno())
tty.setraw(sys.stdin.fileno())
env = dict(os.environ)
for name in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"):
    env.pop(name, None)
child = subprocess.Popen(program, stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True)
os.close(slave)
with open(notes_path + ".pid", "w") as pid_file:
    pid_file.write(str(child.pid))

started = time.monotonic()
per_second = {}
queries = []  # times of the queries not yet answered
round_trips = []
sent = []  # times of every query
query = re.compile(rb"\x1b\[c")
answer = re.compile(rb"\x1b\[\?[0-9;]*c")
tail_out = b""
tail_in = b""
while True:
    ready = select.select([master, sys.stdin.fileno()], [], [], 0.5)[0]
    now = time.monotonic()
    if master in ready:
        try:
            chunk = os.read(master, 65536)
        except OSError:
            chunk = b""
        if not chunk:
            break
        second = int(now - started)
        per_second[second] = per_second.get(second, 0) + len(chunk)
        seen = tail_out + chunk
        for _ in query.finditer(seen):
            queries.append(now)
            sent.append(now)
        tail_out = seen[-2:]
        os.write(sys.stdout.fileno(), chunk)
    if sys.stdin.fileno() in ready:
        chunk = os.read(sys.stdin.fileno(), 4096)
        if chunk:
            seen = tail_in + chunk
            for _ in answer.finditer(seen):
                if queries:
                    round_trips.append(now - queries.pop(0))
            tail_in = seen[-32:]
            os.write(master, chunk)
child.wait()
termios.tcsetattr(sys.stdin.fileno(), termios.TCSANOW, saved)
with open(notes_path, "w") as notes:
    json.dump({"per_second": per_second, "round_trips": round_trips, "sent": [t - started for t in sent], "seconds": time.monotonic() - started,
               "status": child.returncode}, notes)
