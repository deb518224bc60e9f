/*
 * Maps virtual time to frames and real time, stepping the clock at most once per frame.
 */
#include "platform/frames/frame_clock.h"

namespace korvel::platform {

std::int64_t frame_of(std::int64_t virtual_us) { return virtual_us * frames_per_second / 1000000; }

// Rounds up, so that frame_of gives the frame back: frame 1 begins at 16667, while 16666 still
// falls in frame 0.
std::int64_t frame_begin_us(std::int64_t frame) {
    return (frame * 1000000 + frames_per_second - 1) / frames_per_second;
}

FrameStep step_frame_clock(FrameClock& clock, std::int64_t virtual_us, std::int64_t now_us) {
    const std::int64_t frame = frame_of(virtual_us);
    if (frame <= clock.last_frame) {
        return FrameStep{false, 0};
    }
    clock.last_frame = frame;
    const std::int64_t boundary_us = clock.start_us + frame_begin_us(frame);
    if (boundary_us > now_us) {
        return FrameStep{true, boundary_us};
    }
    if (now_us - boundary_us > largest_debt_us) {
        // Moves the start so that this frame's boundary is now: a boundary at 1000000 reached at
        // 1400000 shifts the start by 400000.
        clock.start_us = now_us - frame_begin_us(frame);
    }
    return FrameStep{true, 0};
}

}  // namespace korvel::platform
