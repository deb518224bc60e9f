// The twin of video_outputs.cpp for the recorder built without the video
// libraries, which hands every run that asks for a video to the one built
// with them (video_recorder.h) and so never sets one up itself.
#include "tools/record/video_outputs.h"

namespace korvel::record {

bool open_videos(VideoOutputs& /*videos*/, const RecordOptions& options, const OutputFile& /*webm_file*/,
                 const OutputFile& /*mp4_file*/, const OutputFile& /*webp_file*/, std::string& message) {
    if (asks_for_videos(options)) {
        message = "this build writes no videos";
        return false;
    }
    return true;
}

void attach_videos(VideoOutputs& /*videos*/, headless::HeadlessState& /*platform*/) {}

bool finish_videos(VideoOutputs& /*videos*/, const RecordOptions& /*options*/, bool /*good*/,
                   const std::uint8_t* /*pixels*/, std::int64_t /*virtual_us*/, std::string& /*message*/) {
    return true;
}

void abandon_videos(VideoOutputs& /*videos*/) {}

}  // namespace korvel::record
