// What the headless platform hands to the videos the recorder attached: the
// picture as it opens, and each frame presented. A build without videos
// links the twin that has none to hand to, and so none of their libraries.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace korvel::headless {

struct HeadlessState;

// The videos begin at `virtual_us` with the picture `pixels`.
void begin_videos(const HeadlessState& state, const std::uint8_t* pixels, const platform::Rgb6* palette,
                  std::int64_t virtual_us);
void present_to_videos(const HeadlessState& state, std::int64_t frame);

}  // namespace korvel::headless
