"""Checks of the built page in a real headless Chromium, served from
127.0.0.1, against the recorder's pictures of the same clock reading.

    page_checks.py PAGE_FOLDER KORVEL_RECORD CASE     (--list: the cases)
"""

import base64
import functools
import math
import os
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_page import Browser, PageServer, decode_png, missing_tools  # noqa: E402

WIDTH, HEIGHT = 640, 480

# Stops the time of day at 11:00:00.00 local time before the page's and its
# worker's scripts run; the monotonic clock (performance.now) runs on.
FIXED_CLOCK = """
(() => {
  const fixed = new Date(2026, 0, 5, 11, 0, 0, 0).getTime();
  const RealDate = Date;
  class FixedDate extends RealDate {
    constructor(...args) { if (args.length === 0) { super(fixed); } else { super(...args); } }
    static now() { return fixed; }
  }
  globalThis.Date = FixedDate;
})();
"""

# The canvas's pixels as RGBA bytes, copied as it is shown: a canvas handed
# to a worker has no context of its own here.
CANVAS_DATA = """(() => {
  const copy = document.createElement('canvas');
  copy.width = 640;
  copy.height = 480;
  const context = copy.getContext('2d');
  context.drawImage(document.getElementById('picture'), 0, 0);
  return context.getImageData(0, 0, 640, 480).data;
})()"""

# The canvas's pixels as palette indices (255 for a colour outside it), base64.
CANVAS_INDICES = """
(() => {
  const palette = %s;
  const index = new Map(palette.map((c, i) => [(c[0] << 16) | (c[1] << 8) | c[2], i]));
  const data = """ + CANVAS_DATA.replace("%", "%%") + """;
  let text = '';
  for (let at = 0; at < data.length; at += 4) {
    const found = index.get((data[at] << 16) | (data[at + 1] << 8) | data[at + 2]);
    text += String.fromCharCode(found === undefined || data[at + 3] !== 255 ? 255 : found);
  }
  return btoa(text);
})()
"""

CANVAS_DIGEST = """
(() => {
  const data = """ + CANVAS_DATA + """;
  let digest = 0;
  for (let at = 0; at < data.length; at += 4) {
    digest = (digest * 31 + data[at] * 7 + data[at + 1] * 3 + data[at + 2]) % 1000000007;
  }
  return digest;
})()
"""

TWO_FRAMES = "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))"
FIRST_FRAME = "performance.getEntriesByName('korvel-first-frame').length > 0"
HANDED_OVER = "document.getElementById('first-picture') === null"
ENDED = "!document.getElementById('ended').hidden && document.getElementById('picture').hidden"


def record(recorder, *options):
    """The recorder's last picture (indices) and its palette (16 RGB triples)."""
    with tempfile.TemporaryDirectory(prefix="korvel-web-") as scratch:
        raw = os.path.join(scratch, "picture.raw")
        png = os.path.join(scratch, "picture.png")
        subprocess.run([recorder, *options, "--raw", raw, "--png", png], check=True)
        with open(raw, "rb") as f:
            pixels = f.read()
        with open(png, "rb") as f:
            data = f.read()
    at = 8
    palette = None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"PLTE":
            body = data[at + 8:at + 8 + length]
            palette = [tuple(body[i:i + 3]) for i in range(0, 48, 3)]
        at += 12 + length
    assert len(pixels) == WIDTH * HEIGHT and palette is not None
    return pixels, palette


def write_png(path, shot):
    """A screenshot (width, height, RGB rows) as an RGB PNG."""
    width, height, rows = shot

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def first_difference(got, want):
    for i, (a, b) in enumerate(zip(got, want)):
        if a != b:
            return "first difference at (%d, %d): page %d, recorder %d" % (i % WIDTH, i // WIDTH, a, b)
    return "sizes differ"


# Where the show runs: in a worker drawing into the canvas, or, where the
# browser cannot hand a canvas to a worker, in the page itself.
DRAWINGS = ("worker", "page")
WITHOUT_OFFSCREEN_CANVAS = "delete window.OffscreenCanvas;"


def open_page(server, browser, fixed_clock, drawing="worker"):
    if fixed_clock:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=FIXED_CLOCK)
        browser.add_worker_script(FIXED_CLOCK + (browser.worker_source or ""))
    if drawing == "page":
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=WITHOUT_OFFSCREEN_CANVAS)
    browser.navigate(server.url + "index.html")
    browser.wait_for(FIRST_FRAME, 20)
    # The page's own first frame gives way to the worker's.
    browser.wait_for(HANDED_OVER, 20)
    shown = browser.evaluate("document.getElementById('picture').dataset.drawing")
    assert shown == drawing, "the show is drawn in the %s, want the %s" % (shown, drawing)


