#include "platform/web/picture_pixels.h"

#include <algorithm>

#include "platform/desktop/report_font.h"

namespace korvel::platform {
namespace {

constexpr std::uint8_t text_level = 0xAA;  // light grey, as the console writes
constexpr int columns = picture_width / glyph_width;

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
            const Rgb6 entry = palette[pixels[at] & 15U];
            put(rgba, at, level_8bit(entry.red), level_8bit(entry.green), level_8bit(entry.blue));
        }
    }
}

ChangeRect draw_text_cells(RgbaPicture& rgba, int row, int column, std::string_view text) {
    const int top = (row - 1) * glyph_height;
    if (row < 1 || top + glyph_height > picture_height || column < 1 || column > columns) {
        return ChangeRect{0, 0, 0, 0};
    }
    const int shown = std::min(static_cast<int>(text.size()), columns - (column - 1));
    if (shown <= 0) {
        return ChangeRect{0, 0, 0, 0};
    }
    const int left = (column - 1) * glyph_width;
    for (int i = 0; i < shown; ++i) {
        const Glyph& glyph = glyph_for(text[static_cast<std::size_t>(i)]);
        for (int y = 0; y < glyph_height; ++y) {
            const auto bits = glyph[static_cast<std::size_t>(y)];
            const auto row_at = static_cast<std::size_t>(top + y) * picture_width;
            for (int x = 0; x < glyph_width; ++x) {
                const bool set = ((bits >> (7 - x)) & 1U) != 0;
                const std::uint8_t level = set ? text_level : 0;
                put(rgba, row_at + static_cast<std::size_t>(left + i * glyph_width + x), level, level, level);
            }
        }
    }
    return ChangeRect{left, top, shown * glyph_width, glyph_height};
}

}  // namespace korvel::platform
