// The recorder's videos: WebM, MP4 and animated WebP, each written through
// its output file while the show runs.
#pragma once

#include <string>
#include <string_view>

#include "platform/headless/headless.h"
#include "tools/record/output_file.h"
#include "tools/record/record_options.h"

namespace korvel::record {

struct VideoOutputs {
    headless::VideoRecording webm;
    headless::VideoRecording mp4;
    headless::WebpRecording webp;
    bool webm_open = false;
    bool mp4_open = false;
    bool webp_open = false;
};

// Why an MP4 cannot go to a FIFO, a device or a socket.
inline constexpr std::string_view mp4_needs_a_regular_file =
    "an MP4 must be a regular file of its own (its index is written at the front)";

// Whether the options ask for any video.
inline bool asks_for_videos(const RecordOptions& options) {
    return !options.webm_path.empty() || !options.mp4_path.empty() || !options.webp_path.empty();
}

// Sets up the videos the options ask for, on their open files. False with a
// message when one cannot be; those set up already are then abandoned.
bool open_videos(VideoOutputs& videos, const RecordOptions& options, const OutputFile& webm_file,
                 const OutputFile& mp4_file, const OutputFile& webp_file, std::string& message);
// Lets the headless platform feed them the frames it presents.
void attach_videos(VideoOutputs& videos, headless::HeadlessState& platform);
// Ends each video at `virtual_us` on the last picture when `good`, else
// throws them away. False with a message when one cannot be finished.
bool finish_videos(VideoOutputs& videos, const RecordOptions& options, bool good, const std::uint8_t* pixels,
                   std::int64_t virtual_us, std::string& message);
void abandon_videos(VideoOutputs& videos);

}  // namespace korvel::record