def canvas_box(browser):
    """The canvas's place in device pixels, and the page's scale."""
    return browser.evaluate("""(() => {
      const r = document.getElementById('picture').getBoundingClientRect(), d = devicePixelRatio;
      return [Math.round(r.left * d), Math.round(r.top * d), Math.round(r.width * d), Math.round(r.height * d),
              Number(document.getElementById('picture').dataset.scale)];
    })()""")


def scaled_down(shot, box, scale):
    """The screenshot's canvas, one pixel a scale x scale block, as RGB
    triples; None when a block is not of one colour."""
    width, height, rows = shot
    left, top = box[0], box[1]
    picture = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            first = rows[top + y * scale][(left + x * scale) * 3:(left + x * scale) * 3 + 3]
            for dy in (0, scale - 1):
                row = rows[top + y * scale + dy]
                for dx in (0, scale - 1):
                    at = (left + x * scale + dx) * 3
                    if row[at:at + 3] != first:
                        return None, (x, y)
            picture.append(tuple(first))
    return picture, None


# Notes whether the line that says a key waits has shown since the last
# `__waiting_shown = false`.
NOTE_WAITING = """
(() => {
  window.__waiting_shown = false;
  addEventListener('DOMContentLoaded', () => {
    const line = document.getElementById('waiting');
    new MutationObserver(() => { window.__waiting_shown ||= !line.hidden; }).observe(line, {attributes: true});
  });
})();
"""
# The line that says a key waits: its text, whether it shows, and its box
# and the canvas's in CSS pixels.
WAITING_LINE = """(() => {
  const line = document.getElementById('waiting'), r = line.getBoundingClientRect();
  const c = document.getElementById('picture').getBoundingClientRect();
  return [line.textContent, !line.hidden && getComputedStyle(line).display !== 'none', r.top, r.bottom,
          c.bottom, innerHeight];
})()"""


def case_key_in_bloom_ends_at_the_bouncer(page, recorder, drawing="worker"):
    """Ctrl+C typed in the bloom phase waits for the bouncer phase, and a
    quiet line under the picture says so until the end: the run ends right
    after its first circle, and the last picture is the recorder's for a key
    waiting before pass 1, on the canvas and on screen. Then the end screen
    starts the show again, where a key while the circle bounces ends the run
    at once and no line says it waits."""
    want, palette = record(recorder, "--clock", "11:00:00.00", "--key-before-pass", "1")
    server = PageServer(page)
    browser = Browser(1400, 1100)
    try:
        browser.viewport(1400, 1100, 1)
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=NOTE_WAITING)
        open_page(server, browser, fixed_clock=True, drawing=drawing)
        time.sleep(0.3)
        assert browser.evaluate(WAITING_LINE)[1] is False, "the waiting line shows before a key"
        pressed = time.monotonic()
        browser.key("KeyC", "c", 67, modifiers=2)
        # The two bloom turns take seconds: the key must wait through them.
        time.sleep(1.5)
        assert not browser.evaluate(ENDED), "the run ended in the bloom phase"
        text, shown, top, bottom, picture_bottom, page_bottom = browser.evaluate(WAITING_LINE)
        assert (text, shown) == ("ends when the circle bounces", True), "waiting line %r, shown %s" % (text, shown)
        assert picture_bottom - 0.5 <= top and bottom <= page_bottom + 0.5, (
            "waiting line at %g-%g, the picture ends at %g, the page at %g" % (top, bottom, picture_bottom,
                                                                              page_bottom))
        out = os.environ.get("KORVEL_PAGE_SHOTS")
        if out:
            write_png(os.path.join(out, "page-key-waits-%s.png" % drawing), browser.screenshot())
        browser.wait_for(ENDED, 40)
        waited = time.monotonic() - pressed
        assert waited > 2.0, "the run ended %.2f s after the key" % waited
        assert browser.evaluate(WAITING_LINE)[1] is False, "the waiting line outlived the run"

        got = base64.b64decode(browser.evaluate(CANVAS_INDICES % [list(c) for c in palette]))
        assert 255 not in got, "the canvas holds a colour outside the palette"
        assert got == want, "canvas differs from the recorder: " + first_difference(got, want)

        # The same picture as the screen shows it, at the page's scale.
        browser.evaluate("document.getElementById('ended').hidden = true; "
                         "document.getElementById('picture').hidden = false")
        browser.evaluate(TWO_FRAMES)
        box = canvas_box(browser)
        scale = box[4]
        assert scale == 2 and box[2:4] == [WIDTH * 2, HEIGHT * 2], "canvas box %s" % box
        shown, block = scaled_down(browser.screenshot(), box, scale)
        assert shown is not None, "a pixel of the picture is not a whole block on screen: %s" % (block,)
        expected = [palette[i] for i in want]
        assert shown == expected, "screen differs from the recorder: " + first_difference(
            [palette.index(c) if c in palette else 255 for c in shown], want)

        # The end screen's button starts a fresh run.
        browser.evaluate("document.getElementById('picture').hidden = true; "
                         "document.getElementById('ended').hidden = false; "
                         "document.getElementById('again').click()")
        browser.wait_for("!document.getElementById('picture').hidden && document.getElementById('ended').hidden", 10)
        again = time.monotonic()
        browser.evaluate("__waiting_shown = false")
        first = browser.evaluate(CANVAS_DIGEST)
        browser.wait_for("(%s) !== %d" % (CANVAS_DIGEST.strip(), first), 10, interval=0.2)
        # The same run again: its bouncing circle starts about 9 s in and
        # bounces for 11 s.
        time.sleep(max(0.0, 12.0 - (time.monotonic() - again)))
        assert not browser.evaluate(ENDED), "the second run ended by itself"
        browser.key("KeyC", "c", 67, modifiers=2)
        browser.wait_for(ENDED, 1)
        assert not browser.evaluate("__waiting_shown"), "a key while the circle bounced was said to wait"
    finally:
        browser.close()
        server.close()


