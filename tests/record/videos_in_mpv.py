"""The recorder's MP4 as mpv shows it: mpv writes the frames where the
picture has just changed as PNGs (--vo=image, its own chroma upscaling), and
every lit pixel must come out nearest its own colour, as the show presents
it at that frame, all but a small share: thin lines of a saturated colour
between black, whose chroma a 4:2:0 sample cannot raise far enough within
its range to outlast the player's mixing.

  videos_in_mpv.py KORVEL_RECORD KORVEL_FRAME_PICTURES
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from recorded_frames import WIDTH, changing_frame, png_palette, png_rows, presented  # noqa: E402

CLOCK = "11:00:00.00"
SCALE = 2
MOMENTS_MS = (400, 1900, 3700, 5300, 7100, 8600)
# At most this share of a frame's lit pixels may be nearer another colour.
# Tagged with the wrong chroma siting, or with chroma mixed by the player
# to grey, a dense frame loses 6 to 13 %.
MOST_WRONG = 0.03


def mpv_frame(video, frame, folder):
    """The frame `frame` of `video` as mpv shows it, as rows of RGB bytes."""
    out = os.path.join(folder, "mpv")
    shutil.rmtree(out, ignore_errors=True)
    subprocess.run(["mpv", "--no-config", "--really-quiet", "--no-audio", "--vo=image", "--vo-image-format=png",
                    "--vo-image-png-compression=1", "--vo-image-png-filter=0", "--vo-image-outdir=" + out,
                    "--hr-seek=yes", "--start=%.6f" % (frame / 60), "--frames=1", video],
                   check=True, timeout=60, stdin=subprocess.DEVNULL)
    names = sorted(os.listdir(out))
    assert len(names) == 1, names
    width, height, channels, rows = png_rows(os.path.join(out, names[0]))
    assert (width, height, channels) == (WIDTH * SCALE, 480 * SCALE, 3), (width, height, channels)
    return rows


def wrong_pixels(rows, picture, palette):
    """How many of the frame's lit pixels are nearer another colour, and how
    many it has."""
    nearest = {}
    lit = wrong = 0
    for y, row in enumerate(rows):
        line = picture[(y // SCALE) * WIDTH:(y // SCALE + 1) * WIDTH]
        for x in range(WIDTH * SCALE):
            want = line[x // SCALE]
            if want == 0:
                continue
            rgb = row[3 * x:3 * x + 3]
            got = nearest.get(rgb)
            if got is None:
                got = min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(rgb, palette[i])))
                nearest[rgb] = got
            lit += 1
            wrong += got != want
    return wrong, lit


def main():
    recorder, frame_tool = sys.argv[1:3]
    failures = []
    with tempfile.TemporaryDirectory(prefix="korvel-mpv-") as folder:
        video = os.path.join(folder, "v.mp4")
        subprocess.run([recorder, "--clock", CLOCK, "--key-before-pass", "1", "--mp4", video,
                        "--png", os.path.join(folder, "last.png")], check=True, timeout=120)
        palette = png_palette(os.path.join(folder, "last.png"))
        for moment in MOMENTS_MS:
            pictures = presented(frame_tool, CLOCK, moment, folder)
            frame = changing_frame(pictures)
            wrong, lit = wrong_pixels(mpv_frame(video, frame, folder), pictures[frame], palette)
            print("frame %d: %d of %d lit pixels nearer another colour (%.2f %%)"
                  % (frame, wrong, lit, 100.0 * wrong / max(lit, 1)))
            if lit == 0 or wrong > MOST_WRONG * lit:
                failures.append("frame %d: %d of %d lit pixels nearer another colour" % (frame, wrong, lit))
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
