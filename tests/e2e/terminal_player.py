"""A pseudo-terminal that plays a graphics terminal for the korvel binary: it
answers the display's queries as a chosen kind of terminal would, and decodes
everything the program writes (cursor moves, screen clears, sixel images
through libsixel's decoder, kitty images and their edits) into a picture of
colour indices and a grid of text."""

import base64
import ctypes
import fcntl
import os
import re
import resource as resource_module
import struct
import subprocess
import termios
import threading
import time
import zlib

from korvel_e2e import PALETTE, OnPseudoTerminal, StartedProgram, no_display_env

ESC = b"\x1b"
KITTY_QUERY = b"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
# Most base64 characters one kitty edit may carry.
KITTY_EDIT_LIMIT = 4096
# A played screen larger than this many pixels is not kept, nor are images
# decoded for it: only their sizes are noted.
MOST_KEPT_PIXELS = 16 * 1024 * 1024


class Persona:
    """How a kind of terminal answers: its device attributes, whether it
    knows the kitty protocol, its size in cells and a cell's in pixels."""

    def __init__(self, name, attributes, kitty, columns, rows, cell_width, cell_height, tells_pixels=True,
                 answers_sizes=True, graphics_limit=None, graphics_answer=None, kitty_edits=True, answer_image=None):
        self.name = name
        self.attributes = attributes
        self.kitty = kitty
        self.columns = columns
        self.rows = rows
        self.cell_width = cell_width
        self.cell_height = cell_height
        self.tells_pixels = tells_pixels  # the pixel size in the system's window size
        self.answers_sizes = answers_sizes  # answers CSI 14 t and CSI 16 t
        # The largest sixel image it shows (width, height), told when asked
        # (CSI ? 2 ; 1 S); None: it does not answer that question.
        self.graphics_limit = graphics_limit
        # What it answers that question with instead (another item, a
        # failure status), or None.
        self.graphics_answer = graphics_answer
        self.kitty_edits = kitty_edits  # applies kitty frame edits (and answers them)
        self.answer_image = answer_image  # a kitty answer for another image than asked about, or None

    def with_size(self, columns, rows, name=None, cell=None, graphics_limit=None):
        cell_width, cell_height = cell or (self.cell_width, self.cell_height)
        return Persona(name or self.name, self.attributes, self.kitty, columns, rows, cell_width, cell_height,
                       self.tells_pixels, self.answers_sizes, graphics_limit or self.graphics_limit,
                       self.graphics_answer, self.kitty_edits, self.answer_image)


XTERM_VT340 = Persona("xterm -ti vt340", b"\x1b[?63;1;2;4;6;9;15;16;22;28c", False, 90, 34, 8, 16)
KITTY = Persona("kitty", b"\x1b[?62;c", True, 200, 60, 10, 20)
NO_GRAPHICS = Persona("no graphics", b"\x1b[?1;2c", False, 100, 40, 8, 16, tells_pixels=False)
# xterm as it comes, whose window operations are off: only the system's
# window size tells the pixels.
XTERM_NO_WINDOW_OPS = Persona("xterm -ti vt340, no window operations", b"\x1b[?63;1;2;4;6;9;15;16;22;28c", False,
                              90, 34, 8, 16, answers_sizes=False)
TOO_SMALL = Persona("xterm -ti vt340, 80 x 24", b"\x1b[?63;1;2;4;6;9;15;16;22;28c", False, 80, 24, 8, 16)
# mlterm 3.9 answers the largest-image question with another item and a
# failure status, and shows images of any size.
MLTERM = Persona("mlterm", b"\x1b[?63;1;2;3;4;6;7;15;18;22;29c", False, 140, 54, 10, 19,
                 graphics_answer=b"\x1b[?1;3;0S")
# Konsole 22.12 answers the kitty query OK but ignores frame edits (and
# does not answer them); it shows sixel.
KONSOLE = Persona("Konsole", b"\x1b[?62;1;4c", True, 110, 40, 8, 17, graphics_limit=(16384, 16384),
                  kitty_edits=False)
# The largest scale the program shows in a terminal, whatever its size.
MOST_TERMINAL_SCALE = 4
# What an xterm-like sixel terminal that does not tell its largest graphic
# is taken to show (xterm's own default).
ASSUMED_GRAPHICS_LIMIT = (1000, 1000)