def case_colours_and_scale_follow_the_viewport(page, recorder):
    """At every viewport the picture is at the largest whole scale that fits
    in device pixels, centred on black, each pixel a whole block, and the
    page shows nothing but the 16 colours."""
    _, palette = record(recorder, "--clock", "11:00:00.00", "--passes", "1")
    colours = set(palette)
    server = PageServer(page)
    browser = Browser(1000, 800)
    try:
        open_page(server, browser, fixed_clock=False)
        for width, height, ratio, scale in ((1000, 800, 1, 1), (1400, 1000, 1, 2), (700, 760, 3, 3),
                                            (660, 500, 2, 2)):
            browser.viewport(width, height, ratio)
            browser.evaluate(TWO_FRAMES)
            box = canvas_box(browser)
            device_width, device_height = width * ratio, height * ratio
            want = [(device_width - WIDTH * scale) // 2, (device_height - HEIGHT * scale) // 2, WIDTH * scale,
                    HEIGHT * scale, scale]
            assert all(abs(a - b) <= 1 for a, b in zip(box, want)), "viewport %s: box %s, want %s" % (
                (width, height, ratio), box, want)
            shot = browser.screenshot()
            assert (shot[0], shot[1]) == (device_width, device_height), "screenshot %dx%d" % shot[:2]
            outside = colours_outside(shot, colours)
            assert not outside, "viewport %s: colours outside the 16: %s" % ((width, height, ratio), outside[:8])
            shown, block = scaled_down(shot, box, scale)
            assert shown is not None, "viewport %s: pixel %s is not a whole block" % ((width, height, ratio), block)
            for y in list(range(0, box[1])) + list(range(box[1] + box[3], device_height)):
                row = shot[2][y]
                # The corner's full-screen button aside, the letterbox is black.
                assert row[:(device_width - 60 * ratio) * 3].count(0) == (device_width - 60 * ratio) * 3, (
                    "viewport %s: letterbox row %d is not black" % ((width, height, ratio), y))
        # Alt+Enter is the page's own key for full screen (never the show's:
        # the page's key table, tested under Node, gives it no PC key).
        browser.key("Enter", "Enter", 13, modifiers=1)
        browser.wait_for("document.fullscreenElement !== null", 5)
        browser.key("Enter", "Enter", 13, modifiers=1)
        browser.wait_for("document.fullscreenElement === null", 5)
    finally:
        browser.close()
        server.close()


# Counts what the show puts into its canvas (in the page or in its worker).
COUNT_PUTS = """
(() => {
  self.__puts = {calls: 0, area: 0, first: 0};
  const kind = typeof CanvasRenderingContext2D === 'function' ? CanvasRenderingContext2D
                                                              : OffscreenCanvasRenderingContext2D;
  const put = kind.prototype.putImageData;
  kind.prototype.putImageData = function (image, dx, dy, x, y, width, height) {
    const area = width === undefined ? image.width * image.height : width * height;
    self.__puts.first = self.__puts.calls++ === 0 ? area : self.__puts.first;
    self.__puts.area += area;
    return put.apply(this, arguments);
  };
})();
"""
# Counts the page's animation frames.
COUNT_FRAMES = """
(() => {
  window.__frames = 0;
  const frame = () => { window.__frames++; requestAnimationFrame(frame); };
  requestAnimationFrame(frame);
})();
"""


