// The headless platform: an in-memory picture, a scripted clock and keys,
// captured output, and an exit that throws RunEnded so that callers can see it.
// For the recorder it also streams the drawing calls to a trace file and the
// presented frames to an animated GIF and to videos, and shows its progress.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "platform/faults/sigaction_fault.h"
#include "platform/headless/gif_frames.h"
#include "platform/headless/progress_line.h"
#include "platform/headless/video_frames.h"
#include "platform/headless/webp_frames.h"
#include "platform/platform.h"

namespace korvel::headless {

// Thrown by exit_process (signal_number 0) and exit_by_signal, and when the
// clock is read for the pass at which the script stops the run.
struct RunEnded {
    int exit_code;
    int signal_number;
    bool stopped_by_script;
};

struct HeadlessState {
    bool input_console = true;
    bool output_console = false;
    bool display_available = true;

    // Clock: readings handed out in order at each read; after the last one
    // the clock runs on from it with virtual time. With none, the real local
    // time of day at the first read runs on the same way.
    std::vector<platform::TimeOfDay> clock_script;
    std::size_t clock_reads = 0;
    std::int64_t clock_base_hundredths = -1;
    std::int64_t clock_base_us = 0;
    // The read with this 1-based number ends the run (RunEnded, stopped_by_script).
    std::size_t stop_at_clock_read = 0;
    // At the read with this 1-based number, one key is put in the buffer.
    std::size_t key_at_clock_read = 0;
    // The read with this 1-based number raises a real divide fault.
    std::size_t divide_fault_at_clock_read = 0;

    std::deque<platform::Key> keys;
    // Keys that arrive during a wait for a key (the prompt of the report).
    std::deque<platform::Key> keys_for_wait;
    std::string input_bytes;
    std::size_t input_position = 0;
    // Happenings handed out, one per call, by reach_time and take_key.
    std::deque<platform::Happening> happenings;

    std::string output;
    int echo_output_fd = -1;  // also write output to this descriptor when >= 0
    std::vector<std::string> drawn_text;

    // The divide fault handler start-up put in place, and what it replaced.
    platform::SigactionFault divide_fault;

    bool picture_open = false;
    const std::uint8_t* pixels = nullptr;
    const platform::Rgb6* palette = nullptr;
    std::int64_t virtual_us = 0;

    bool keep_drawing_calls = false;
    std::vector<platform::DrawingCall> drawing_calls;
    std::size_t drawing_call_count = 0;
    // When set, every drawing call is written here as one line, with its
    // virtual begin time in front when trace_timed; a failed write sets
    // trace_failed and ends the writing.
    std::FILE* trace_file = nullptr;
    bool trace_timed = false;
    bool trace_failed = false;
    int trace_error = 0;  // errno of the failed write

    // Frames: a frame is presented whenever virtual time crosses a 1/60 s
    // boundary. When gif is set, the presented frames go into it.
    GifRecording* gif = nullptr;
    // When set, the presented frames go into these videos too.
    VideoRecording* webm = nullptr;
    VideoRecording* mp4 = nullptr;
    WebpRecording* webp = nullptr;
    // When set, each frame boundary moves this progress line on.
    ProgressLine* progress = nullptr;
    PictureArea changed;  // what was drawn since the last frame taken
    // When keep_tiles is set, drawing marks the tiles it writes to here, as
    // for a display that compares tile by tile (rows of
    // change_tiles_across), instead of telling its box as changed.
    bool keep_tiles = false;
    std::array<std::uint8_t, static_cast<std::size_t>(platform::change_tiles_across) * platform::change_tiles_down>
        tiles{};
    std::int64_t frames_presented = 0;
    // When set, each frame presented from `frames_from` to `frames_to`, and
    // the picture as it opens in its frame, is written here: its number
    // (8 bytes, little-endian), then the picture.
    std::FILE* frames_file = nullptr;
    std::int64_t frames_from = 0;
    std::int64_t frames_to = -1;

    // The stretch of the run the GIF and the videos hold: from frame
    // boundary `stretch_from` up to, not including, `stretch_to`. They begin
    // at its first frame (the frames of a jump into it holding the picture
    // it lands on) and leave the run after its last, which is kept for
    // finishing them: its picture, a virtual time in its frame, and what was
    // drawn since the GIF last took a frame.
    std::int64_t stretch_from = 0;
    std::int64_t stretch_to = std::numeric_limits<std::int64_t>::max();
    bool stretch_begun = false;
    bool stretch_ended = false;
    std::vector<std::uint8_t> stretch_end_pixels;
    std::int64_t stretch_end_us = 0;
    PictureArea stretch_end_changed;
    // When not negative, the picture presented at this frame boundary (or,
    // jumped over, the one where time lands) is kept in `still`.
    std::int64_t still_frame = -1;
    bool still_taken = false;
    std::vector<std::uint8_t> still;

    bool interrupt_keys_quiet = false;
    bool really_exit = false;  // _exit instead of throwing (for death tests)
};

HeadlessState& state();

// Whether anything takes the presented frames: a picture or video of the
// run, raw frames, or a progress line.
bool frames_taken(const HeadlessState& state);

// Puts the platform back as at program start.
void reset();

}  // namespace korvel::headless
