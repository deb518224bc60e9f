/*
 * Keeps a one-line progress bar up to date from the frame boundaries it is told of. progress_start
 * sets the clock, each progress_tick does the counting for the passes and redraws if enough time
 * has gone by, and progress_end wipes the line. progress_summary comes last and relies on the
 * start and draw times that progress_end leaves in place.
 */
#include "platform/headless/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "platform/frames/monotonic_clock.h"

namespace korvel::headless {
namespace {

constexpr std::int64_t ns_per_second = 1000000000;
constexpr std::int64_t quiet_ns = ns_per_second;  // nothing shows for a recording quicker than this
constexpr std::int64_t redraw_ns = ns_per_second / 5;
// The frames of a typical pass, for an estimate before one has ended.
constexpr std::int64_t typical_pass_frames = 1600;
constexpr int bar_width = 20;

// Rounds down to whole seconds and has no hours: 125 s gives "2:05" and 3700 s gives "61:40".
std::string minutes_and_seconds(std::int64_t ns) {
    const std::int64_t seconds = ns / ns_per_second;
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text.data();
}

void write_line(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        // The terminal may take only part of the text, hence the loop; on an error the rest is
        // dropped and the recording goes on.
        if (wrote <= 0) {
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

}  // namespace

void progress_start(ProgressLine& line, int fd, std::size_t passes) {
    line = ProgressLine{};
    line.fd = fd;
    // At least 1, as progress_tick divides by it.
    line.passes = std::max<std::size_t>(passes, 1);
    line.start_ns = platform::monotonic_ns();
}

void progress_tick(ProgressLine& line, std::size_t pass, std::int64_t frame) {
    if (line.fd < 0) {
        return;
    }
    // Has to come before the early return below, or a pass that changes between two redraws would
    // be counted wrongly. Frames before the first pass belong to none and are left out.
    if (pass != line.pass) {
        if (line.pass != 0) {
            line.frames_in_done_passes += frame - line.pass_start_frame;
        }
        line.pass = pass;
        line.pass_start_frame = frame;
    }
    const std::int64_t now = platform::monotonic_ns();
    const std::int64_t elapsed = now - line.start_ns;
    if (elapsed < quiet_ns || (line.drawn_ns != 0 && now - line.drawn_ns < redraw_ns)) {
        return;
    }
    line.drawn_ns = now;
    // The pass under way is not done yet: in pass 3, two are.
    const std::size_t done = pass == 0 ? 0 : std::min(pass - 1, line.passes);
    const std::int64_t per_pass =
        done == 0 ? typical_pass_frames
                  : std::max<std::int64_t>(line.frames_in_done_passes / static_cast<std::int64_t>(done), 1);
    // Held below 1, so that a pass longer than the estimate does not look finished.
    const double in_pass =
        std::min(static_cast<double>(frame - line.pass_start_frame) / static_cast<double>(per_pass), 0.99);
    // With 4 passes, one done in 1000 frames and 500 frames into the second, this is 1.5 / 4 =
    // 0.375: 7 of 20 cells are filled, and 30 s elapsed give about 50 s left.
    const double fraction = std::min(
        (static_cast<double>(done) + (done < line.passes ? in_pass : 0.0)) / static_cast<double>(line.passes), 1.0);
    const auto filled = static_cast<int>(fraction * bar_width);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(bar_width - filled), '-');
    const std::string left = fraction > 0.0 ? "about " +
                                                  minutes_and_seconds(static_cast<std::int64_t>(
                                                      static_cast<double>(elapsed) * (1.0 - fraction) / fraction)) +
                                                  " left"
                                            : "";
    std::array<char, 160> text{};
    // The return to the line's start and the erasing to its end let a shorter text replace a
    // longer one in place.
    std::snprintf(text.data(), text.size(), "\rkorvel-record [%s] %zu/%zu passes, %lld frames, %s elapsed, %s\033[K",
                  bar.c_str(), done, line.passes, static_cast<long long>(frame), minutes_and_seconds(elapsed).c_str(),
                  left.c_str());
    write_line(line.fd, text.data());
}

void progress_end(ProgressLine& line) {
    if (line.fd >= 0 && line.drawn_ns != 0) {
        write_line(line.fd, "\r\033[K");
    }
    // Later ticks return at once; drawn_ns stays, since progress_summary needs it.
    line.fd = -1;
}

std::string progress_summary(const ProgressLine& line, std::int64_t frames, const std::string& written) {
    if (line.drawn_ns == 0) {
        return {};
    }
    std::array<char, 96> text{};
    std::snprintf(text.data(), text.size(), "%lld frames (%.2f s of the show) in %s: ", static_cast<long long>(frames),
                  static_cast<double>(frames) / 60.0, minutes_and_seconds(platform::monotonic_ns() - line.start_ns).c_str());
    // Joined outside the fixed buffer, so a long list of files is not cut off.
    return text.data() + written;
}

}  // namespace korvel::headless