def case_only_changes_are_put_and_a_hidden_page_pauses(page, recorder, drawing="worker"):
    """After the first whole picture only the changed tiles go into the
    canvas, far less than a picture a frame. While the page is hidden the
    show's clock stands still and nothing is put; shown again, the show goes
    on where it was."""
    server = PageServer(page)
    browser = Browser(1000, 800)
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=COUNT_FRAMES)
        if drawing == "worker":
            browser.add_worker_script(COUNT_PUTS)
            puts = browser.evaluate_in_worker
        else:
            browser.call("Page.addScriptToEvaluateOnNewDocument", source=COUNT_PUTS)
            puts = browser.evaluate
        open_page(server, browser, fixed_clock=True, drawing=drawing)
        first = puts("__puts.first")
        assert first == WIDTH * HEIGHT, "the first frame put %d pixels" % first
        start = [puts("__puts.area"), browser.evaluate("__frames")]
        time.sleep(2.0)
        area, frames = [b - a for a, b in zip(start, [puts("__puts.area"), browser.evaluate("__frames")])]
        assert frames >= 20, "only %d animation frames in 2 s" % frames
        assert area < WIDTH * HEIGHT * frames / 20, "%d pixels put over %d frames" % (area, frames)
        browser.hide()
        browser.wait_for("document.hidden", 5)
        time.sleep(0.1)  # the worker hears of it
        still = browser.evaluate(CANVAS_DIGEST)
        calls = puts("__puts.calls")
        time.sleep(1.0)
        assert browser.evaluate(CANVAS_DIGEST) == still, "the show drew while the page was hidden"
        assert puts("__puts.calls") == calls, "the page put pixels while hidden"
        browser.show()
        browser.wait_for("!document.hidden", 5)
        browser.wait_for("(%s) !== %d" % (CANVAS_DIGEST.strip(), still), 5, interval=0.1)
    finally:
        browser.close()
        server.close()


# Keeps a digest of the first picture put into a canvas (in the page or in
# its worker), and the number of its colours.
FIRST_PUT = """
(() => {
  const kind = typeof CanvasRenderingContext2D === 'function' ? CanvasRenderingContext2D
                                                              : OffscreenCanvasRenderingContext2D;
  const put = kind.prototype.putImageData;
  kind.prototype.putImageData = function (image) {
    if (self.__first_put === undefined) {
      let digest = 0;
      const colours = new Set();
      for (let at = 0; at < image.data.length; at += 4) {
        const colour = (image.data[at] << 16) | (image.data[at + 1] << 8) | image.data[at + 2];
        colours.add(colour);
        digest = (digest * 31 + colour) % 1000000007;
      }
      self.__first_put = [digest, colours.size];
    }
    return put.apply(this, arguments);
  };
})();
"""


def case_page_draws_the_worker_s_first_frame_first(page, recorder):
    """On the real clock the page's own copy of the program draws the first
    frame at once, over the worker's canvas and in the same place: the very
    picture the worker's show starts with (the same clock reading, so the
    same show), and it gives way to the worker's canvas once that shows."""
    server = PageServer(page)
    browser = Browser(1000, 800)
    try:
        browser.viewport(1000, 800, 1)
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=FIRST_PUT + """
          addEventListener('DOMContentLoaded', () => {
            new MutationObserver(() => {
              const first = document.getElementById('first-picture');
              if (first && !first.hidden && !window.__first_box) {
                const r = first.getBoundingClientRect();
                window.__first_box = [r.left, r.top, r.width, r.height];
              }
            }).observe(document.body, {childList: true, subtree: true, attributes: true});
          });""")
        browser.add_worker_script(FIRST_PUT)
        # Wait in the page's first frame until the worker catches up.
        open_page(server, browser, fixed_clock=False)
        page_first = browser.evaluate("self.__first_put")
        worker_first = browser.evaluate_in_worker("self.__first_put")
        assert page_first is not None, "the page's copy drew no first frame"
        assert page_first[1] > 1, "the first frame is of one colour: it tells no show from another"
        assert worker_first == page_first, "the worker's first frame %s is not the page's %s" % (worker_first,
                                                                                                page_first)
        first_box = browser.evaluate("window.__first_box")
        box = browser.evaluate("(r => [r.left, r.top, r.width, r.height])("
                               "document.getElementById('picture').getBoundingClientRect())")
        assert first_box == box, "the page's first frame at %s, the worker's canvas at %s" % (first_box, box)
        assert browser.evaluate("!document.getElementById('picture').hidden"), "the worker's canvas is hidden"
    finally:
        browser.close()
        server.close()


