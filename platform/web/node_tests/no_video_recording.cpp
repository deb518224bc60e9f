// The headless platform under Node records no video: libavcodec and libwebp
// have no WebAssembly build here. Nothing run there asks for one; should
// anything do, the recording fails as a write error would.
#include "platform/headless/video_frames.h"
#include "platform/headless/webp_frames.h"

namespace korvel::headless {

void video_begin(VideoRecording& video, const std::uint8_t* /*pixels*/, const platform::Rgb6* /*palette*/,
                 std::int64_t /*virtual_us*/) {
    video.failed = true;
}

void video_present(VideoRecording& video, const std::uint8_t* /*pixels*/, std::int64_t /*frame*/) {
    video.failed = true;
}

void webp_begin(WebpRecording& webp, const std::uint8_t* /*pixels*/, const platform::Rgb6* /*palette*/,
                std::int64_t /*virtual_us*/) {
    webp.failed = true;
}

void webp_present(WebpRecording& webp, const std::uint8_t* /*pixels*/, std::int64_t /*frame*/) { webp.failed = true; }

}  // namespace korvel::headless
