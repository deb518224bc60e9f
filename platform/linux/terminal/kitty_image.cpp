/*
 * Turns palette-indexed pixels into kitty graphics escapes appended to a string, either the whole
 * picture or edits of an image already sent. Both paths widen the palette to 8 bits, repeat pixels
 * by `scale` into RGB bytes, compress with zlib and encode as base64. The whole picture goes out
 * as one payload cut into chunks, while an edit is split into smaller rectangles until each fits a
 * single escape. Edits name image 1, so the whole picture has to be sent before them. No state is
 * kept between calls.
 */
#include "platform/linux/terminal/kitty_image.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace korvel::platform {
namespace {

constexpr std::string_view base64_digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int bytes_per_pixel = 3;
// Pixels one uncompressed edit carries: its base64 stays within
// most_edit_characters.
constexpr int most_edit_pixels = static_cast<int>(most_edit_characters / 4 * 3) / bytes_per_pixel;
// Pixels a compressed edit is first tried with; halved until it fits.
constexpr int most_packed_pixels = 16 * 1024;
// Base64 characters of one chunk of the whole picture.
constexpr std::size_t chunk_characters = 4096;

using Colours = std::array<std::array<std::uint8_t, 3>, 16>;

// Reads 16 entries from `palette`, so it must point to at least that many. Converting them once up
// front leaves a plain table lookup for each pixel.
Colours colours_of(const Rgb6* palette) {
    Colours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = {level_8bit(palette[i].red), level_8bit(palette[i].green), level_8bit(palette[i].blue)};
    }
    return colours;
}

// The shown pixels of `rect` as RGB bytes, row by row.
void append_rgb(std::vector<std::uint8_t>& out, const std::uint8_t* pixels, const Colours& colours, int scale,
                const ChangeRect& rect) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        // Division by `scale` repeats picture rows: at scale 3, shown rows 6, 7 and 8 all read
        // picture row 2. Nothing is clipped here, so `rect` must lie inside the scaled picture.
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y / scale) * picture_width;
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            // The mask keeps the index within the 16 colours whatever the upper bits of the pixel
            // hold.
            const auto& rgb = colours[row[x / scale] & 15U];
            out.insert(out.end(), rgb.begin(), rgb.end());
        }
    }
}

void append_number(std::string& out, int value) { out += std::to_string(value); }

// `packed_size` goes in as the room available and comes back as the bytes written, hence the two
// resizes. On false, `packed` holds nothing usable.
bool pack(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& packed) {
    uLongf packed_size = compressBound(static_cast<uLong>(bytes.size()));
    packed.resize(packed_size);
    if (compress2(packed.data(), &packed_size, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK) {
        return false;
    }
    packed.resize(packed_size);
    return true;
}

// `packed` must match what `data` holds, since it decides whether the escape announces zlib data
// (o=z) or plain RGB. The x, y, s and v keys give the piece's place and size in shown pixels, and
// q=2 keeps the terminal from replying into the key input.
void append_edit(std::string& out, const ChangeRect& piece, bool packed, const std::vector<std::uint8_t>& data) {
    out += packed ? "\x1b_Ga=f,r=1,i=1,f=24,o=z,q=2,x=" : "\x1b_Ga=f,r=1,i=1,f=24,q=2,x=";
    append_number(out, piece.x);
    out += ",y=";
    append_number(out, piece.y);
    out += ",s=";
    append_number(out, piece.width);
    out += ",v=";
    append_number(out, piece.height);
    out += ';';
    append_base64(out, data.data(), data.size());
    out += "\x1b\\";
}

// Rounds up to whole groups of three bytes, padding included: 3072 bytes give 4096 characters,
// 3073 give 4100.
constexpr std::size_t base64_length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

// Edits `piece` in one escape, compressed, or in as many as it takes.
void append_piece(std::string& out, const std::uint8_t* pixels, const Colours& colours, int scale,
                  const ChangeRect& piece) {
    std::vector<std::uint8_t> rgb;
    append_rgb(rgb, pixels, colours, scale, piece);
    std::vector<std::uint8_t> packed;
    // Compressed size depends on the content, so it is known only after trying. A failed
    // compression falls through to the plain and splitting paths instead of losing the piece.
    if (pack(rgb, packed) && base64_length(packed.size()) <= most_edit_characters) {
        append_edit(out, piece, true, packed);
        return;
    }
    // Plain RGB has a fixed size: 1024 pixels are 3072 bytes, exactly 4096 characters. This is
    // also what ends the recursion, as a piece this small goes out whatever zlib made of it.
    if (piece.width * piece.height <= most_edit_pixels) {
        append_edit(out, piece, false, rgb);
        return;
    }
    if (piece.height > 1) {
        // The lower half takes the odd row: height 5 splits into 2 and 3, so the halves cover the
        // piece without gap or overlap.
        const int upper = piece.height / 2;
        append_piece(out, pixels, colours, scale, ChangeRect{piece.x, piece.y, piece.width, upper});
        append_piece(out, pixels, colours, scale,
                     ChangeRect{piece.x, piece.y + upper, piece.width, piece.height - upper});
        return;
    }
    // Reached with a single row of more than 1024 pixels, so neither half can be empty.
    const int left = piece.width / 2;
    append_piece(out, pixels, colours, scale, ChangeRect{piece.x, piece.y, left, 1});
    append_piece(out, pixels, colours, scale, ChangeRect{piece.x + left, piece.y, piece.width - left, 1});
}

}  // namespace

