/*
 * Writes a rect of the picture as text in the sixel format, appended to the caller's string. The
 * work goes in two passes over the same rows: the first finds the colours in use and writes their
 * palette entries, the second collects, band by band, a six-bit mask for each colour and column.
 * The two small helpers turn those masks into run-length coded characters. Nothing is kept between
 * calls.
 */
#include "platform/linux/terminal/sixel_image.h"

#include <algorithm>
#include <array>
#include <vector>

namespace korvel::platform {
namespace {

constexpr int band_height = sixel_band_height;
constexpr int colours = 16;

void append_number(std::string& out, int value) { out += std::to_string(value); }

void append_run(std::string& out, char sixel, int count) {
    // A repeat costs at least three characters, so it pays only from four on: "!4~" for four,
    // plain "~~~" for three.
    if (count > 3) {
        out += '!';
        append_number(out, count);
        out += sixel;
        return;
    }
    out.append(static_cast<std::size_t>(count), sixel);
}

// One colour's line of a band, run-length coded; blank columns at its end
// are left out.
void append_line(std::string& out, const std::uint8_t* bits, std::size_t width) {
    std::size_t end = width;
    // Only the blank end can go. Blank columns before a set one must be written, as they move the
    // later ones to their place.
    while (end > 0 && bits[end - 1] == 0) {
        --end;
    }
    std::size_t at = 0;
    while (at < end) {
        std::size_t run = 1;
        while (at + run < end && bits[at + run] == bits[at]) {
            ++run;
        }
        // Masks 0 to 63 map to '?' to '~'. With rows 0 and 2 set the mask is 5, which gives 'D'.
        append_run(out, static_cast<char>('?' + bits[at]), static_cast<int>(run));
        at += run;
    }
}

}  // namespace

void append_sixel_image(std::string& out, const std::uint8_t* pixels, const Rgb6* palette, int scale,
                        const ChangeRect& rect) {
    if (rect.width <= 0 || rect.height <= 0 || scale <= 0) {
        return;
    }
    const auto width = static_cast<std::size_t>(rect.width);
    std::vector<int> picture_x(width);  // the picture's column of each shown column
    for (std::size_t x = 0; x < width; ++x) {
        // At scale 3, shown columns 4, 5 and 6 come from picture columns 1, 1 and 2. The rect must
        // lie within the shown picture, as the result is used as an index unchecked.
        picture_x[x] = (rect.x + static_cast<int>(x)) / scale;
    }
    // The last band's rows below the rect are the picture's too, where it
    // has them: some terminals paint a whole band whatever the image's
    // height, and would paint them black.
    const int shown_height = picture_height * scale;
    // Rounded up: a height of 20 gives 4 bands, so 24 rows are drawn if the picture reaches that
    // far.
    const int bands = (rect.height + band_height - 1) / band_height;
    const int drawn_bottom = std::min(rect.y + bands * band_height, shown_height);
    // Which colours the image uses, for its palette.
    std::array<bool, colours> used{};
    // Runs to drawn_bottom, not the rect's end, so that a colour found only in the extra rows has
    // its palette entry too.
    for (int y = rect.y; y < drawn_bottom; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y / scale) * picture_width;
        for (std::size_t x = 0; x < width; ++x) {
            used[row[picture_x[x]] & 15U] = true;
        }
    }
    // The second parameter, 1, leaves unset pixels as they are; "1;1 asks for square pixels, and
    // the rect's own size follows.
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
    // Each colour's six bits of every column of the band.
    std::vector<std::uint8_t> bits(width * colours);
    for (int top = rect.y; top < rect.y + rect.height; top += band_height) {
        const int rows = std::min(band_height, drawn_bottom - top);
        std::array<bool, colours> present{};
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t* row = pixels + static_cast<std::size_t>((top + r) / scale) * picture_width;
            const auto bit = static_cast<std::uint8_t>(1U << static_cast<unsigned>(r));
            for (std::size_t x = 0; x < width; ++x) {
                const std::size_t colour = row[picture_x[x]] & 15U;
                if (!present[colour]) {
                    present[colour] = true;
                    // Cleared at a colour's first pixel in the band, so no bits of an earlier band
                    // remain and absent colours cost nothing.
                    std::fill_n(bits.begin() + static_cast<std::ptrdiff_t>(colour * width), width, 0);
                }
                bits[colour * width + x] |= bit;
            }
        }
        // Moves down between bands only; one after the last would start a further band.
        if (top != rect.y) {
            out += '-';
        }
        bool first = true;
        for (std::size_t colour = 0; colour < colours; ++colour) {
            if (!present[colour]) {
                continue;
            }
            if (!first) {
                // Back to the band's left edge, so that the next colour goes over the same six
                // rows.
                out += '$';
            }
            first = false;
            out += '#';
            append_number(out, static_cast<int>(colour));
            append_line(out, &bits[colour * width], width);
        }
    }
    out += "\x1b\\";
}

}  // namespace korvel::platform
