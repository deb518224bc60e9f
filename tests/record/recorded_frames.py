"""What the recorder's video cases share: a recording's palette, the pictures
the show presents at the frame boundaries near a moment (from the headless
platform, through korvel_frame_pictures), and PNGs read back as pixels."""

import struct
import subprocess
import zlib

WIDTH, HEIGHT = 640, 480


def png_chunks(data):
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def png_palette(path):
    """The 16 colours of an indexed PNG the recorder wrote, as [r, g, b]."""
    with open(path, "rb") as f:
        data = f.read()
    for kind, body in png_chunks(data):
        if kind == b"PLTE":
            return [list(body[i:i + 3]) for i in range(0, 48, 3)]
    raise AssertionError("the PNG has no palette")


def png_rows(path):
    """An 8-bit RGB or RGBA PNG as (width, height, channels, rows of bytes);
    or an indexed one, its rows of indices (channels 0)."""
    with open(path, "rb") as f:
        data = f.read()
    width = height = channels = 0
    packed = []
    for kind, body in png_chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and body[12] == 0, "want 8 bits a sample, not interlaced"
            channels = {2: 3, 6: 4, 3: 0}[colour]
        elif kind == b"IDAT":
            packed.append(body)
    raw = zlib.decompress(b"".join(packed))
    stride = width * max(channels, 1)
    rows = []
    previous = bytearray(stride)
    step = max(channels, 1)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        if kind == 1:
            for i in range(step, stride):
                row[i] = (row[i] + row[i - step]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                row[i] = (row[i] + previous[i]) & 0xFF
        elif kind != 0:
            raise AssertionError("PNG filter %d not read here" % kind)
        rows.append(bytes(row))
        previous = row
    return width, height, channels, rows


def presented(frame_tool, clock, around_ms, folder):
    """The pictures presented at frame boundaries near `around_ms`, by video
    frame (its boundary); a frame that virtual time jumped over holds the
    picture of the boundary it landed on."""
    path = folder + "/frames.bin"
    subprocess.run([frame_tool, clock, str(around_ms - 150), str(around_ms + 150), path], check=True)
    landed = []
    with open(path, "rb") as f:
        while True:
            head = f.read(8)
            if len(head) < 8:
                break
            landed.append((struct.unpack("<q", head)[0], f.read(WIDTH * HEIGHT)))
    pictures = {}
    for i in range(1, len(landed)):
        for boundary in range(landed[i - 1][0] + 1, landed[i][0] + 1):
            pictures[boundary] = landed[i][1]
    return pictures


def changing_frame(pictures):
    """A frame whose picture differs from both neighbours'."""
    for frame in sorted(pictures):
        if frame - 1 in pictures and frame + 1 in pictures and \
                pictures[frame] != pictures[frame - 1] and pictures[frame] != pictures[frame + 1]:
            return frame
    raise AssertionError("no changing frame")