def case_page_without_a_canvas_reports_and_waits_for_a_key(page, recorder, drawing="worker"):
    """A page that cannot draw is a display without the graphics mode: the
    fatal report, naming the show's call of the mode switch as the desktop
    does, waits for a key, then the run ends with exit code 255."""
    server = PageServer(page)
    browser = Browser(1000, 800)
    try:
        if drawing == "worker":
            browser.add_worker_script("OffscreenCanvas.prototype.getContext = function () { return null; };")
        else:
            browser.call("Page.addScriptToEvaluateOnNewDocument", source=WITHOUT_OFFSCREEN_CANVAS +
                         "HTMLCanvasElement.prototype.getContext = function () { return null; };")
        browser.navigate(server.url + "index.html")
        report = "(document.getElementById('report') || {textContent: ''}).textContent"
        browser.wait_for(report + ".includes('Hit any key to return to system')", 20)
        time.sleep(0.3)
        assert browser.evaluate("document.getElementById('ended').hidden"), "the run ended without a key"
        browser.key("Space", " ", 32)
        browser.wait_for("!document.getElementById('ended').hidden", 10)
        shown = browser.evaluate("document.getElementById('picture').dataset.drawing")
        assert shown == drawing, "the show ran in the %s, want the %s" % (shown, drawing)
        text = browser.evaluate(report)
        # The show's place for the mode switch (show/call_sites.h), as on the desktop.
        want = "\r\nIllegal function call in module KORVEL   at address 0010:0014\r\n\r\n"
        assert text == want + "Hit any key to return to system\r\n", "report %r, want %r" % (text, want)
        assert browser.evaluate("document.getElementById('ended').dataset.exitCode") == "255"
        assert browser.evaluate("document.getElementById('first-picture') === null"), (
            "the page's own first frame outlived the run")
    finally:
        browser.close()
        server.close()


def element_box(browser, ident):
    """An element's box in CSS pixels: left, top, width, height (None when hidden)."""
    return browser.evaluate("""(() => {
      const e = document.getElementById('%s');
      if (!e || e.offsetParent === null && getComputedStyle(e).position !== 'fixed' || e.hidden) { return null; }
      const r = e.getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];
    })()""" % ident)


def blocks_missing(shot, box, picture):
    """The first picture pixel whose colour (RGB) is nowhere in its block of
    the screenshot's canvas, or None: nearest-neighbour blocks of uneven
    sizes, allowing the browser a device pixel either way in where a block
    begins and ends."""
    rows = shot[2]
    across, down = box[2] / WIDTH, box[3] / HEIGHT

    def span(start, step, at, limit):
        return range(max(start, start + math.floor(at * step) - 1), min(limit, start + math.ceil((at + 1) * step) + 1))

    columns = [span(box[0], across, x, box[0] + box[2]) for x in range(WIDTH)]
    for y in range(HEIGHT):
        lines = [rows[r] for r in span(box[1], down, y, box[1] + box[3])]
        for x in range(WIDTH):
            colour = bytes(picture[y * WIDTH + x])
            if not any(line[c * 3:c * 3 + 3] == colour for line in lines for c in columns[x]):
                return (x, y)
    return None


def colours_outside(shot, colours):
    outside = set()
    for row in shot[2]:
        for at in range(0, len(row), 3):
            colour = tuple(row[at:at + 3])
            if colour not in colours:
                outside.add(colour)
    return sorted(outside)


