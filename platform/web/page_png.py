"""Makes PNG files of the page's pictures (korvel_page_images writes them as
NAME.rgba: "WIDTH HEIGHT\\n", then RGBA rows): with a palette where they have
256 colours or fewer, each wholly opaque or wholly clear.

    page_png.py IN.rgba OUT.png
"""

import struct
import sys
import zlib


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def main():
    source, target = sys.argv[1:3]
    with open(source, "rb") as f:
        header = f.readline().split()
        rgba = f.read()
    width, height = int(header[0]), int(header[1])
    assert len(rgba) == width * height * 4, "%s: %d bytes for %d x %d" % (source, len(rgba), width, height)
    pixels = [rgba[at:at + 4] for at in range(0, len(rgba), 4)]
    colours = sorted(set(pixels))
    if len(colours) <= 256 and all(p[3] in (0, 255) for p in colours):
        index = {colour: number for number, colour in enumerate(colours)}
        rows = b"".join(b"\0" + bytes(index[p] for p in pixels[y * width:(y + 1) * width]) for y in range(height))
        chunks = [chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)),
                  chunk(b"PLTE", b"".join(c[:3] for c in colours))]
        if any(c[3] == 0 for c in colours):
            chunks.append(chunk(b"tRNS", bytes(c[3] for c in colours)))
    else:
        rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
        chunks = [chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))]
    with open(target, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + b"".join(chunks) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
