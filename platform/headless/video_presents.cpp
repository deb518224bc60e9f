/*
 * Passes the opening picture and later presented frames on to whichever recordings are attached to
 * the headless state, where a null pointer stands for one that is not being made.
 */
#include "platform/headless/video_presents.h"

#include "platform/headless/headless.h"

namespace korvel::headless {

void begin_videos(const HeadlessState& state, const std::uint8_t* pixels, const platform::Rgb6* palette,
                  std::int64_t virtual_us) {
    for (VideoRecording* video : {state.webm, state.mp4}) {
        if (video != nullptr) {
            video_begin(*video, pixels, palette, virtual_us);
        }
    }
    if (state.webp != nullptr) {
        webp_begin(*state.webp, pixels, palette, virtual_us);
    }
}

void present_to_videos(const HeadlessState& state, std::int64_t frame) {
    // webp_present compares and copies the pixels without a null check of its own, so a state
    // without a picture stops here.
    if (state.pixels == nullptr) {
        return;
    }
    for (VideoRecording* video : {state.webm, state.mp4}) {
        if (video != nullptr) {
            video_present(*video, state.pixels, frame);
        }
    }
    if (state.webp != nullptr) {
        webp_present(*state.webp, state.pixels, frame);
    }
}

}  // namespace korvel::headless
