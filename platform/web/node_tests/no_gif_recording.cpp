// The headless platform under Node records no GIF: giflib has no WebAssembly
// build. Nothing in the tests run there asks for one; should anything do,
// the recording fails as a write error would.
#include "platform/headless/gif_frames.h"

namespace korvel::headless {

bool gif_open(GifRecording& gif, int /*fd*/) {
    gif.failed = true;
    return false;
}

void gif_begin(GifRecording& gif, const std::uint8_t* /*pixels*/, const platform::Rgb6* /*palette*/,
               std::int64_t /*virtual_us*/) {
    gif.failed = true;
}

void gif_present(GifRecording& gif, const std::uint8_t* /*pixels*/, PictureArea& /*changed*/, std::int64_t /*frame*/) {
    gif.failed = true;
}

bool gif_finish(GifRecording& gif, const std::uint8_t* /*pixels*/, PictureArea& /*changed*/,
                std::int64_t /*virtual_us*/) {
    gif.failed = true;
    return false;
}

void gif_abandon(GifRecording& gif) { gif.failed = true; }

const char* gif_error_text(const GifRecording& /*gif*/) { return "no GIF recording in this build"; }

}  // namespace korvel::headless