void append_base64(std::string& out, const std::uint8_t* bytes, std::size_t count) {
    std::size_t at = 0;
    for (; at + 3 <= count; at += 3) {
        const unsigned triple = static_cast<unsigned>(bytes[at]) << 16U | static_cast<unsigned>(bytes[at + 1]) << 8U |
                                static_cast<unsigned>(bytes[at + 2]);
        out += base64_digits[(triple >> 18U) & 63U];
        out += base64_digits[(triple >> 12U) & 63U];
        out += base64_digits[(triple >> 6U) & 63U];
        out += base64_digits[triple & 63U];
    }
    // One byte left over gives two digits and "==", two give three digits and "=". The lone byte
    // 0x4D becomes "TQ==".
    if (at < count) {
        const bool two = at + 1 < count;
        const unsigned triple =
            static_cast<unsigned>(bytes[at]) << 16U | (two ? static_cast<unsigned>(bytes[at + 1]) << 8U : 0U);
        out += base64_digits[(triple >> 18U) & 63U];
        out += base64_digits[(triple >> 12U) & 63U];
        out += two ? base64_digits[(triple >> 6U) & 63U] : '=';
        out += '=';
    }
}

void append_kitty_image(std::string& out, const std::uint8_t* pixels, const Rgb6* palette, int scale) {
    const ChangeRect whole{0, 0, picture_width * scale, picture_height * scale};
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(whole.width) * static_cast<std::size_t>(whole.height) * bytes_per_pixel);
    append_rgb(rgb, pixels, colours_of(palette), scale, whole);
    uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<std::uint8_t> packed(packed_size);
    // Nothing has been added to `out` yet, so a failure leaves it as it was and not with half an
    // escape.
    if (compress2(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()), Z_BEST_SPEED) != Z_OK) {
        return;
    }
    std::string encoded;
    append_base64(encoded, packed.data(), packed_size);
    // The first chunk carries all the keys of the image; C=1 leaves the cursor in place. The
    // escape stays open here, and the loop adds the m key and the data.
    out += "\x1b_Ga=T,f=24,t=d,o=z,i=1,q=2,C=1,z=";
    out += kitty_layer;
    out += ",s=";
    append_number(out, whole.width);
    out += ",v=";
    append_number(out, whole.height);
    // 10000 characters go out as 4096 and 4096 with m=1, then 1808 with m=0. The chunk length is a
    // multiple of 4, so no base64 group is cut in two. The test for `at == 0` makes the opened
    // escape get its end even with no data.
    for (std::size_t at = 0; at < encoded.size() || at == 0; at += chunk_characters) {
        const std::size_t length = std::min(chunk_characters, encoded.size() - at);
        out += at + length < encoded.size() ? ",m=1;" : ",m=0;";
        out.append(encoded, at, length);
        out += "\x1b\\";
        if (at + length < encoded.size()) {
            // Opens the next chunk's escape, which the next round completes from ",m=" on, so it
            // must be written only when another round follows.
            out += "\x1b_Gq=2";
        }
    }
}

void append_kitty_edits(std::string& out, const std::uint8_t* pixels, const Rgb6* palette, int scale,
                        const ChangeRect& rect) {
    const Colours colours = colours_of(palette);
    for (int left = rect.x; left < rect.x + rect.width; left += most_packed_pixels) {
        const int width = std::min(most_packed_pixels, rect.x + rect.width - left);
        // Sizes each tile to about 16384 pixels: a width of 640 gives 25 rows, so 60 rows become
        // tiles of 25, 25 and 10. `width` is at least 1 inside the loop, and an empty `rect` adds
        // nothing.
        const int rows = std::max(1, most_packed_pixels / width);
        for (int top = rect.y; top < rect.y + rect.height; top += rows) {
            append_piece(out, pixels, colours, scale,
                         ChangeRect{left, top, width, std::min(rows, rect.y + rect.height - top)});
        }
    }
}

}  // namespace korvel::platform
