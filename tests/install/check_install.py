#!/usr/bin/env python3
"""Installs the build into a scratch prefix and checks what desktops and the
screen locker need there: the desktop entry (valid, starting the show with
keys from its window), the icons at every size from 16 to 512 pixels in the
palette's colours with an edge that shows on dark and light panels (and a
contact sheet of them on such panels in the build's tests/install), and the
locker's link to the program with its description.

    check_install.py BUILD_DIR SOURCE_DIR
"""

import gzip
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from korvel_e2e import PALETTE  # noqa: E402

SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
# Panels the icons sit on in menus and task bars: dark and light.
PANELS = ((0, 0, 0), (0x30, 0x30, 0x30), (0xF0, 0xF0, 0xF0), (0xFF, 0xFF, 0xFF))
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def read_png(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour_type = header[:4]
    if (depth, colour_type) != (8, 6):
        raise ValueError("not 8-bit RGBA")
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[i] = (line[i] + near[2]) & 255
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        previous = line
    return width, height, rows


def write_png(path, width, height, rows):
    """RGB rows (lists of triples) as a PNG."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def contact_sheet(path, icons):
    """Every icon at 1:1 on each panel, a row a panel."""
    gap = 8
    width = gap + sum(size + gap for size in icons)
    height = len(PANELS) * (max(icons) + gap) + gap
    rows = []
    for y in range(height):
        panel = PANELS[min(len(PANELS) - 1, y // (max(icons) + gap))]
        rows.append([panel] * width)
    for number, panel in enumerate(PANELS):
        top = gap + number * (max(icons) + gap)
        left = gap
        for size, icon in sorted(icons.items()):
            for y in range(size):
                for x in range(size):
                    pixel = icon[y][x]
                    rows[top + y][left + x] = pixel[:3] if pixel[3] == 255 else panel
            left += size + gap
    write_png(path, width, height, rows)


def check_icon(size, rows):
    """Palette colours and whole pixels only, an edge that shows on dark and
    light panels alike, and (from 48 pixels) whole figures of the show's
    picture: nothing drawn where the edge meets the inside."""
    alphas = {pixel[3] for row in rows for pixel in row}
    check(alphas <= {0, 255}, "the %d icon blends its edge (alpha %s)" % (size, sorted(alphas)))
    opaque = [pixel[:3] for row in rows for pixel in row if pixel[3] == 255]
    off = {pixel for pixel in opaque if pixel not in PALETTE}
    check(not off, "the %d icon holds %d colours off the palette, such as %s" % (size, len(off), sorted(off)[:3]))
    # The outermost opaque pixel of every row and column, from each side.
    outline = []
    for line in rows + [list(column) for column in zip(*rows)]:
        solid = [pixel for pixel in line if pixel[3] == 255]
        if solid:
            outline += [solid[0][:3], solid[-1][:3]]
    for panel in PANELS:
        faint = [pixel for pixel in outline if sum(abs(a - b) for a, b in zip(pixel, panel)) < 3 * 64]
        check(not faint, "the %d icon's edge hardly shows on panel %s (%d of %d pixels)" % (
            size, panel, len(faint), len(outline)))
    edge = max(1, size // 64)
    drawn = sum(1 for row in rows[edge:size - edge] for pixel in row[edge:size - edge]
                if pixel[3] == 255 and pixel[:3] != (0, 0, 0))
    check(drawn > (size - 2 * edge) ** 2 // 20, "the %d icon is nearly empty (%d drawn)" % (size, drawn))
    colours = {pixel for pixel in opaque if pixel != (0, 0, 0)}
    check(len(colours) >= 3, "the %d icon shows %d colours" % (size, len(colours)))
    if size == 256:
        # Just inside the edge, away from the rounded corners.
        corner = size // 8
        ring = [rows[y][x] for y in range(edge, size - edge) for x in range(edge, size - edge)
                if min(x, y, size - 1 - x, size - 1 - y) == edge and corner <= x < size - corner or
                min(x, y, size - 1 - x, size - 1 - y) == edge and corner <= y < size - corner]
        cut = sum(1 for pixel in ring if pixel[:3] != (0, 0, 0))
        check(cut <= len(ring) // 50, "the %d icon cuts figures at its edge (%d of %d pixels drawn)" % (
            size, cut, len(ring)))


def main():
    build, source = sys.argv[1], sys.argv[2]
    entry = os.path.join(source, "data", "korvel.desktop")
    done = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    check(done.returncode == 0 and done.stdout.strip() == "", "desktop-file-validate: %s" % done.stdout.strip())

    with tempfile.TemporaryDirectory() as prefix:
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, capture_output=True)
        installed = os.path.join(prefix, "share", "applications", "korvel.desktop")
        if check(os.path.isfile(installed), "no share/applications/korvel.desktop"):
            with open(installed) as f:
                lines = f.read().splitlines()
            check("Exec=korvel --window-keys" in lines, "the entry does not start korvel --window-keys")
            check("Icon=korvel" in lines, "the entry names another icon")
            # A show to watch: in the menu with games and toys, as its package
            # (section games) and its manual page (section 6) have it.
            check("Name=Korvel" in lines, "the entry's Name is not Korvel")
            check("Categories=Game;Amusement;" in lines, "the entry is not under Game;Amusement;")

        # Manual pages as Debian installs them: gzip -9n, so without a name
        # or a time in the header (bytes 3 to 7 zero) and at most compression.
        for section, page in (("man6", "korvel.6"), ("man1", "korvel-record.1")):
            path = os.path.join(prefix, "share", "man", section, page + ".gz")
            if check(os.path.isfile(path), "no share/man/%s/%s.gz" % (section, page)):
                with open(path, "rb") as f:
                    header = f.read(10)
                check(header[:9] == b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x02",
                      "%s.gz is not gzip -9n (header %s)" % (page, header.hex()))
                with gzip.open(path) as f, open(os.path.join(source, "man", page), "rb") as original:
                    check(f.read() == original.read(), "%s.gz is not the page" % page)
            if page == "korvel.6" and os.path.isfile(path):
                # What the page promises for a locker's window that is not
                # there is what the program does (the e2e case
                # given_window_that_does_not_exist_or_bad_locker_value).
                with gzip.open(path, "rt") as f:
                    text = f.read()
                entry = text[text.find(".B XSCREENSAVER_WINDOW\n"):]
                entry = entry[:entry.find("\n.TP\n")]
                check("names no window" in entry and "255" in entry and "status 2" in entry,
                      "korvel(6) does not say XSCREENSAVER_WINDOW naming no window ends with 255, a bad one with 2")
            check(not os.path.exists(os.path.join(prefix, "share", "man", section, page)),
                  "share/man/%s/%s is installed uncompressed" % (section, page))

        icons = {}
        for size in SIZES:
            path = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps", "korvel.png")
            if check(os.path.isfile(path), "no %dx%d icon" % (size, size)):
                width, height, rows = read_png(path)
                check((width, height) == (size, size), "the %d icon is %dx%d" % (size, width, height))
                icons[size] = rows
        for size, rows in icons.items():
            check_icon(size, rows)
        if icons:
            sheet = os.path.join(build, "tests", "install", "icon-sheet.png")
            contact_sheet(sheet, icons)
            print("the icons on dark and light panels: %s" % sheet)
        if 256 in icons and 512 in icons:
            # The 256 icon is a square of the show's picture, pixel for
            # pixel: its opaque pixels are the palette's colours, and a good
            # share of them is drawing. The 512 icon is it at twice the size.
            opaque = [pixel[:3] for row in icons[256] for pixel in row if pixel[3] == 255]
            off = {pixel for pixel in opaque if pixel not in PALETTE}
            check(not off, "the 256 icon holds colours off the palette: %s" % sorted(off)[:4])
            drawn = sum(1 for pixel in opaque if pixel != (0, 0, 0))
            check(drawn > len(opaque) // 10, "the 256 icon is nearly empty (%d of %d drawn)" % (drawn, len(opaque)))
            doubled = all(icons[512][y][x][:3] == icons[256][y // 2][x // 2][:3]
                          for y in range(64, 448) for x in range(64, 448))
            check(doubled, "the 512 icon is not the 256 icon at twice the size")
            corner = icons[256][0][0][3]
            check(corner == 0, "the icon's corner is not transparent (alpha %d)" % corner)

        hack = os.path.join(prefix, "libexec", "xscreensaver", "korvel")
        check(os.path.islink(hack) and not os.path.isabs(os.readlink(hack)),
              "libexec/xscreensaver/korvel is no relative link")
        check(os.path.realpath(hack) == os.path.realpath(os.path.join(prefix, "bin", "korvel")),
              "libexec/xscreensaver/korvel does not lead to bin/korvel")
        description = os.path.join(prefix, "share", "xscreensaver", "config", "korvel.xml")
        if check(os.path.isfile(description), "no share/xscreensaver/config/korvel.xml"):
            saver = ElementTree.parse(description).getroot()
            check(saver.tag == "screensaver" and saver.get("name") == "korvel", "the description names another mode")
            check([c.get("arg") for c in saver.iter("command")] == ["--root"], "the description's command is not --root")
            text = saver.find("_description")
            check(text is not None and len(text.text.split()) > 20, "the description is missing or empty")

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
