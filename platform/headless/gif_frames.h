// The run as an animated GIF, written frame by frame while the show draws.
// A frame holds only the rectangle that changed since the frame before, with
// the pixels in it that did not change left transparent. Each frame is held
// back until the next one is due, so that its delay is known when it is
// written; the delays, in whole hundredths, add up to the virtual time at
// which each next frame shows. The last picture stays for the frame in which
// it shows, as in the window, and then for gif_end_hold_cs more, so that it
// is seen before the animation starts again.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct GifFileType;

namespace korvel::headless {

using platform::PictureArea;

// Viewers show shorter delays than this as a tenth of a second or more, so
// frames due sooner are gathered into one.
inline constexpr std::int64_t shortest_gif_delay_cs = 2;
inline constexpr int gif_transparent_index = 16;
inline constexpr std::int64_t gif_end_hold_cs = 200;

struct GifRecording {
    GifFileType* file = nullptr;
    bool started = false;  // screen description and first frame are written
    bool failed = false;
    int error_code = 0;                 // giflib's code for the first failure
    int system_error = 0;               // errno at the first failure
    std::vector<std::uint8_t> shown;    // the picture as the frames so far show it
    std::vector<std::uint8_t> pending;  // the newest frame, waiting for its delay
    PictureArea pending_area;
    bool pending_transparent = false;
    bool has_pending = false;
    std::int64_t pending_cs = 0;  // when the newest frame is shown, in hundredths
    std::int64_t frames_written = 0;
    std::int64_t delay_written_cs = 0;
};

// Takes over `fd`, a file open for writing. False when giflib cannot use it.
bool gif_open(GifRecording& gif, int fd);
// The picture has opened at `virtual_us`: the header with the palette and the
// whole picture as the first frame.
void gif_begin(GifRecording& gif, const std::uint8_t* pixels, const platform::Rgb6* palette, std::int64_t virtual_us);
// The picture is presented at frame boundary `frame` (60 a second); `changed`
// gathers what was drawn since the last frame written and is emptied when a
// frame takes it.
void gif_present(GifRecording& gif, const std::uint8_t* pixels, PictureArea& changed, std::int64_t frame);
// The run ended at `virtual_us`: writes what is left, holds the end, and
// closes the file.
// False when any write failed.
bool gif_finish(GifRecording& gif, const std::uint8_t* pixels, PictureArea& changed, std::int64_t virtual_us);
// Closes the file without finishing it, for a file that is to be thrown away.
void gif_abandon(GifRecording& gif);
// What went wrong, for a message.
const char* gif_error_text(const GifRecording& gif);

}  // namespace korvel::headless
