/*
 * Writes opaque RGBA pixels into the canvas buffer, either from colour indices through the palette
 * or as text cells. Both ways go through one pixel writer and change only the buffer; the caller
 * then puts the rectangle on the page.
 */
#include "platform/web/picture_pixels.h"

#include "platform/report/text_cells.h"

namespace korvel::platform {
namespace {

constexpr std::uint8_t text_level = 0xAA;  // light grey, as the console writes

// Takes a pixel index, not a byte offset: pixel 641 fills bytes 2564 to 2567. There is no bounds
// check, so callers must stay inside the picture.
void put(RgbaPicture& rgba, std::size_t pixel, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    rgba[pixel * 4] = red;
    rgba[pixel * 4 + 1] = green;
    rgba[pixel * 4 + 2] = blue;
    rgba[pixel * 4 + 3] = 0xFF;
}

}  // namespace

void convert_rect(RgbaPicture& rgba, const std::uint8_t* pixels, const Rgb6* palette, const ChangeRect& rect) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const auto row = static_cast<std::size_t>(y) * picture_width;
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x);
            // The mask keeps the palette index from 0 to 15.
            const Rgb6 entry = palette[pixels[at] & 15U];
            put(rgba, at, level_8bit(entry.red), level_8bit(entry.green), level_8bit(entry.blue));
        }
    }
}

ChangeRect draw_text_cells(RgbaPicture& rgba, int row, int column, std::string_view text) {
    return walk_text_cells(row, column, text, [&rgba](std::size_t pixel, bool ink) {
        // Pixels without ink are written black, so a cell covers the picture beneath it.
        const std::uint8_t level = ink ? text_level : 0;
        put(rgba, pixel, level, level, level);
    });
}

}  // namespace korvel::platform
