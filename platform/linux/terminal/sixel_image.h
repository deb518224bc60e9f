// A part of the picture as one sixel image: its own palette in front (only
// the colours it uses, each level as the nearest per cent), then six-pixel
// bands, each colour's run-length coded, every pixel set by exactly one
// colour; the last band set whole with the picture's pixels below the rect
// as far as the picture goes, the rest left transparent.
#pragma once

#include <cstdint>
#include <string>

#include "platform/changes/picture_changes.h"

namespace korvel::platform {

// Pixel rows a sixel band sets.
inline constexpr int sixel_band_height = 6;

// The nearest per cent of a 6-bit level: 21 gives 33, 42 gives 67.
constexpr int per_cent_of(std::uint8_t level_6bit) { return (level_6bit * 100 + 31) / 63; }

// Appends the image of `rect` of the picture shown at `scale` (coordinates
// in shown pixels from the picture's top-left) to `out`.
void append_sixel_image(std::string& out, const std::uint8_t* pixels, const Rgb6* palette, int scale,
                        const ChangeRect& rect);

}  // namespace korvel::platform
