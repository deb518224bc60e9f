// The run as a video of 60 frames a second, encoded with libavcodec while the
// show draws: one frame for each 1/60 s, frame k at k/60 s holding the
// picture the window shows then. It starts with the picture as it opens and
// ends with the picture presented at the last frame boundary, held for its
// frame; what is drawn after that boundary shows at the next one, held for
// that frame.
//
// When virtual time jumps over boundaries at once (one long drawing call),
// the frames it jumps over show the picture presented at the boundary it
// lands on, as the window shows it from the next refresh on.
//
// WebM: VP9 lossless in RGB, every frame equal to the picture. MP4: H.264
// High in 4:2:0 at a whole-number scale, BT.709 limited range, with its index
// at the front.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace korvel::headless {

inline constexpr std::int64_t video_frames_per_second = platform::frames_per_second;
inline constexpr int most_video_scale = 4;
inline constexpr int mp4_default_scale = 2;

enum class VideoFormat { webm, mp4 };

// The MP4's chroma planes as they are worked on, as offsets from grey,
// kept from frame to frame so that memory stays put.
struct ChromaWork {
    std::vector<int> wanted_cb;  // each 2 x 2 block's own
    std::vector<int> wanted_cr;
    std::vector<int> raised_cb;  // raised against a player's mixing
    std::vector<int> raised_cr;
    std::vector<int> mixed;
    std::vector<int> step;
    std::vector<int> across;
    std::vector<std::uint8_t> live_rows;  // 1 for a row within two of a coloured one
    // By colour, Cb and Cr: 0 not known yet, 1 clearly nearest the colour, -1 not.
    std::vector<std::int8_t> clearly_nearest;
};

struct VideoRecording {
    VideoFormat format = VideoFormat::webm;
    int scale = 1;
    int fd = -1;  // the file, owned until the recording is finished or abandoned
    AVFormatContext* container = nullptr;
    AVIOContext* io = nullptr;  // WebM: writes to fd; MP4 opens its own through fd
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool started = false;  // header written and the first frame sent
    bool failed = false;
    std::string error;                                      // what went wrong first, for a message
    std::int64_t first_frame = 0;                           // the frame boundary of the first picture
    std::int64_t next_frame = 0;                            // the next frame boundary to encode
    std::vector<std::uint8_t> shown;                        // the picture the frame being sent holds
    std::array<std::array<std::uint8_t, 3>, 16> colours{};  // RGB, or Y Cb Cr for MP4
    std::array<std::array<std::uint8_t, 3>, 16> palette_rgb{};
    ChromaWork chroma;
    std::int64_t frames_sent = 0;
};

// Sets up the encoder for `format` and takes over `fd`, a file open for
// writing. MP4 needs a regular file, which it opens again by
// `name_for_reading` to put the index at the front. False with `error` set when it cannot.
bool video_open(VideoRecording& video, VideoFormat format, int scale, int fd, const std::string& name_for_reading);
// The picture has opened at `virtual_us`: the header and the first frame.
void video_begin(VideoRecording& video, const std::uint8_t* pixels, const platform::Rgb6* palette,
                 std::int64_t virtual_us);
// The picture is presented at frame boundary `frame`.
void video_present(VideoRecording& video, const std::uint8_t* pixels, std::int64_t frame);
// The run ended at `virtual_us` on the picture `pixels`: that picture at the
// next boundary if it changed since the last, the encoder drained, the file
// closed. False when anything failed.
bool video_finish(VideoRecording& video, const std::uint8_t* pixels, std::int64_t virtual_us);
// Frees everything without finishing, for a file that is to be thrown away.
void video_abandon(VideoRecording& video);

// The frame in which virtual time `virtual_us` falls: the last boundary
// presented at or before it.
constexpr std::int64_t video_frame_at(std::int64_t virtual_us) {
    return virtual_us * video_frames_per_second / 1000000;
}

// The first whole microsecond of virtual time in `frame`: its boundary,
// rounded up.
constexpr std::int64_t video_frame_start_us(std::int64_t frame) {
    return (frame * 1000000 + video_frames_per_second - 1) / video_frames_per_second;
}

}  // namespace korvel::headless
