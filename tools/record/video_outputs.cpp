/*
 * Opens, attaches, finishes and abandons the recordings held in a VideoOutputs. Its open flags
 * carry the state between the calls: open_videos sets one for each video it has set up,
 * attach_videos hands the platform pointers to just those, and finishing or abandoning clears
 * them, so that no video is ended twice. WebM and MP4 share the helpers here, while WebP goes
 * through calls of its own.
 */
#include "tools/record/video_outputs.h"

#include <unistd.h>

namespace korvel::record {
namespace {

// A name by which the MP4 can be opened again, for reading its start back.
std::string name_for_reading(const OutputFile& file, int fd) {
    // Without a temporary path the open descriptor serves as the name: descriptor 5 gives
    // "/proc/self/fd/5", which holds only while 5 stays open.
    return file.temp_path.empty() ? "/proc/self/fd/" + std::to_string(fd) : file.temp_path;
}

bool open_video(headless::VideoRecording& video, headless::VideoFormat format, int scale, const OutputFile& file,
                const std::string& path, std::string& message) {
    const int fd = writer_fd(file);
    if (fd < 0) {
        message = "cannot write " + path + ": no descriptor left";
        return false;
    }
    if (!headless::video_open(video, format, scale, fd, name_for_reading(file, fd))) {
        message = "cannot write " + path + ": " + video.error;
        // The caller's open flag is still false at this point, so abandon_videos will pass this
        // recording over and it must be abandoned here.
        headless::video_abandon(video);
        return false;
    }
    return true;
}

bool finish_video(bool& open, headless::VideoRecording& video, const std::string& path, const std::uint8_t* pixels,
                  std::int64_t virtual_us, std::string& message) {
    if (!open) {
        return true;
    }
    // Cleared before the attempt, so that the cleanup after a failed finish does not abandon the
    // same recording.
    open = false;
    if (!headless::video_finish(video, pixels, virtual_us)) {
        message = "cannot write " + path + ": " + video.error;
        return false;
    }
    return true;
}

}  // namespace

bool open_videos(VideoOutputs& videos, const RecordOptions& options, const OutputFile& webm_file,
                 const OutputFile& mp4_file, const OutputFile& webp_file, std::string& message) {
    if (!options.webm_path.empty()) {
        // The WebM is always made at scale 1; video_scale applies to the MP4 alone.
        videos.webm_open =
            open_video(videos.webm, headless::VideoFormat::webm, 1, webm_file, options.webm_path, message);
        if (!videos.webm_open) {
            abandon_videos(videos);
            return false;
        }
    }
    if (!options.mp4_path.empty()) {
        videos.mp4_open = open_video(videos.mp4, headless::VideoFormat::mp4, options.video_scale, mp4_file,
                                     options.mp4_path, message);
        if (!videos.mp4_open) {
            abandon_videos(videos);
            return false;
        }
    }
    if (!options.webp_path.empty()) {
        const int fd = writer_fd(webp_file);
        // With no descriptor webp_open is not called, and so there is nothing of the WebP to
        // abandon below.
        videos.webp_open = fd >= 0 && headless::webp_open(videos.webp, fd);
        if (!videos.webp_open) {
            message = "cannot write " + options.webp_path + ": " + (fd < 0 ? "no descriptor left" : videos.webp.error);
            if (fd >= 0) {
                headless::webp_abandon(videos.webp);
            }
            abandon_videos(videos);
            return false;
        }
    }
    return true;
}

void attach_videos(VideoOutputs& videos, headless::HeadlessState& platform) {
    platform.webm = videos.webm_open ? &videos.webm : nullptr;
    platform.mp4 = videos.mp4_open ? &videos.mp4 : nullptr;
    platform.webp = videos.webp_open ? &videos.webp : nullptr;
}

bool finish_videos(VideoOutputs& videos, const RecordOptions& options, bool good, const std::uint8_t* pixels,
                   std::int64_t virtual_us, std::string& message) {
    // `message` stays untouched here, since the caller already has the reason for the failure.
    if (!good) {
        abandon_videos(videos);
        return false;
    }
    // The first failure skips the rest: if the WebM fails, the MP4 and the WebP are still open and
    // are abandoned.
    if (!finish_video(videos.webm_open, videos.webm, options.webm_path, pixels, virtual_us, message) ||
        !finish_video(videos.mp4_open, videos.mp4, options.mp4_path, pixels, virtual_us, message)) {
        abandon_videos(videos);
        return false;
    }
    if (videos.webp_open) {
        videos.webp_open = false;
        if (!headless::webp_finish(videos.webp, pixels, virtual_us)) {
            message = "cannot write " + options.webp_path + ": " + videos.webp.error;
            return false;
        }
    }
    return true;
}

void abandon_videos(VideoOutputs& videos) {
    if (videos.webm_open) {
        headless::video_abandon(videos.webm);
        videos.webm_open = false;
    }
    if (videos.mp4_open) {
        headless::video_abandon(videos.mp4);
        videos.mp4_open = false;
    }
    if (videos.webp_open) {
        headless::webp_abandon(videos.webp);
        videos.webp_open = false;
    }
}

}  // namespace korvel::record
