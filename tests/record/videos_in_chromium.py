"""The recorder's videos in a real headless Chromium: a page opens each file,
seeks to frames where the picture has just changed, draws each into a canvas
and reads it back; the pictures must be the ones the show presents at those
frames (WebM and WebP exactly, MP4 every pixel nearest its own colour).

  videos_in_chromium.py KORVEL_RECORD KORVEL_FRAME_PICTURES
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
from chromium_page import Browser, PageServer  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from recorded_frames import HEIGHT, WIDTH, changing_frame, png_palette, presented  # noqa: E402

CLOCK = "11:00:00.00"
# Moments (ms) near which a frame is looked at: through the rings and into
# the bouncer's first step, where the run ends.
MOMENTS_MS = (400, 1900, 3700, 5300, 7100, 8600)

PAGE = """<!doctype html><meta charset="utf-8"><body style="margin:0;background:#000">
<script>
const palette = %(palette)s;

// The canvas as colour indices, one letter per picture pixel ('a' + index),
// '?' where the pixels of one block are not nearest one colour; and how many
// pixels are not exactly a palette colour.
function indices(canvas, scale) {
  const data = canvas.getContext('2d', {willReadFrequently: true})
                     .getImageData(0, 0, canvas.width, canvas.height).data;
  const out = new Uint8Array(%(w)d * %(h)d);
  let inexact = 0;
  for (let y = 0; y < canvas.height; ++y) {
    for (let x = 0; x < canvas.width; ++x) {
      const at = (y * canvas.width + x) * 4;
      let best = 0, bestDistance = 1e9;
      for (let i = 0; i < 16; ++i) {
        const dr = data[at] - palette[i][0], dg = data[at + 1] - palette[i][1], db = data[at + 2] - palette[i][2];
        const d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) { bestDistance = d; best = i; }
      }
      if (bestDistance !== 0 || data[at + 3] !== 255) ++inexact;
      const p = Math.floor(y / scale) * %(w)d + Math.floor(x / scale);
      const letter = 97 + best;
      if (x %% scale === 0 && y %% scale === 0) out[p] = letter;
      else if (out[p] !== letter) out[p] = 63;
    }
  }
  return {picture: new TextDecoder('latin1').decode(out), inexact};
}

function drawn(source, width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d', {willReadFrequently: true}).drawImage(source, 0, 0);
  return canvas;
}

async function videoFrames(url, frames) {
  const video = document.createElement('video');
  video.muted = true;
  video.preload = 'auto';
  document.body.appendChild(video);
  // From memory, which the page's plain server cannot serve in ranges: a
  // player seeks only in what it can read from any point.
  const file = URL.createObjectURL(await (await fetch(url)).blob());
  await new Promise((ok, bad) => {
    video.onloadeddata = ok;
    video.onerror = () => bad(new Error('cannot play ' + url + ': ' + (video.error && video.error.message)));
    video.src = file;
  });
  const scale = video.videoWidth / %(w)d;
  const results = [];
  for (const frame of frames) {
    await new Promise(ok => { video.onseeked = ok; video.currentTime = (frame + 0.5) / 60; });
    // Drawn once the frame sought has been painted, not merely once the seek ends.
    await new Promise(ok => requestAnimationFrame(() => requestAnimationFrame(ok)));
    const mediaTime = video.currentTime;
    const canvas = drawn(video, video.videoWidth, video.videoHeight);
    results.push(Object.assign({frame, mediaTime, width: video.videoWidth, duration: video.duration},
                               indices(canvas, scale)));
  }
  video.remove();
  URL.revokeObjectURL(file);
  return results;
}

async function webpFrames(url, frames) {
  const data = await (await fetch(url)).arrayBuffer();
  const decoder = new ImageDecoder({data, type: 'image/webp'});
  await decoder.tracks.ready;
  const count = decoder.tracks.selectedTrack.frameCount;
  const starts = [];
  const results = [];
  let wanted = 0;
  for (let i = 0; i < count && wanted < frames.length; ++i) {
    const {image} = await decoder.decode({frameIndex: i});
    const from = image.timestamp / 1e6, to = from + image.duration / 1e6;
    while (wanted < frames.length && (frames[wanted] + 0.5) / 60 < to) {
      if ((frames[wanted] + 0.5) / 60 >= from) {
        const canvas = drawn(image, image.displayWidth, image.displayHeight);
        results.push(Object.assign({frame: frames[wanted], width: image.displayWidth, webpFrames: count},
                                   indices(canvas, 1)));
      }
      ++wanted;
    }
    image.close();
  }
  return results;
}
</script>
"""


def record(recorder, folder):
    subprocess.run([recorder, "--clock", CLOCK, "--key-before-pass", "1", "--webm", os.path.join(folder, "v.webm"),
                    "--mp4", os.path.join(folder, "v.mp4"), "--webp", os.path.join(folder, "v.webp"),
                    "--png", os.path.join(folder, "last.png")], check=True)
    return png_palette(os.path.join(folder, "last.png"))


def as_letters(picture):
    return "".join(chr(97 + b) for b in picture)


def main():
    recorder, frame_tool = sys.argv[1:3]
    failures = []
    with tempfile.TemporaryDirectory(prefix="korvel-videos-") as folder:
        palette = record(recorder, folder)
        wanted = {}
        nearby = {}
        for moment in MOMENTS_MS:
            pictures = presented(frame_tool, CLOCK, moment, folder)
            frame = changing_frame(pictures)
            wanted[frame] = pictures[frame]
            nearby.update(pictures)
        frames = sorted(wanted)
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write(PAGE % {"palette": palette, "w": WIDTH, "h": HEIGHT})
        server = PageServer(folder)
        browser = Browser()
        try:
            browser.navigate(server.url + "index.html")
            browser.wait_for("typeof videoFrames === 'function'", 20)
            for name, call, exact in (("v.webm", "videoFrames", True), ("v.mp4", "videoFrames", False),
                                      ("v.webp", "webpFrames", True)):
                results = browser.evaluate("%s('%s', %s)" % (call, name, frames))
                right = 0
                for result in results:
                    want = as_letters(wanted[result["frame"]])
                    got = result["picture"]
                    wrong = sum(1 for a, b in zip(got, want) if a != b)
                    if wrong == 0 and (not exact or result["inexact"] == 0):
                        right += 1
                    else:
                        shows = [f for f in sorted(nearby) if as_letters(nearby[f]) == got]
                        failures.append("%s frame %d: %d pixels not their colour, %d not exactly a palette colour%s"
                                        % (name, result["frame"], wrong, result["inexact"],
                                           " (it shows frame %s)" % shows if shows else ""))
                print("%s: %d/%d seeks show the recorder's picture%s (width %d)"
                      % (name, right, len(frames), " exactly" if exact else " to the nearest colour",
                         results[0]["width"] if results else 0))
                if len(results) != len(frames):
                    failures.append("%s: %d of %d frames found" % (name, len(results), len(frames)))
        finally:
            browser.close()
            server.close()
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
