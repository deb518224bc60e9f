#!/usr/bin/python3
"""Figures of the page in Debian's headless Chromium without a GPU, observed
from outside the browser: the CPU of all the browser's processes together
over one whole pass with a wipe, above an idle page and above a page that
changes one pixel a frame (the browser's own floor for showing a change at
60 frames a second); the time from navigation to the first frame; and the
page's size gzip-compressed. Prints figures; it is no test.

  bench/web_figures.py [LOADS]     LOADS: page loads timed (default 9)
"""

import gzip, os, shutil, statistics, sys, tempfile, time
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from figures import TICKS, argument, build, pass_seconds

BUILD = build("korvel-record", "korvel_fixed_realtime")
WEB = build("korvel_page", preset="web", setup=False)
sys.path.insert(0, "tests/web")
from chromium_page import Browser, PageServer
from page_checks import FIXED_CLOCK, FIRST_FRAME

PAGE = os.path.join(WEB, "page")
RECORDER = os.path.join(BUILD, "tools/record/korvel-record")
LOADS = argument(1, 9, int)

# A black page, and a page that puts one pixel into a canvas of the same
# size and scale every animation frame.
IDLE = "<!doctype html><html><body style='margin:0;background:#000'></body></html>"
ONE_PIXEL = """<!doctype html><html><body style='margin:0;background:#000;display:flex;height:100vh;
align-items:center;justify-content:center'><canvas width=640 height=480
style='image-rendering:pixelated;width:1280px;height:960px'></canvas><script>
const c = document.querySelector('canvas').getContext('2d', {alpha: false});
const pixel = c.createImageData(1, 1); let n = 0;
function frame() { n++; pixel.data.set([n & 255, 0, 0, 255]); c.putImageData(pixel, n % 640, 0);
  requestAnimationFrame(frame); }
requestAnimationFrame(frame);
</script></body></html>"""


def browser_cpu(browser):
    """CPU seconds of every process of the browser (its session) so far."""
    total = 0.0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == browser.process.pid:  # the session id
            total += (int(fields[11]) + int(fields[12])) / TICKS
    return total


def cpu_share(url, seconds, script=None, first_frame=False):
    browser = Browser(1400, 1050)
    try:
        browser.viewport(1400, 1050, 1)
        if script:
            browser.call("Page.addScriptToEvaluateOnNewDocument", source=script)
        browser.navigate(url)
        if first_frame:
            browser.wait_for(FIRST_FRAME, 20)
        else:
            time.sleep(1)
        before, started = browser_cpu(browser), time.monotonic()
        time.sleep(seconds)
        return (browser_cpu(browser) - before) / (time.monotonic() - started) * 100
    finally:
        browser.close()


def first_frame_ms(server):
    browser = Browser(1400, 1050)
    try:
        times = []
        for _ in range(LOADS):
            browser.navigate(server.url + "index.html?" + str(time.monotonic()))
            browser.wait_for(FIRST_FRAME, 20)
            times.append(browser.evaluate("performance.getEntriesByName('korvel-first-frame')[0].startTime"))
        return times
    finally:
        browser.close()


scratch = tempfile.mkdtemp(prefix="korvel-web-bench-")
try:
    with open(os.path.join(scratch, "idle.html"), "w") as f:
        f.write(IDLE)
    with open(os.path.join(scratch, "one_pixel.html"), "w") as f:
        f.write(ONE_PIXEL)
    for name in os.listdir(PAGE):
        shutil.copy(os.path.join(PAGE, name), scratch)
    server = PageServer(scratch)
    seconds = pass_seconds(RECORDER, "11:00:00.00")
    print("one pass from 11:00:00.00, with a wipe: %.1f s" % seconds)
    idle = cpu_share(server.url + "idle.html", seconds)
    floor = cpu_share(server.url + "one_pixel.html", seconds)
    show = cpu_share(server.url + "index.html", seconds, script=FIXED_CLOCK, first_frame=True)
    print("browser CPU, %% of one core: idle page %.1f, one pixel a frame %.1f, the show %.1f" % (idle, floor, show))
    print("the show above the idle page: %.1f %%; above one pixel a frame: %.1f %%" % (show - idle, show - floor))
    times = first_frame_ms(server)
    print("navigation to first frame over %d loads: median %.0f ms, worst %.0f ms" % (
        len(times), statistics.median(times), max(times)))
    server.close()
    total = 0
    for name in sorted(os.listdir(PAGE)):
        data = open(os.path.join(PAGE, name), "rb").read()
        packed = len(gzip.compress(data, 9))
        total += packed
        print("  %-12s %7d bytes, %6d gzip-compressed" % (name, len(data), packed))
    print("the page gzip-compressed: %d bytes (%.1f KB)" % (total, total / 1024))
finally:
    shutil.rmtree(scratch, ignore_errors=True)
