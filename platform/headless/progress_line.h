// A one-line progress bar on a terminal for a recording that takes more than
// a second: passes done, frames, time elapsed and an estimate of the time
// left, redrawn a few times a second in place and wiped at the end, where a
// summary line takes its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvel::headless {

struct ProgressLine {
    int fd = -1;             // a terminal
    std::size_t passes = 1;  // passes the recording runs
    std::int64_t start_ns = 0;
    std::int64_t drawn_ns = 0;  // when the line was last drawn; 0: never
    std::size_t pass = 0;       // the pass under way, from 1
    std::int64_t pass_start_frame = 0;
    std::int64_t frames_in_done_passes = 0;
};

// Starts the clock of a recording of `passes` passes that shows its progress
// on the terminal `fd`.
void progress_start(ProgressLine& line, int fd, std::size_t passes);
// The show is at frame boundary `frame` of pass `pass`.
void progress_tick(ProgressLine& line, std::size_t pass, std::int64_t frame);
// Wipes the line, if it was drawn.
void progress_end(ProgressLine& line);
// Once the line was drawn and wiped, what stays in its place: the frames the
// run took, how long the show ran for them and the recording took, and
// `written` (the files with their sizes). Empty when no line was drawn.
std::string progress_summary(const ProgressLine& line, std::int64_t frames, const std::string& written);

}  // namespace korvel::headless