def case_phone_fills_its_width_and_a_tap_is_a_key(page, recorder):
    """On a phone held upright (390 x 844 at 3 device pixels a CSS pixel) the
    whole scale 1 would leave most of the page black: the picture fills the
    width in nearest-neighbour blocks, in the 16 colours alone. A tap in
    the bloom phase is the show's key (the run ends at the bouncer with the
    recorder's picture for a key waiting), the tap that ends it does not
    also start it again, the end screen's button starts it again by touch,
    and a mouse click ends that run too. The full-screen button and the
    end screen's button are at least 44 x 44 CSS pixels."""
    want, palette = record(recorder, "--clock", "11:00:00.00", "--key-before-pass", "1")
    server = PageServer(page)
    browser = Browser(390, 844)
    out = os.environ.get("KORVEL_PAGE_SHOTS")
    try:
        browser.phone(390, 844, 3)
        open_page(server, browser, fixed_clock=True)
        box = canvas_box(browser)
        scale = 1170 / WIDTH
        assert abs(box[4] - scale) < 1e-9, "scale %s, want the width's %s" % (box[4], scale)
        assert box[:4] == [0, (2532 - 877) // 2, 1170, 877], "canvas box %s" % box
        corner = element_box(browser, "full-screen")
        assert corner is not None and corner[2] >= 44 and corner[3] >= 44, "full-screen button %s" % corner

        time.sleep(0.3)
        browser.tap(195, 422)
        time.sleep(1.5)
        assert not browser.evaluate(ENDED), "the run ended in the bloom phase"
        browser.wait_for(ENDED, 40)
        got = base64.b64decode(browser.evaluate(CANVAS_INDICES % [list(c) for c in palette]))
        assert got == want, "canvas differs from the recorder: " + first_difference(got, want)
        time.sleep(0.6)
        assert browser.evaluate(ENDED), "the tap that ended the run started it again"
        again = element_box(browser, "again")
        assert again is not None and again[2] >= 44 and again[3] >= 44, "end screen's button %s" % again
        end_shot = browser.screenshot() if out else None

        # The picture as the phone shows it.
        browser.evaluate("document.getElementById('ended').hidden = true; "
                         "document.getElementById('picture').hidden = false")
        browser.evaluate(TWO_FRAMES)
        shot = browser.screenshot()
        if out:
            write_png(os.path.join(out, "page-phone.png"), shot)
            write_png(os.path.join(out, "page-phone-ended.png"), end_shot)
        assert (shot[0], shot[1]) == (1170, 2532), "screenshot %dx%d" % shot[:2]
        outside = colours_outside(shot, set(palette))
        assert not outside, "colours outside the 16: %s" % outside[:8]
        missing = blocks_missing(shot, canvas_box(browser), [palette[i] for i in want])
        assert missing is None, "picture pixel %s is not in its block on screen" % (missing,)
        browser.evaluate("document.getElementById('picture').hidden = true; "
                         "document.getElementById('ended').hidden = false")

        browser.tap(again[0] + again[2] / 2, again[1] + again[3] / 2)
        browser.wait_for("!document.getElementById('picture').hidden && document.getElementById('ended').hidden", 10)
        browser.click(195, 422)
        browser.wait_for(ENDED, 40)
    finally:
        browser.close()
        server.close()


def case_scale_leaves_no_page_mostly_black(page, recorder):
    """Where the largest whole scale fills under half the page's width, or
    under three fifths of the largest size that fits, or does not fit at
    all, the picture takes the largest size that fits; elsewhere the whole
    scale stays. Every colour on screen is one of the 16."""
    _, palette = record(recorder, "--clock", "11:00:00.00", "--passes", "1")
    server = PageServer(page)
    browser = Browser(1000, 800)
    try:
        open_page(server, browser, fixed_clock=False)
        # (CSS width, height, device ratio, the scale)
        for width, height, ratio, scale in ((1440, 780, 1, 780 / 480), (844, 390, 3, 2),
                                            (390, 844, 2, 1), (500, 400, 1, 500 / 640),
                                            (1000, 800, 1, 1), (1366, 650, 1, 650 / 480), (1280, 720, 1, 1)):
            browser.viewport(width, height, ratio)
            browser.evaluate(TWO_FRAMES)
            box = canvas_box(browser)
            assert abs(box[4] - scale) < 1e-9, "viewport %s: scale %s, want %s" % ((width, height, ratio), box[4],
                                                                                     scale)
            size = [int(WIDTH * scale), int(HEIGHT * scale)]
            assert all(abs(a - b) <= 1 for a, b in zip(box[2:4], size)), "viewport %s: box %s" % (
                (width, height, ratio), box)
            outside = colours_outside(browser.screenshot(), set(palette))
            assert not outside, "viewport %s: colours outside the 16: %s" % ((width, height, ratio), outside[:8])
    finally:
        browser.close()
        server.close()


# (what goes wrong, how the test brings it about, words the page must show)
CANNOT_START = (
    ("JavaScript is off", "script", "turn JavaScript on for this page"),
    ("no WebAssembly", "delete window.WebAssembly;", "does not run WebAssembly"),
    ("korvel.wasm does not load", "*korvel.wasm", "(korvel.wasm) did not load"),
    ("korvel.js does not load", "*korvel.js", "(korvel.js) did not load"),
)


def case_a_page_that_cannot_start_says_why(page, recorder):
    """Without JavaScript, without WebAssembly, or when the program's files
    do not load, the page shows a sentence that says why, in the show's
    colours, and neither the picture nor the full-screen button."""
    _, palette = record(recorder, "--clock", "11:00:00.00", "--passes", "1")
    server = PageServer(page)
    out = os.environ.get("KORVEL_PAGE_SHOTS")
    try:
        for number, (what, how, words) in enumerate(CANNOT_START):
            browser = Browser(1000, 800)
            try:
                browser.viewport(1000, 800, 1)
                if how == "script":
                    browser.call("Emulation.setScriptExecutionDisabled", value=True)
                elif how.startswith("*"):
                    browser.call("Network.enable")
                    browser.call("Network.setBlockedURLs", urls=[how])
                else:
                    browser.call("Page.addScriptToEvaluateOnNewDocument", source=how)
                browser.navigate(server.url + "index.html")
                browser.wait_for("document.readyState === 'complete' && document.body.innerText.includes(%r)" %
                                 words, 20)
                time.sleep(0.3)
                shown = browser.evaluate("""[document.getElementById('picture').hidden,
                    getComputedStyle(document.getElementById('full-screen')).display]""")
                assert shown == [True, "none"], "%s: picture hidden, full-screen button: %s" % (what, shown)
                shot = browser.screenshot()
                if out:
                    write_png(os.path.join(out, "page-cannot-start-%d.png" % number), shot)
                # Light grey text on black: the text's edges blend the two.
                styles = browser.evaluate("""[...document.querySelectorAll('.cannot-start')]
                    .filter(e => e.offsetParent !== null)
                    .map(e => [getComputedStyle(e).color, getComputedStyle(document.body).backgroundColor])""")
                assert styles == [["rgb(170, 170, 170)", "rgb(0, 0, 0)"]], "%s: shown in %s" % (what, styles)
                outside = [c for c in colours_outside(shot, set(palette)) if not c[0] == c[1] == c[2] < 170]
                assert not outside, "%s: colours outside the 16 and the text's edges: %s" % (what, outside[:8])
                lit = sum(1 for row in shot[2] for at in range(0, len(row), 3) if row[at:at + 3] != b"\0\0\0")
                assert lit > 500, "%s: only %d pixels of text on screen" % (what, lit)
            finally:
                browser.close()
    finally:
        server.close()


def case_page_is_ready_to_share_as_a_link(page, recorder):
    """The page has a title that says what it is, a description, the
    application icons as its favicon (the desktop's icons of the same size,
    pixel for pixel), and the recorder's picture as its preview image."""
    want, palette = record(recorder, "--clock", "11:00:00.00", "--key-before-pass", "1")
    icons = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(recorder))), "icons")
    server = PageServer(page)
    browser = Browser(1000, 800)
    try:
        open_page(server, browser, fixed_clock=False)
        head = browser.evaluate("""(() => {
          const meta = name => (document.querySelector(`meta[name="${name}"], meta[property="${name}"]`) ||
                                {content: ''}).content;
          return {title: document.title, description: meta('description'), image: meta('og:image'),
                  imageUrl: new URL(meta('og:image') || 'none', location.href).href, ogTitle: meta('og:title'),
                  icons: [...document.querySelectorAll('link[rel~="icon"]')].map(l => [l.sizes.value, l.href])};
        })()""")
        assert head["title"].startswith("korvel") and len(head["title"].split()) >= 5, "title %r" % head["title"]
        assert len(head["description"].split()) >= 15, "description %r" % head["description"]
        assert head["ogTitle"], "no og:title"
        sizes = sorted(int(s.split("x")[0]) for s, _ in head["icons"])
        assert sizes == [16, 32], "icons %s" % head["icons"]
        for size_text, url in head["icons"]:
            size = int(size_text.split("x")[0])
            assert browser.evaluate("fetch(%r).then(r => r.ok && r.headers.get('content-type') === 'image/png')"
                                    % url), "the page cannot load its icon %s" % url
            got = decode_png(urllib.request.urlopen(url, timeout=10).read())
            desktop = decode_png(open(os.path.join(icons, "korvel-%d.png" % size), "rb").read())
            assert got[:2] == (size, size) and got[2] == desktop[2], "the page's %d icon is not the desktop's" % size
        assert head["image"], "no og:image"
        shown = decode_png(urllib.request.urlopen(head["imageUrl"], timeout=10).read())
        assert shown[:2] == (WIDTH, HEIGHT), "preview %dx%d" % shown[:2]
        expected = [bytes(palette[i]) for i in want]
        got = [row[at:at + 3] for row in shown[2] for at in range(0, WIDTH * 3, 3)]
        assert got == expected, "the preview is not the recorder's picture"
    finally:
        browser.close()
        server.close()