def uses_kitty(persona):
    return persona.kitty and persona.kitty_edits


def graphics_limit(persona):
    """The largest sixel image the program may send the terminal, or None."""
    if uses_kitty(persona):
        return None
    return persona.graphics_limit or ASSUMED_GRAPHICS_LIMIT


def expected_placement(persona, most_scale=None):
    """The largest whole scale above one spare row, within the terminal's
    largest graphic when it tells it and at most MOST_TERMINAL_SCALE (and
    `most_scale`), its top-left on a cell, centred: (scale, column, row), or
    None when the picture does not fit. (A terminal that does not tell gets
    the picture in pieces.)"""
    width = persona.columns * persona.cell_width
    height = (persona.rows - 1) * persona.cell_height
    scale = min(width // 640, height // 480, MOST_TERMINAL_SCALE, most_scale or MOST_TERMINAL_SCALE)
    limit = persona.graphics_limit if not uses_kitty(persona) else None
    if limit:
        scale = min(scale, limit[0] // 640, limit[1] // 480)
    if scale < 1:
        return None
    column = (width - 640 * scale) // 2 // persona.cell_width
    row = (height - 480 * scale) // 2 // persona.cell_height
    return scale, column, row


_sixel = None


def sixel_library():
    global _sixel
    if _sixel is None:
        _sixel = ctypes.CDLL("libsixel.so.1")
        _sixel.sixel_decode_raw.argtypes = [
            ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte)),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte)),
            ctypes.POINTER(ctypes.c_int), ctypes.c_void_p]
        _sixel.sixel_decode_raw.restype = ctypes.c_int
    return _sixel


def nearest_index(rgb, tolerance):
    """The palette entry whose 8-bit levels are each within `tolerance` of
    `rgb`, or 255."""
    for index, entry in enumerate(PALETTE):
        if all(abs(a - b) <= tolerance for a, b in zip(rgb, entry)):
            return index
    return 255


def decode_sixel(sequence):
    """(width, height, colour indices row by row) of one sixel image, decoded
    by libsixel; each register's level within 2 of the palette's (per cent
    levels: 85 arrives as 84, 170 as 171)."""
    library = sixel_library()
    pixels = ctypes.POINTER(ctypes.c_ubyte)()
    palette = ctypes.POINTER(ctypes.c_ubyte)()
    width = ctypes.c_int()
    height = ctypes.c_int()
    colours = ctypes.c_int()
    status = library.sixel_decode_raw(sequence, len(sequence), ctypes.byref(pixels), ctypes.byref(width),
                                      ctypes.byref(height), ctypes.byref(palette), ctypes.byref(colours), None)
    if status != 0:
        raise ValueError("libsixel could not decode an image (status %#x)" % status)
    registers = [nearest_index(tuple(palette[i * 3:i * 3 + 3]), 2) for i in range(colours.value)]
    count = width.value * height.value
    indices = bytes(registers[pixels[i]] for i in range(count)) if count else b""
    return width.value, height.value, indices


def sixel_raster_size(sequence):
    found = re.search(rb'q"1;1;(\d+);(\d+)', sequence)
    return (int(found.group(1)), int(found.group(2))) if found else None


def system_call_of(pid):
    """The number of the system call process `pid` waits in, or None while
    it runs (or once it has ended)."""
    try:
        with open("/proc/%d/syscall" % pid) as call:
            first = call.read().split()[0]
    except (OSError, IndexError):
        return None
    return int(first) if first.isdigit() else None


