// The run as a lossless animated WebP: every distinct picture once, shown
// for the 1/60 s frames that hold it in the WebM (see video_frames.h), in
// whole milliseconds from the picture as it opens. The last picture stays for
// its frame and then webp_end_hold_ms more, as the GIF holds it; the
// animation loops for ever. The encoder keeps the frames until the end, when
// the file is written at once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

struct WebPAnimEncoder;

namespace korvel::headless {

inline constexpr std::int64_t webp_end_hold_ms = 2000;

struct WebpRecording {
    int fd = -1;  // the file, owned until the recording is finished or abandoned
    WebPAnimEncoder* encoder = nullptr;
    bool started = false;
    bool failed = false;
    std::string error;
    std::int64_t first_frame = 0;
    std::int64_t last_frame = -1;     // the frame last shown
    std::vector<std::uint8_t> shown;  // the last picture added
    std::vector<std::uint32_t> argb;  // the picture as libwebp takes it
    std::array<std::uint32_t, 16> colours{};
    std::int64_t pictures = 0;
};

// Takes over `fd`, a file open for writing.
bool webp_open(WebpRecording& webp, int fd);
// The picture has opened at `virtual_us`: its first picture.
void webp_begin(WebpRecording& webp, const std::uint8_t* pixels, const platform::Rgb6* palette,
                std::int64_t virtual_us);
void webp_present(WebpRecording& webp, const std::uint8_t* pixels, std::int64_t frame);
// Adds the last picture, holds the end, writes the file and closes it. False
// when anything failed.
bool webp_finish(WebpRecording& webp, const std::uint8_t* pixels, std::int64_t virtual_us);
void webp_abandon(WebpRecording& webp);

// When frame `frame` starts, counted from frame `first`, in whole milliseconds.
constexpr std::int64_t webp_frame_ms(std::int64_t frame, std::int64_t first) {
    return ((frame - first) * 1000 + 30) / 60;
}

}  // namespace korvel::headless
