#!/usr/bin/python3
"""Figures of the page in Debian's Chromium without a GPU, observed from
outside the browser, headless and in a window on a virtual X server: the CPU
of all the browser's processes together (and, on X, of the X server) over
one whole pass with a wipe, for the page (the show in a worker), the same
page with the show on its own thread (as where a canvas cannot go to a
worker), and the browser's floors: a page that only asks for animation
frames and a page that changes one pixel a frame. The four alternate over
several rounds, so that the machine's load falls on all; each figure is the
median of the rounds with their range. Then the time from navigation to the
first frame, both ways, and the page's size gzip-compressed. Prints figures;
it is no test.

  bench/web_figures.py [ROUNDS [LOADS [SECONDS]]]
      ROUNDS: rounds of the four pages (default 3); LOADS: page loads timed
      (default 9); SECONDS: each measurement (default one whole pass)

KORVEL_BUILD=DIR reads the recorder and clock shim of another release build
(and KORVEL_WEB_BUILD=DIR another web build) instead of building them.
"""

import gzip, os, shutil, statistics, sys, tempfile, time
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from figures import TICKS, argument, build, cpu_seconds, pass_seconds

BUILD = build("korvel-record", "korvel_fixed_realtime")
WEB = (os.path.abspath(os.environ["KORVEL_WEB_BUILD"]) if os.environ.get("KORVEL_WEB_BUILD")
       else build("korvel_page", preset="web", setup=False))
sys.path.insert(0, "tests/web")
from chromium_page import Browser, PageServer
from page_checks import FIXED_CLOCK, FIRST_FRAME, WITHOUT_OFFSCREEN_CANVAS
sys.path.insert(0, "tests/e2e")
from korvel_e2e import Xvfb

PAGE = os.path.join(WEB, "page")
RECORDER = os.path.join(BUILD, "tools/record/korvel-record")
ROUNDS = argument(1, 3, int)
LOADS = argument(2, 9, int)

# A page that only asks for animation frames, and one that puts one pixel
# into a canvas of the page's size and scale every animation frame.
FRAMES_ONLY = """<!doctype html><html><body style='margin:0;background:#000'><script>
function frame() { requestAnimationFrame(frame); }
requestAnimationFrame(frame);
</script></body></html>"""
ONE_PIXEL = """<!doctype html><html><body style='margin:0;background:#000;display:flex;height:100vh;
align-items:center;justify-content:center'><canvas width=640 height=480
style='image-rendering:pixelated;width:1280px;height:960px'></canvas><script>
const c = document.querySelector('canvas').getContext('2d', {alpha: false});
const pixel = c.createImageData(1, 1); let n = 0;
function frame() { n++; pixel.data.set([n & 255, 0, 0, 255]); c.putImageData(pixel, n % 640, 0);
  requestAnimationFrame(frame); }
requestAnimationFrame(frame);
</script></body></html>"""

# (name, file, scripts run before the page's own)
PAGES = (("the page (show in a worker)", "index.html", (FIXED_CLOCK,)),
         ("the page, show on its thread", "index.html", (FIXED_CLOCK, WITHOUT_OFFSCREEN_CANVAS)),
         ("animation frames only", "frames_only.html", ()),
         ("one pixel a frame", "one_pixel.html", ()))


def session_cpu(leader):
    """CPU seconds so far of every process of the session LEADER leads."""
    total = 0.0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == leader:  # the session id
            total += (int(fields[11]) + int(fields[12])) / TICKS
    return total


def cpu_share(url, seconds, scripts, x):
    """% of a core: the browser's processes, and the X server's (0 headless)."""
    browser = Browser(1400, 1050, headless=x is None, env=x.env if x else None)
    try:
        browser.viewport(1400, 1050, 1)
        for script in scripts:
            browser.call("Page.addScriptToEvaluateOnNewDocument", source=script)
        if FIXED_CLOCK in scripts:
            browser.add_worker_script(FIXED_CLOCK)
        browser.navigate(url)
        if url.endswith("index.html"):
            browser.wait_for(FIRST_FRAME, 20)
        else:
            time.sleep(1)
        server = x.proc.pid if x else None
        before, server_before, started = session_cpu(browser.process.pid), server and cpu_seconds(server), time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - started
        return ((session_cpu(browser.process.pid) - before) / elapsed * 100,
                (cpu_seconds(server) - server_before) / elapsed * 100 if x else 0.0)
    finally:
        browser.close()