# Notes, after the page's own handlers, each key event and whether the page
# kept it from the browser.
NOTE_KEYS = """
(() => {
  window.__keys = [];
  addEventListener('keydown', event => window.__keys.push([event.code, event.defaultPrevented]));
})();
"""

# (code, key, key code, modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift)
BROWSER_KEYS = (("F5", "F5", 116, 0), ("F5", "F5", 116, 2), ("KeyR", "r", 82, 2), ("KeyR", "R", 82, 10),
                ("KeyL", "l", 76, 2), ("KeyD", "d", 68, 1), ("F6", "F6", 117, 0), ("F11", "F11", 122, 0),
                ("Tab", "Tab", 9, 0), ("Tab", "Tab", 9, 8), ("Escape", "Escape", 27, 0), ("KeyT", "t", 84, 2),
                ("KeyN", "n", 78, 2), ("KeyW", "w", 87, 2), ("Tab", "Tab", 9, 2), ("PageDown", "PageDown", 34, 2),
                ("Digit1", "1", 49, 2), ("Digit2", "2", 50, 1), ("F4", "F4", 115, 1), ("KeyR", "r", 82, 4))
SHOW_KEYS = (("KeyR", "r", 82, 0), ("KeyL", "l", 76, 1), ("F1", "F1", 112, 0), ("KeyC", "c", 67, 2))


