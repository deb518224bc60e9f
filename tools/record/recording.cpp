#include "tools/record/recording.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/headless/gif_frames.h"
#include "platform/headless/headless.h"
#include "services/chance.h"
#include "services/pacing.h"
#include "services/run.h"
#include "services/screen.h"
#include "show/show.h"
#include "tools/record/output_file.h"
#include "tools/record/picture_files.h"
#include "tools/record/video_outputs.h"

namespace korvel::record {
namespace {

enum OutputKind : std::size_t {
    raw_output,
    png_output,
    gif_output,
    trace_output,
    webm_output,
    mp4_output,
    webp_output,
    output_kinds
};

constexpr std::size_t trace_buffer_bytes = 1U << 16U;

// Every record of the program and of the platform as a new process has it.
void start_as_fresh_process() {
    headless::reset();
    screen_state() = ScreenState{};
    start_record() = StartRecord{};
    chance_state() = ChanceState{};
    pacing_state() = PacingState{};
}

void say(std::FILE* errors, std::string message) {
    std::fprintf(errors, "korvel-record: %s\n", one_line(std::move(message)).c_str());
}

// The first line of the fatal report the show wrote.
std::string report_line(const std::string& output) {
    std::size_t start = output.find_first_not_of("\r\n");
    if (start == std::string::npos) {
        return "no report";
    }
    const std::size_t end = output.find_first_of("\r\n", start);
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void discard_all(std::array<OutputFile, output_kinds>& files) {
    for (OutputFile& file : files) {
        discard_output(file);
    }
}

// Sets up the platform as the recorder has it: keys only from the script,
// standard input never read, nobody at a console to answer a report.
void set_up_platform(const RecordOptions& options, std::FILE* trace, headless::GifRecording* gif) {
    headless::HeadlessState& platform = headless::state();
    platform.input_console = true;
    platform.output_console = false;
    platform.display_available = true;
    platform.clock_script = options.clock;
    platform.stop_at_clock_read = options.passes + 1;
    platform.key_at_clock_read = options.key_before_pass;
    platform.trace_file = trace;
    platform.trace_timed = options.timed;
    platform.gif = gif;
}

// Runs the show until the script or a key ends it; the exit code of the run.
int run_until_stopped() {
    try {
        start_up();
        run_show();
    } catch (const headless::RunEnded& ended) {
        return ended.signal_number != 0 ? exit_failed : ended.exit_code;
    }
}

// Runs the show, with a progress line on `errors` when that is a terminal;
// after it the platform feeds no output any more.
int run_showing_progress(const RecordOptions& options, std::FILE* errors) {
    headless::HeadlessState& platform = headless::state();
    headless::ProgressLine progress;
    if (::isatty(::fileno(errors)) != 0) {
        headless::progress_start(progress, ::fileno(errors), options.passes);
        platform.progress = &progress;
    }
    const int run_status = run_until_stopped();
    headless::progress_end(progress);
    platform.progress = nullptr;
    platform.trace_file = nullptr;
    platform.gif = nullptr;
    platform.webm = nullptr;
    platform.mp4 = nullptr;
    platform.webp = nullptr;
    return run_status;
}

}  // namespace

int record(const RecordOptions& options, std::FILE* errors) {
    start_as_fresh_process();
    const std::array<const std::string*, output_kinds> paths{&options.raw_path,   &options.png_path,  &options.gif_path,
                                                             &options.trace_path, &options.webm_path, &options.mp4_path,
                                                             &options.webp_path};
    std::array<OutputFile, output_kinds> files{};
    std::string message;
    for (std::size_t kind = 0; kind < output_kinds; ++kind) {
        if (!paths[kind]->empty() && !open_output(files[kind], *paths[kind], message)) {
            discard_all(files);
            say(errors, message);
            return exit_failed;
        }
    }

    std::FILE* trace = nullptr;
    if (!options.trace_path.empty()) {
        errno = 0;
        const int trace_fd = writer_fd(files[trace_output]);
        trace = trace_fd < 0 ? nullptr : ::fdopen(trace_fd, "w");
        if (trace == nullptr || std::setvbuf(trace, nullptr, _IOFBF, trace_buffer_bytes) != 0) {
            const int cause = errno;
            if (trace != nullptr) {
                std::fclose(trace);
            } else if (trace_fd >= 0) {
                ::close(trace_fd);
            }
            discard_all(files);
            say(errors, "cannot write " + options.trace_path + ": " + std::strerror(cause != 0 ? cause : EIO));
            return exit_failed;
        }
    }
    headless::GifRecording gif;
    const bool gif_wanted = !options.gif_path.empty();
    if (gif_wanted && !headless::gif_open(gif, writer_fd(files[gif_output]))) {
        if (trace != nullptr) {
            std::fclose(trace);
        }
        discard_all(files);
        say(errors, "cannot write " + options.gif_path + ": " + headless::gif_error_text(gif));
        return exit_failed;
    }

    VideoOutputs videos;
    if (!open_videos(videos, options, files[webm_output], files[mp4_output], files[webp_output], message)) {
        if (trace != nullptr) {
            std::fclose(trace);
        }
        if (gif_wanted) {
            headless::gif_abandon(gif);
        }
        discard_all(files);
        say(errors, message);
        return exit_failed;
    }
    // 4:2:0 keeps one colour for each 2 x 2 pixels of the video, which an odd
    // scale puts across the edges of the picture's pixels.
    if (!options.mp4_path.empty() && options.video_scale % 2 != 0) {
        say(errors, "warning: at --video-scale " + std::to_string(options.video_scale) +
                        " the MP4's colours run into their neighbours (an even scale keeps them apart)");
    }

    set_up_platform(options, trace, gif_wanted ? &gif : nullptr);
    headless::HeadlessState& platform = headless::state();
    attach_videos(videos, platform);
    const int run_status = run_showing_progress(options, errors);

    bool good = true;
    if (run_status != 0) {
        good = false;
        message = "the show failed: " + report_line(platform.output);
    }
    const ScreenState& screen = screen_state();
    std::string why;
    if (good && !options.raw_path.empty() &&
        !write_raw_picture(writer_fd(files[raw_output]), screen.pixels.data(), why)) {
        good = false;
        message = "cannot write " + options.raw_path + ": " + why;
    }
    if (good && !options.png_path.empty() &&
        !write_png_picture(writer_fd(files[png_output]), screen.pixels.data(), screen.palette.data(), why)) {
        good = false;
        message = "cannot write " + options.png_path + ": " + why;
    }
    if (gif_wanted) {
        if (!good) {
            headless::gif_abandon(gif);
        } else if (!headless::gif_finish(gif, screen.pixels.data(), platform.changed, platform.virtual_us)) {
            good = false;
            message = "cannot write " + options.gif_path + ": " + headless::gif_error_text(gif);
        }
    }
    if (!finish_videos(videos, options, good, screen.pixels.data(), platform.virtual_us, why) && good) {
        good = false;
        message = why;
    }
    if (trace != nullptr) {
        const bool trace_written = !platform.trace_failed && std::ferror(trace) == 0;
        errno = 0;
        const bool trace_closed = std::fclose(trace) == 0;
        const int cause = !trace_closed && errno != 0 ? errno : platform.trace_error;
        if (good && !(trace_written && trace_closed)) {
            good = false;
            message = "cannot write " + options.trace_path + ": " + std::strerror(cause != 0 ? cause : EIO);
        }
    }
    for (std::size_t kind = 0; good && kind < output_kinds; ++kind) {
        if (!paths[kind]->empty() && !commit_output(files[kind], why)) {
            good = false;
            message = why;
        }
    }
    if (!good) {
        discard_all(files);
        say(errors, message);
        return exit_failed;
    }
    return exit_written;
}

}  // namespace korvel::record
