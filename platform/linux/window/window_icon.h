// The window's icon at several sizes, as _NET_WM_ICON holds it: for each
// size its width, its height, then its pixels as 0xAARRGGBB, row by row.
// Made at build time from the show's picture (tools/icons).
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel::platform {

extern const std::uint32_t window_icon[];
extern const std::size_t window_icon_length;

}  // namespace korvel::platform