def case_browser_keys_go_to_the_browser_and_do_not_count(page, recorder):
    """Reload, the address bar, full screen, focus, tab and window keys reach
    the browser as they are and are no key for the show: pressed in the
    bloom phase, the run goes on through the bouncer phase's polls. The
    show's keys are kept from the browser, and one of them ends the run."""
    server = PageServer(page)
    browser = Browser(1000, 800)
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=NOTE_KEYS)
        open_page(server, browser, fixed_clock=True)
        browser.evaluate("window.__same_page = true")
        for code, key, key_code, modifiers in BROWSER_KEYS:
            browser.key(code, key, key_code, modifiers)
        pressed = time.monotonic()
        assert browser.evaluate("window.__same_page === true"), "a browser key reloaded or left the page"
        noted = browser.evaluate("__keys")
        assert len(noted) == len(BROWSER_KEYS), "the page saw %d of %d keys: %s" % (len(noted), len(BROWSER_KEYS),
                                                                                    noted)
        kept = [(item, note) for item, note in zip(BROWSER_KEYS, noted) if note[1]]
        assert not kept, "the page kept browser keys from the browser: %s" % kept
        # A key typed at the start ends the run at the first bouncer poll,
        # under 3 s in; these must not.
        time.sleep(max(0.0, 4.5 - (time.monotonic() - pressed)))
        assert not browser.evaluate(ENDED), "a browser key counted as the show's key"
        for code, key, key_code, modifiers in SHOW_KEYS:
            browser.key(code, key, key_code, modifiers)
        noted = browser.evaluate("__keys")[len(BROWSER_KEYS):]
        assert [n[1] for n in noted] == [True] * len(SHOW_KEYS), "the show's keys reached the browser: %s" % noted
        browser.wait_for(ENDED, 5)
    finally:
        browser.close()
        server.close()


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}
# The show drawn in the page itself, where the browser cannot hand a canvas
# to a worker.
for name in ("key_in_bloom_ends_at_the_bouncer", "only_changes_are_put_and_a_hidden_page_pauses",
             "page_without_a_canvas_reports_and_waits_for_a_key"):
    CASES[name + "_drawn_in_the_page"] = functools.partial(CASES[name], drawing="page")


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CASES))
        return 0
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print("usage: page_checks.py PAGE_FOLDER KORVEL_RECORD CASE (one of: %s)" % ", ".join(CASES), file=sys.stderr)
        return 2
    page, recorder, name = sys.argv[1:4]
    if not os.path.exists(recorder):
        print("page_checks: no recorder at %s: build the release preset first" % recorder, file=sys.stderr)
        return 1
    missing = missing_tools()
    if missing:
        print("page_checks: " + missing, file=sys.stderr)
        return 1
    started = time.monotonic()
    CASES[name](page, recorder)
    print("%s: passed in %.1f s" % (name, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
