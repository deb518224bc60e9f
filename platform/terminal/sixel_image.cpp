/*
 * Appends a rectangle of a 16-colour picture, enlarged by a whole factor, to a string as one sixel
 * image for a terminal. A first pass over the rectangle finds the colours in use, so that just
 * their palette entries are written. A second pass cuts it into bands six rows high and writes
 * each band once per colour present in it. Both passes share one table of picture columns, and
 * repeated sixels go through a run-length helper.
 */
#include "platform/terminal/sixel_image.h"

#include <algorithm>
#include <array>
#include <vector>

namespace korvel::platform {
namespace {

constexpr int band_height = 6;
constexpr int colours = 16;

void append_number(std::string& out, int value) { out += std::to_string(value); }

// Three copies are written out, since "!3~" is no shorter than "~~~"; four become "!4~", one byte
// less.
void append_run(std::string& out, char sixel, int count) {
    if (count > 3) {
        out += '!';
        append_number(out, count);
        out += sixel;
        return;
    }
    out.append(static_cast<std::size_t>(count), sixel);
}

}  // namespace

void append_sixel_image(std::string& out, const std::uint8_t* pixels, const Rgb6* palette, int scale,
                        const ChangeRect& rect) {
    // The rect counts enlarged pixels and is checked for emptiness alone: the caller keeps it
    // within the picture's size times the scale.
    if (rect.width <= 0 || rect.height <= 0 || scale <= 0) {
        return;
    }
    const auto width = static_cast<std::size_t>(rect.width);
    // The colour of every shown pixel of one band, row by row.
    std::vector<std::uint8_t> band(width * band_height);
    std::vector<int> picture_x(width);  // the picture's column of each shown column
    for (std::size_t x = 0; x < width; ++x) {
        // At scale 2 a rect starting at x = 5 takes picture columns 2, 3, 3, 4.
        picture_x[x] = (rect.x + static_cast<int>(x)) / scale;
    }
    // Which colours the image uses, for its palette.
    std::array<bool, colours> used{};
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y / scale) * picture_width;
        for (std::size_t x = 0; x < width; ++x) {
            used[row[picture_x[x]] & 15U] = true;
        }
    }
    // The 1 in "0;1;0" leaves undrawn pixels as they are on the screen; the attributes after the
    // quote give square pixels, then the size.
    out += "\x1bP0;1;0q\"1;1;";
    append_number(out, rect.width);
    out += ';';
    append_number(out, rect.height);
    for (int colour = 0; colour < colours; ++colour) {
        if (!used[static_cast<std::size_t>(colour)]) {
            continue;
        }
        const Rgb6 entry = palette[colour];
        out += '#';
        append_number(out, colour);
        out += ";2;";
        append_number(out, per_cent_of(entry.red));
        out += ';';
        append_number(out, per_cent_of(entry.green));
        out += ';';
        append_number(out, per_cent_of(entry.blue));
    }
    for (int top = rect.y; top < rect.y + rect.height; top += band_height) {
        const int rows = std::min(band_height, rect.y + rect.height - top);
        std::array<bool, colours> present{};
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t* row = pixels + static_cast<std::size_t>((top + r) / scale) * picture_width;
            std::uint8_t* into = band.data() + static_cast<std::size_t>(r) * width;
            for (std::size_t x = 0; x < width; ++x) {
                into[x] = row[picture_x[x]] & 15U;
                present[into[x]] = true;
            }
        }
        // Written between bands, so no line feed follows the last one.
        if (top != rect.y) {
            out += '-';
        }
        bool first = true;
        for (int colour = 0; colour < colours; ++colour) {
            if (!present[static_cast<std::size_t>(colour)]) {
                continue;
            }
            if (!first) {
                // Back to the band's left edge: the next colour is laid over the same six rows.
                out += '$';
            }
            first = false;
            out += '#';
            append_number(out, colour);
            char run_sixel = 0;
            int run = 0;
            int blanks = 0;  // '?' not yet written: dropped at the end of the line
            for (std::size_t x = 0; x < width; ++x) {
                unsigned bits = 0;
                for (int r = 0; r < rows; ++r) {
                    if (band[static_cast<std::size_t>(r) * width + x] == colour) {
                        bits |= 1U << static_cast<unsigned>(r);
                    }
                }
                // The top row is bit 0: rows 0 and 2 give 5, so 'D'; all six give '~'.
                const char sixel = static_cast<char>('?' + bits);
                if (sixel == run_sixel) {
                    ++run;
                    continue;
                }
                if (run > 0) {
                    if (run_sixel == '?') {
                        // Held back until ink follows. Two blank runs never meet, as equal sixels
                        // extend one run, so assigning loses no count.
                        blanks = run;
                    } else {
                        if (blanks > 0) {
                            append_run(out, '?', blanks);
                            blanks = 0;
                        }
                        append_run(out, run_sixel, run);
                    }
                }
                run_sixel = sixel;
                run = 1;
            }
            if (run_sixel != '?') {
                if (blanks > 0) {
                    append_run(out, '?', blanks);
                }
                append_run(out, run_sixel, run);
            }
        }
    }
    out += "\x1b\\";
}

}  // namespace korvel::platform
