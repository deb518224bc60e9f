// korvel's application icons from a picture of the show, in the palette's
// colours alone, each icon pixel one picture pixel (no blending):
//  - 256 pixels: a square of the picture at 1:1 centred on whole figures
//    (none cut at its edge) holding the most drawing; 512 is it at twice
//    the size;
//  - 16 to 128 pixels, where the picture's figures do not fit whole: the
//    bloom's rings redrawn at that size by the show's own outline drawer.
// Each has a light grey edge, which shows on dark panels as the black
// inside does on light ones, and corners cut round without blending.
// The rings go through the outline drawer, so a platform must be linked.
#pragma once

#include <cstdint>
#include <vector>

namespace korvel::icons {

using Pixels = std::vector<std::uint8_t>;  // a 640 x 480 picture's colour indices

// Reads `picture` from the file at `path` (a raw picture, as the recorder's
// --raw writes it); false unless all of it could be read.
bool read_picture(const char* path, Pixels& picture);

// 16 to 1024 pixels, and above 256 a whole multiple of a picture square.
bool icon_size_allowed(int size);

// The icon of `size` pixels a side from `picture`: RGBA rows, each pixel
// opaque in a palette colour or wholly transparent.
std::vector<std::uint8_t> icon_rgba(const Pixels& picture, int size);

// RGBA rows of a whole picture, every pixel opaque in its palette colour.
std::vector<std::uint8_t> picture_rgba(const Pixels& picture);

}  // namespace korvel::icons
