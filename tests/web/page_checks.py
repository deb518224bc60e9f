"""Checks of the built page in a real headless Chromium, served from
127.0.0.1, against the recorder's pictures of the same clock reading.

    page_checks.py PAGE_FOLDER KORVEL_RECORD CASE     (--list: the cases)
"""

import base64
import os
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_page import Browser, PageServer, missing_tools  # noqa: E402

WIDTH, HEIGHT = 640, 480

# Stops the time of day at 11:00:00.00 local time before the page's scripts
# run; the page's monotonic clock (performance.now) runs on.
FIXED_CLOCK = """
(() => {
  const fixed = new Date(2026, 0, 5, 11, 0, 0, 0).getTime();
  const RealDate = Date;
  class FixedDate extends RealDate {
    constructor(...args) { if (args.length === 0) { super(fixed); } else { super(...args); } }
    static now() { return fixed; }
  }
  window.Date = FixedDate;
})();
"""

# The canvas's pixels as palette indices (255 for a colour outside it), base64.
CANVAS_INDICES = """
(() => {
  const palette = %s;
  const index = new Map(palette.map((c, i) => [(c[0] << 16) | (c[1] << 8) | c[2], i]));
  const data = document.getElementById('picture').getContext('2d').getImageData(0, 0, 640, 480).data;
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
  const data = document.getElementById('picture').getContext('2d').getImageData(0, 0, 640, 480).data;
  let digest = 0;
  for (let at = 0; at < data.length; at += 4) {
    digest = (digest * 31 + data[at] * 7 + data[at + 1] * 3 + data[at + 2]) % 1000000007;
  }
  return digest;
})()
"""

TWO_FRAMES = "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))"
FIRST_FRAME = "performance.getEntriesByName('korvel-first-frame').length > 0"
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


def first_difference(got, want):
    for i, (a, b) in enumerate(zip(got, want)):
        if a != b:
            return "first difference at (%d, %d): page %d, recorder %d" % (i % WIDTH, i // WIDTH, a, b)
    return "sizes differ"


def open_page(server, browser, fixed_clock):
    if fixed_clock:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=FIXED_CLOCK)
    browser.navigate(server.url + "index.html")
    browser.wait_for(FIRST_FRAME, 20)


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


def case_key_in_bloom_ends_at_the_bouncer(page, recorder):
    """Ctrl+C typed in the bloom phase waits for the bouncer phase: the run
    ends right after its first circle, and the last picture is the
    recorder's for a key waiting before pass 1, on the canvas and on screen.
    Then the end screen starts the show again."""
    want, palette = record(recorder, "--clock", "11:00:00.00", "--key-before-pass", "1")
    server = PageServer(page)
    browser = Browser(1400, 1100)
    try:
        browser.viewport(1400, 1100, 1)
        open_page(server, browser, fixed_clock=True)
        time.sleep(0.3)
        pressed = time.monotonic()
        browser.key("KeyC", "c", 67, modifiers=2)
        # The two bloom turns take seconds: the key must wait through them.
        time.sleep(1.5)
        assert not browser.evaluate(ENDED), "the run ended in the bloom phase"
        browser.wait_for(ENDED, 40)
        waited = time.monotonic() - pressed
        assert waited > 2.0, "the run ended %.2f s after the key" % waited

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
        first = browser.evaluate(CANVAS_DIGEST)
        browser.wait_for("(%s) !== %d" % (CANVAS_DIGEST.strip(), first), 10, interval=0.2)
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
            outside = set()
            for row in shot[2]:
                for at in range(0, len(row), 3):
                    colour = tuple(row[at:at + 3])
                    if colour not in colours:
                        outside.add(colour)
            assert not outside, "viewport %s: colours outside the 16: %s" % ((width, height, ratio),
                                                                             sorted(outside)[:8])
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


# Counts what the page puts into its canvas, and the animation frames.
COUNT_PUTS = """
(() => {
  window.__puts = {calls: 0, area: 0, frames: 0, first: 0};
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, x, y, width, height) {
    const area = width === undefined ? image.width * image.height : width * height;
    window.__puts.first = window.__puts.calls++ === 0 ? area : window.__puts.first;
    window.__puts.area += area;
    return put.apply(this, arguments);
  };
  const frame = () => { window.__puts.frames++; requestAnimationFrame(frame); };
  requestAnimationFrame(frame);
})();
"""


def case_only_changes_are_put_and_a_hidden_page_pauses(page, recorder):
    """After the first whole picture only the changed tiles go into the
    canvas, far less than a picture a frame. While the page is hidden the
    show's clock stands still and nothing is put; shown again, the show goes
    on where it was."""
    server = PageServer(page)
    browser = Browser(1000, 800)
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=COUNT_PUTS)
        open_page(server, browser, fixed_clock=True)
        first = browser.evaluate("__puts.first")
        assert first == WIDTH * HEIGHT, "the first frame put %d pixels" % first
        start = browser.evaluate("[__puts.area, __puts.frames]")
        time.sleep(2.0)
        area, frames = [b - a for a, b in zip(start, browser.evaluate("[__puts.area, __puts.frames]"))]
        assert frames >= 20, "only %d animation frames in 2 s" % frames
        assert area < WIDTH * HEIGHT * frames / 20, "%d pixels put over %d frames" % (area, frames)
        browser.hide()
        browser.wait_for("document.hidden", 5)
        still = browser.evaluate(CANVAS_DIGEST)
        calls = browser.evaluate("__puts.calls")
        time.sleep(1.0)
        assert browser.evaluate(CANVAS_DIGEST) == still, "the show drew while the page was hidden"
        assert browser.evaluate("__puts.calls") == calls, "the page put pixels while hidden"
        browser.show()
        browser.wait_for("!document.hidden", 5)
        browser.wait_for("(%s) !== %d" % (CANVAS_DIGEST.strip(), still), 5, interval=0.1)
    finally:
        browser.close()
        server.close()


def case_page_without_a_canvas_reports_and_waits_for_a_key(page, recorder):
    """A page that cannot draw is a display without the graphics mode: the
    fatal report, naming the show's call of the mode switch as the desktop
    does, waits for a key, then the run ends with exit code 255."""
    # The place as the desktop's report gives it: the call's line, and the
    # column of its opening parenthesis.
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "show", "cycle.cpp")) as f:
        line, column = next((number, text.index("set_screen_mode(") + len("set_screen_mode") + 1)
                            for number, text in enumerate(f, 1) if "set_screen_mode(" in text)
    server = PageServer(page)
    browser = Browser(1000, 800)
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument",
                     source="HTMLCanvasElement.prototype.getContext = function () { return null; };")
        browser.navigate(server.url + "index.html")
        report = "(document.getElementById('report') || {textContent: ''}).textContent"
        browser.wait_for(report + ".includes('Hit any key to return to system')", 20)
        time.sleep(0.3)
        assert browser.evaluate("document.getElementById('ended').hidden"), "the run ended without a key"
        browser.key("Space", " ", 32)
        browser.wait_for("!document.getElementById('ended').hidden", 10)
        text = browser.evaluate(report)
        want = "\r\nIllegal function call in module KORVEL   at address %04X:%04X\r\n\r\n" % (line, column)
        assert text == want + "Hit any key to return to system\r\n", "report %r, want %r" % (text, want)
        assert browser.evaluate("document.getElementById('ended').dataset.exitCode") == "255"
    finally:
        browser.close()
        server.close()


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}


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
