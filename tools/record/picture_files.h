// The last picture as a file: raw colour indices or an indexed PNG.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace korvel::record {

// Both take over `fd` and close it. False with a message when writing fails.

// 640 x 480 bytes, one colour index a pixel, rows top to bottom.
bool write_raw_picture(int fd, const std::uint8_t* pixels, std::string& message);

// An indexed PNG, 4 bits a pixel, with the 16 palette entries at 8 bits a level.
bool write_png_picture(int fd, const std::uint8_t* pixels, const platform::Rgb6* palette, std::string& message);

}  // namespace korvel::record
