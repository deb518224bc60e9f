// The twin for a build that writes no videos: none is ever attached, so
// there is nothing to hand the picture to.
#include "platform/headless/video_presents.h"

namespace korvel::headless {

void begin_videos(const HeadlessState& /*state*/, const std::uint8_t* /*pixels*/, const platform::Rgb6* /*palette*/,
                  std::int64_t /*virtual_us*/) {}

void present_to_videos(const HeadlessState& /*state*/, std::int64_t /*frame*/) {}

}  // namespace korvel::headless