class PlayedTerminal(OnPseudoTerminal, StartedProgram):
    """Runs `binary` on a pseudo-terminal and plays `persona` for it. With
    `controlling`, the pseudo-terminal is the controlling terminal of the
    program's session, as a terminal's is of its shell's: keys the program
    gives back (TIOCSTI) then reach it without root's privilege."""

    def __init__(self, binary, persona, env=None, arguments=(), typed_before_answers=b"", typed_after_answers=b"",
                 own_session=True, token_delay=0.0, most_scale=None, controlling=False, limits=(),
                 full_at_start=False, reply_gap=0.0):
        """`controlling`: see above (a shell with job control needs it too); `limits`:
        (resource, value) pairs set on the process before it starts;
        `full_at_start`: the terminal reads nothing, and its buffer is full
        before the program starts; `reply_gap`: seconds between the two
        halves of each answer, as a slow link splits them."""
        self.persona = persona
        self.most_scale = most_scale  # the scale asked for on the command line
        self.width = persona.columns * persona.cell_width
        self.height = persona.rows * persona.cell_height
        self.screen = self._blank_screen()  # colour index a pixel; 0 where nothing is drawn
        self.text = {}  # (row, column) -> character, 0-based
        self.cursor = (0, 0)
        self.alternate = False
        self.cursor_hidden = False
        self.drawn_outside = []  # images, or parts, outside the picture's place
        self.faults = []  # what the program wrote that a terminal would not take
        self.queries = []  # the queries, in order
        self.round_trips = 0
        self.token_delay = token_delay  # seconds before each frame's token is answered: a slow terminal
        self.reply_gap = reply_gap
        self.unanswered = 0
        self.most_unanswered = 0
        self.sixel_images = 0
        self.kitty_edits = 0
        self.kitty_full = 0
        self.whole_images = 0  # sixel images of the whole picture, and kitty images
        self.longest_edit = 0
        self.largest_image = (0, 0)  # the largest image sent, in pixels
        self.graphics_questions = 0  # questions for the largest graphic
        self.snapshots = []  # the picture's place each time the screen was cleared while showing
        self.events = []  # ('enter' | 'leave' | 'clear', time)
        self.kitty_image = None  # (width, height, indices)
        self.kitty_place = None
        self.kitty_chunks = None
        self.written = bytearray()
        self._pending = b""
        self._typed_before = typed_before_answers
        self._typed_after = typed_after_answers
        self._answered_probe = False
        self._lock = threading.Lock()
        self._open_terminal()
        self.resize(persona.columns, persona.rows)
        self.stty_before = self.stty()
        if full_at_start:
            self._reading.clear()
            self._fill()
        self.started = time.monotonic()
        # A process group of its own in this session takes stop signals; in a
        # session of its own it would be orphaned, and they would be dropped.
        group = {"start_new_session": True} if own_session else {"process_group": 0}

        def before_start():
            if controlling:
                self.controlling_terminal()
            for resource, value in limits:
                resource_module.setrlimit(resource, (value, value))
        if controlling or limits:
            group = {} if controlling else group
            group["preexec_fn"] = before_start
        self.proc = subprocess.Popen([str(binary), *arguments], stdin=self.slave, stdout=self.slave,
                                     stderr=self.slave, env=env if env is not None else no_display_env(), **group)
        self._read_with(self._take)

    # --- the terminal's side -------------------------------------------------

    def _blank_screen(self):
        count = self.width * self.height
        return bytearray(count) if count <= MOST_KEPT_PIXELS else None

    def placement(self):
        return expected_placement(self.persona, self.most_scale)

    def resize(self, columns, rows):
        # Under the lock, so that what the program wrote before is judged by
        # the size it was written for (an image counted may still be placing).
        with self._lock:
            self.persona = self.persona.with_size(columns, rows)
            pixels = (columns * self.persona.cell_width, rows * self.persona.cell_height)
            if not self.persona.tells_pixels:
                pixels = (0, 0)
            fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, *pixels))
            self.width = columns * self.persona.cell_width
            self.height = rows * self.persona.cell_height
            self.screen = self._blank_screen()

    def _answer(self, data):
        parts = [data[:len(data) // 2], data[len(data) // 2:]] if self.reply_gap and len(data) > 1 else [data]
        for index, part in enumerate(parts):
            if index:
                time.sleep(self.reply_gap)
            try:
                os.write(self.master, part)
            except OSError:
                pass

    def _fill(self):
        """Writes to the terminal's program side until it takes no more,
        through a file of its own (not non-blocking for the program)."""
        side = os.open(os.ttyname(self.slave), os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
        try:
            for piece in (1024, 1):
                try:
                    while True:
                        os.write(side, b"x" * piece)
                except BlockingIOError:
                    pass
        finally:
            os.close(side)

    def stop_reading(self):
        """From now on the terminal takes nothing more: the program's
        output fills the terminal's buffer, and its writes block."""
        self._reading.clear()

    def resume_reading(self):
        self._reading.set()

    def _take(self, chunk):
        with self._lock:
            self.written += chunk
            self._pending += chunk
            try:
                self._interpret()
            except Exception as error:  # noqa: BLE001 - a fault of the program under test
                self.faults.append("interpreting output: %r" % error)
                self._pending = b""

    def _interpret(self):
        data = self._pending
        at = 0
        while at < len(data):
            byte = data[at]
            if byte != 0x1B:
                end = at
                while end < len(data) and data[end] != 0x1B:
                    end += 1
                self._text(data[at:end])
                at = end
                continue
            if at + 1 >= len(data):
                break
            kind = data[at + 1:at + 2]
            if kind == b"[":
                found = re.compile(rb"\x1b\[([0-9;?]*)([ -/]*)([@-~])").match(data, at)
                if not found:
                    if re.compile(rb"\x1b\[[0-9;?]*[ -/]*$").match(data, at):
                        break
                    self.faults.append("bad control sequence %r" % data[at:at + 16])
                    at += 2
                    continue
                self._control(found.group(1), found.group(3))
                at = found.end()
            elif kind in (b"P", b"_"):
                end = data.find(b"\x1b\\", at + 2)
                if end < 0:
                    break
                body = data[at:end + 2]
                if kind == b"P":
                    self._sixel(body)
                else:
                    self._kitty(body)
                at = end + 2
            elif kind == b"\\":
                at += 2  # a string terminator with no string: ignored
            else:
                self.faults.append("unknown escape %r" % data[at:at + 4])
                at += 2
        self._pending = data[at:]

    def _text(self, chunk):
        for byte in chunk:
            row, column = self.cursor
            if byte == 0x0D:
                self.cursor = (row, 0)
            elif byte == 0x0A:
                self.cursor = (row + 1, column)
            elif 0x20 <= byte < 0x7F:
                self.text[(row, column)] = chr(byte)
                self.cursor = (row, column + 1)
            else:
                self.faults.append("control byte %#x in text" % byte)

    def _control(self, parameters, final):
        numbers = [int(p) if p else 0 for p in parameters.lstrip(b"?").split(b";")] if parameters else []
        private = parameters.startswith(b"?")
        now = time.monotonic()
        if final == b"c" and not private and numbers in ([], [0]):
            self.queries.append("device attributes")
            if self._answered_probe:
                self.round_trips += 1
                self.unanswered += 1
                self.most_unanswered = max(self.most_unanswered, self.unanswered)
                if self.token_delay > 0:
                    threading.Timer(self.token_delay, self._answer_token).start()
                else:
                    self._answer_token()
            else:
                self._answer_probe()
        elif final == b"t" and numbers == [14]:
            self.queries.append("text area")
            self._answer(self._typed_before)
            self._typed_before = b""
            if self.persona.answers_sizes and self.persona.tells_pixels:
                self._answer(b"\x1b[4;%d;%dt" % (self.height, self.width))
        elif final == b"t" and numbers == [16]:
            self.queries.append("cell")
            if self.persona.answers_sizes and self.persona.tells_pixels:
                self._answer(b"\x1b[6;%d;%dt" % (self.persona.cell_height, self.persona.cell_width))
        elif final == b"H":
            row = numbers[0] if numbers else 1
            column = numbers[1] if len(numbers) > 1 else 1
            self.cursor = (max(row, 1) - 1, max(column, 1) - 1)
        elif final == b"J" and numbers == [2]:
            self._clear(now)
        elif final in (b"h", b"l") and private and numbers == [1049]:
            self.alternate = final == b"h"
            self.events.append(("enter" if self.alternate else "leave", now))
            if self.alternate:
                self._clear(now)
        elif final in (b"h", b"l") and private and numbers == [25]:
            self.cursor_hidden = final == b"l"
        elif final == b"m":
            pass
        elif final == b"S" and private and numbers == [2, 1]:
            self.queries.append("largest graphic")
            self.graphics_questions += 1
            if self.persona.graphics_answer:
                self._answer(self.persona.graphics_answer)
            elif self.persona.graphics_limit:
                self._answer(b"\x1b[?2;0;%d;%dS" % self.persona.graphics_limit)
        else:
            self.faults.append("unexpected control sequence %r%r" % (parameters, final))

    def _answer_token(self):
        self.unanswered -= 1
        self._answer(self.persona.attributes)

    def _answer_probe(self):
        """The last answer of the start: the typed bytes go between the
        answers, as a person typing meanwhile would."""
        self._answered_probe = True
        self._answer(self._typed_before)
        self._typed_before = b""
        self._answer(self.persona.attributes)
        self._answer(self._typed_after)

    def _clear(self, now):
        if self.screen is not None and (any(self.screen) or self.kitty_image is not None):
            self.snapshots.append(self.picture())
        self.screen = self._blank_screen()
        self.text = {}
        self.events.append(("clear", now))

    def _place(self, left, top, width, height, indices):
        placement = self.placement()
        if placement is None:
            self.drawn_outside.append((left, top, width, height))
            return
        scale, column, row = placement
        px = column * self.persona.cell_width
        py = row * self.persona.cell_height
        if left < px or top < py or left + width > px + 640 * scale or top + height > py + 480 * scale:
            self.drawn_outside.append((left, top, width, height))
        if self.screen is None:
            return
        for y in range(height):
            if not 0 <= top + y < self.height:
                continue
            source = indices[y * width:(y + 1) * width]
            start = (top + y) * self.width + left
            visible = min(width, self.width - left)
            self.screen[start:start + visible] = source[:visible]

    def _sixel(self, body):
        if b"q" not in body[:16]:
            self.faults.append("device control string that is no sixel image: %r" % body[:16])
            return
        self.sixel_images += 1
        declared = sixel_raster_size(body)
        if declared is None:
            self.faults.append("sixel image without its size")
            return
        self._note_size(*declared)
        limit = graphics_limit(self.persona)
        if limit and (declared[0] > limit[0] or declared[1] > limit[1]):
            self.faults.append("a sixel image of %d x %d, larger than the terminal shows" % declared)
        placement = self.placement()
        if placement and declared == (640 * placement[0], 480 * placement[0]):
            self.whole_images += 1
        if self.screen is None:
            return
        width, height, indices = decode_sixel(body)
        if (width, height) != declared:
            # Rows of the last band beyond the declared height stay empty.
            indices = b"".join(indices[y * width:y * width + declared[0]] for y in range(declared[1]))
            width, height = declared
        row, column = self.cursor
        right, bottom = self._picture_corner()
        left, top = column * self.persona.cell_width, row * self.persona.cell_height
        if (width % self.persona.cell_width and left + width != right) or (
                height % self.persona.cell_height and top + height != bottom):
            self.faults.append("sixel image not on cell bounds: %d x %d at row %d, column %d"
                               % (width, height, row, column))
        self._place(column * self.persona.cell_width, row * self.persona.cell_height, width, height, indices)

    def _note_size(self, width, height):
        if width * height > self.largest_image[0] * self.largest_image[1]:
            self.largest_image = (width, height)

    def _picture_corner(self):
        """The bottom right corner of the picture's place, in pixels."""
        placement = self.placement()
        if placement is None:
            return -1, -1
        scale, column, row = placement
        return column * self.persona.cell_width + 640 * scale, row * self.persona.cell_height + 480 * scale

    def _kitty(self, body):
        found = re.match(rb"\x1b_G([^;]*)(?:;(.*))?\x1b\\$", body, re.S)
        if not found:
            self.faults.append("bad graphics command %r" % body[:32])
            return
        keys = dict(item.split(b"=", 1) for item in found.group(1).split(b",") if b"=" in item)
        payload = found.group(2) or b""
        if self.kitty_chunks is not None:
            self.kitty_chunks[1].append(payload)
            if keys.get(b"m", b"0") == b"0":
                first, chunks = self.kitty_chunks
                self.kitty_chunks = None
                self._kitty_image(first, b"".join(chunks))
            return
        action = keys.get(b"a", b"t")
        if keys.get(b"i") == b"32":
            self._kitty_edit_test(action, keys)
        elif body == KITTY_QUERY:
            self.queries.append("graphics")
            if self.persona.kitty:
                self._answer(self._typed_before)
                self._typed_before = b""
                self._answer(b"\x1b_Gi=%d;OK\x1b\\" % (self.persona.answer_image or 31))
        elif action == b"T":
            if keys.get(b"m", b"0") == b"1":
                self.kitty_chunks = (keys, [payload])
            else:
                self._kitty_image(keys, payload)
        elif action == b"f":
            self._kitty_edit(keys, payload)
        elif action == b"d":
            self.kitty_image = None
        else:
            self.faults.append("unexpected graphics command %r" % body[:40])

    def _kitty_edit_test(self, action, keys):
        """The program's test of whether edits apply: a 1 x 1 image sent
        quietly, an edit of it, and its removal."""
        if not self.persona.kitty:
            return
        if action == b"f" and self.persona.kitty_edits:
            self.queries.append("graphics edit")
            self._answer(b"\x1b_Gi=%d,r=1;OK\x1b\\" % (self.persona.answer_image or 32))
        elif action not in (b"t", b"f", b"d"):
            self.faults.append("unexpected command for the test image: %r" % keys)

    def _kitty_image(self, keys, payload):
        self.kitty_full += 1
        self.whole_images += 1
        width, height = int(keys[b"s"]), int(keys[b"v"])
        self._note_size(width, height)
        if self.screen is None:
            return
        data = base64.b64decode(payload)
        if keys.get(b"o") == b"z":
            data = zlib.decompress(data)
        else:
            self.faults.append("whole picture sent without compression")
        indices = self._rgb_indices(data, width * height)
        self.kitty_image = (width, height, bytearray(indices))
        row, column = self.cursor
        self.kitty_place = (column * self.persona.cell_width, row * self.persona.cell_height)
        self._place(self.kitty_place[0], self.kitty_place[1], width, height, indices)

    def _kitty_edit(self, keys, payload):
        self.kitty_edits += 1
        self.longest_edit = max(self.longest_edit, len(payload))
        if keys.get(b"r") != b"1" or keys.get(b"i") != b"1" or keys.get(b"m", b"0") != b"0":
            self.faults.append("edit not of image 1's first frame in one escape: %r" % keys)
        if self.kitty_image is None:
            self.faults.append("edit before the image")
            return
        x, y, width, height = (int(keys[k]) for k in (b"x", b"y", b"s", b"v"))
        data = base64.b64decode(payload)
        if keys.get(b"o") == b"z":
            data = zlib.decompress(data)
        indices = self._rgb_indices(data, width * height)
        image_width, image_height, image = self.kitty_image
        if x + width > image_width or y + height > image_height:
            self.faults.append("edit beyond the image")
            return
        for row in range(height):
            image[(y + row) * image_width + x:(y + row) * image_width + x + width] = indices[row * width:(row + 1) * width]
        left, top = self.kitty_place
        self._place(left + x, top + y, width, height, indices[:width * height])

    def _rgb_indices(self, data, count):
        if len(data) != count * 3:
            self.faults.append("image data of %d bytes for %d pixels" % (len(data), count))
            data = data[:count * 3].ljust(count * 3, b"\0")
        lookup = {entry: index for index, entry in enumerate(PALETTE)}
        return bytes(lookup.get(tuple(data[i:i + 3]), 255) for i in range(0, count * 3, 3))

    # --- what the test reads ---------------------------------------------------

    def picture(self):
        """The 640 x 480 picture as the terminal shows it at its expected
        place, one colour index a pixel (sampled at the top-left of each
        scaled pixel)."""
        placement = self.placement()
        if placement is None or self.screen is None:
            return None
        scale, column, row = placement
        px = column * self.persona.cell_width
        py = row * self.persona.cell_height
        picture = bytearray(640 * 480)
        for y in range(480):
            line = (py + y * scale) * self.width + px
            picture[y * 640:(y + 1) * 640] = self.screen[line:line + 640 * scale:scale]
        return bytes(picture)

    def text_rows(self):
        with self._lock:
            rows = {}
            for (row, column), character in self.text.items():
                rows.setdefault(row, {})[column] = character
            return {row: "".join(columns[c] for c in sorted(columns)) for row, columns in rows.items()}

    def output(self):
        with self._lock:
            return bytes(self.written)

    def cpu_seconds(self):
        """The processor time the program has taken so far."""
        with open("/proc/%d/stat" % self.proc.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def system_call(self):
        return system_call_of(self.proc.pid)

    def wait(self, timeout):
        code = StartedProgram.wait(self, timeout)
        if code is not None:
            time.sleep(0.2)  # the last output on its way through the terminal
        return code

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._close_terminal()