def first_frame_ms(server, scripts):
    browser = Browser(1400, 1050)
    try:
        for script in scripts:
            browser.call("Page.addScriptToEvaluateOnNewDocument", source=script)
        times = []
        for _ in range(LOADS):
            browser.navigate(server.url + "index.html?" + str(time.monotonic()))
            browser.wait_for(FIRST_FRAME, 20)
            times.append(browser.evaluate("performance.getEntriesByName('korvel-first-frame')[0].startTime"))
        return times
    finally:
        browser.close()


def spread(values):
    return "%5.1f (%.1f-%.1f)" % (statistics.median(values), min(values), max(values))


def measure(server, seconds, x):
    """Median and range over the rounds of each page: browser, X server."""
    browser = {name: [] for name, _, _ in PAGES}
    server_x = {name: [] for name, _, _ in PAGES}
    for round_number in range(ROUNDS):
        order = PAGES if round_number % 2 == 0 else tuple(reversed(PAGES))
        for name, file, scripts in order:
            cpu, x_cpu = cpu_share(server.url + file, seconds, scripts, x)
            browser[name].append(cpu)
            server_x[name].append(x_cpu)
    where = "in a window on Xvfb" if x else "headless"
    print("\nChromium %s, %d rounds of %.1f s, %% of one core: median (range)" % (where, ROUNDS, seconds))
    for name, _, _ in PAGES:
        print("  %-30s browser %s%s" % (name, spread(browser[name]),
                                         ", X server %s" % spread(server_x[name]) if x else ""))
    page, thread, one = (statistics.median([b + s for b, s in zip(browser[n], server_x[n])])
                         for n in (PAGES[0][0], PAGES[1][0], PAGES[3][0]))
    print("  the page above one pixel a frame: %+.1f points (target at most +2); against the show on its "
          "thread: %+.1f points (target at most 0)" % (page - one, page - thread))


scratch = tempfile.mkdtemp(prefix="korvel-web-bench-")
try:
    with open(os.path.join(scratch, "frames_only.html"), "w") as f:
        f.write(FRAMES_ONLY)
    with open(os.path.join(scratch, "one_pixel.html"), "w") as f:
        f.write(ONE_PIXEL)
    for name in os.listdir(PAGE):
        shutil.copy(os.path.join(PAGE, name), scratch)
    server = PageServer(scratch)
    seconds = argument(3, 0.0, float) or pass_seconds(RECORDER, "11:00:00.00")
    print("korvel web figures: %s, %d cores; one pass from 11:00:00.00, with a wipe: %.1f s"
          % (PAGE, len(os.sched_getaffinity(0)), pass_seconds(RECORDER, "11:00:00.00")))
    measure(server, seconds, None)
    with Xvfb("1600x1200") as x:
        measure(server, seconds, x)
    for name, scripts in (("the show in a worker", ()), ("the show on the page's thread", (WITHOUT_OFFSCREEN_CANVAS,))):
        times = first_frame_ms(server, scripts)
        print("navigation to first frame, %s, over %d loads: median %.0f ms, worst %.0f ms" % (
            name, len(times), statistics.median(times), max(times)))
    server.close()
    total = 0
    for name in sorted(os.listdir(PAGE)):
        data = open(os.path.join(PAGE, name), "rb").read()
        packed = len(gzip.compress(data, 9))
        total += packed
        print("  %-14s %7d bytes, %6d gzip-compressed" % (name, len(data), packed))
    print("the page gzip-compressed: %d bytes (%.1f KB)" % (total, total / 1024))
finally:
    shutil.rmtree(scratch, ignore_errors=True)
