#include "tools/record/recording.h"

#include <sys/stat.h>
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
#include "tools/record/output_place.h"
#include "tools/record/picture_files.h"
#include "tools/record/video_outputs.h"

namespace korvel::record {
namespace {

// These values index both `paths` and `files` in record(), so their order must match the
// initialiser of `paths`. output_kinds has to stay last, since it is the size of both arrays.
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
    // These states outlive a call of record(), so without the resets a second recording in one
    // process would start from what the first left behind.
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
    // Leading line breaks are skipped first: "\r\nno memory\r\nmore" gives "no memory", and output
    // of nothing but line breaks gives "no report".
    std::size_t start = output.find_first_not_of("\r\n");
    if (start == std::string::npos) {
        return "no report";
    }
    const std::size_t end = output.find_first_of("\r\n", start);
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Holders of what a recording opens, each closing what it holds when the
// recording leaves it: a file not put in place is thrown away, a writer not
// finished is abandoned.
struct HeldFiles {
    std::array<OutputFile, output_kinds> files{};

    HeldFiles() = default;
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;
    ~HeldFiles() {
        for (OutputFile& file : files) {
            discard_output(file);
        }
    }
};

struct HeldTrace {
    std::FILE* stream = nullptr;

    HeldTrace() = default;
    HeldTrace(const HeldTrace&) = delete;
    HeldTrace& operator=(const HeldTrace&) = delete;
    ~HeldTrace() {
        if (stream != nullptr) {
            std::fclose(stream);
        }
    }
};

struct HeldGif {
    headless::GifRecording gif;
    bool open = false;

    HeldGif() = default;
    HeldGif(const HeldGif&) = delete;
    HeldGif& operator=(const HeldGif&) = delete;
    ~HeldGif() {
        if (open) {
            headless::gif_abandon(gif);
        }
    }
};

struct HeldVideos {
    VideoOutputs videos;

    HeldVideos() = default;
    HeldVideos(const HeldVideos&) = delete;
    HeldVideos& operator=(const HeldVideos&) = delete;
    ~HeldVideos() { abandon_videos(videos); }
};

// The trace's stream on its own descriptor of `file`, fully buffered; false
// with errno set when it cannot be had.
bool open_trace(HeldTrace& trace, const OutputFile& file) {
    errno = 0;
    const int fd = writer_fd(file);
    trace.stream = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (trace.stream == nullptr && fd >= 0) {
        const int cause = errno;
        ::close(fd);
        errno = cause;
    }
    return trace.stream != nullptr && std::setvbuf(trace.stream, nullptr, _IOFBF, trace_buffer_bytes) == 0;
}

// Closes the trace's stream; false with `cause` when it was not all written.
bool close_trace(HeldTrace& trace, const headless::HeadlessState& platform, int& cause) {
    const bool written = !platform.trace_failed && std::ferror(trace.stream) == 0;
    errno = 0;
    const bool closed = std::fclose(trace.stream) == 0;
    trace.stream = nullptr;
    cause = !closed && errno != 0 ? errno : platform.trace_error;
    return written && closed;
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
    platform.still_frame = options.still_frame;
    platform.stretch_from = options.from_frame;
    if (options.to_frame >= 0) {
        platform.stretch_to = options.to_frame;
    }
}

// A moment of the run for a message: its frame and time.
std::string moment_text(std::int64_t frame) {
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "frame %lld, %.2f s", static_cast<long long>(frame),
                  static_cast<double>(frame) / 60.0);
    return text.data();
}

// The picture --png and --raw hold: the last, or the one shown at the frame
// --png-at names; null with a message when the run ended before that.
const std::uint8_t* still_picture(const RecordOptions& options, std::string& message) {
    const headless::HeadlessState& platform = headless::state();
    const std::int64_t last_frame = headless::video_frame_at(platform.virtual_us) + 1;
    if (options.still_frame < 0 || (!platform.still_taken && options.still_frame <= last_frame)) {
        return screen_state().pixels.data();
    }
    if (platform.still_taken) {
        return platform.still.data();
    }
    message = "--png-at " + options.still_text + ": the run ends before it, at " + moment_text(last_frame);
    return nullptr;
}

// Runs the show until the script or a key ends it; the exit code of the run.
int run_until_stopped() {
    // The end of a run arrives as a RunEnded exception. A run ended by a signal counts as failed
    // whatever exit code it carries.
    try {
        start_up();
        run_show();
    } catch (const headless::RunEnded& ended) {
        return ended.signal_number != 0 ? exit_failed : ended.exit_code;
    }
}

// Runs the show, with `progress` on `errors` when that is a terminal;
// after it the platform feeds no output any more.
int run_showing_progress(const RecordOptions& options, std::FILE* errors, headless::ProgressLine& progress) {
    headless::HeadlessState& platform = headless::state();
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

// The name of a finished output with its size, for the summary; a device or
// a pipe has no size to tell.
std::string file_and_size(const OutputFile& file) {
    struct stat status {};
    if (file.name == standard_output_name) {
        return "standard output";
    }
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return file.name;
    }
    std::array<char, 32> size{};
    const auto bytes = static_cast<double>(status.st_size);
    if (bytes < 1e6) {
        std::snprintf(size.data(), size.size(), " %.1f kB", bytes / 1e3);
    } else {
        std::snprintf(size.data(), size.size(), " %.2f MB", bytes / 1e6);
    }
    return file.name + size.data();
}

// Everything one recording opens, closed by its holders whatever way the
// recording ends.
struct Outputs {
    HeldFiles held;
    HeldTrace trace;
    HeldGif gif;
    HeldVideos videos;
};

std::array<const std::string*, output_kinds> output_paths(const RecordOptions& options) {
    return {&options.raw_path,  &options.png_path, &options.gif_path, &options.trace_path,
            &options.webm_path, &options.mp4_path, &options.webp_path};
}

// Opens every output the options name; false with a message when one cannot be.
bool open_outputs(Outputs& outputs, const RecordOptions& options, std::string& message) {
    std::array<OutputFile, output_kinds>& files = outputs.held.files;
    const auto paths = output_paths(options);
    for (std::size_t kind = 0; kind < output_kinds; ++kind) {
        if (!paths[kind]->empty() &&
            !open_output(files[kind], *paths[kind], message, kind == mp4_output ? mp4_needs_a_regular_file : "")) {
            return false;
        }
    }
    if (!options.trace_path.empty() && !open_trace(outputs.trace, files[trace_output])) {
        const int cause = errno != 0 ? errno : EIO;
        message = "cannot write " + options.trace_path + ": " + std::strerror(cause);
        return false;
    }
    if (!options.gif_path.empty()) {
        outputs.gif.open = headless::gif_open(outputs.gif.gif, writer_fd(files[gif_output]));
        if (!outputs.gif.open) {
            message = "cannot write " + options.gif_path + ": " + headless::gif_error_text(outputs.gif.gif);
            return false;
        }
    }
    return open_videos(outputs.videos.videos, options, files[webm_output], files[mp4_output], files[webp_output],
                       message);
}

// Writes what the run ended on, finishes every writer and puts every file in
// place, telling in `written` each with its size; false with a message at
// the first that fails (the rest are thrown away).
bool finish_outputs(Outputs& outputs, const RecordOptions& options, int run_status, std::string& message,
                    std::string& written) {
    std::array<OutputFile, output_kinds>& files = outputs.held.files;
    headless::HeadlessState& platform = headless::state();
    bool good = true;
    if (run_status != 0) {
        good = false;
        message = "the show failed: " + report_line(platform.output);
    }
    const ScreenState& screen = screen_state();
    const std::uint8_t* still = good ? still_picture(options, message) : nullptr;
    good = good && still != nullptr;
    if (good && !platform.stretch_begun) {
        good = false;
        message = "--from " + options.from_text + ": the run ends before it, at " +
                  moment_text(headless::video_frame_at(platform.virtual_us) + 1);
    }
    std::string why;
    if (good && !options.raw_path.empty() && !write_raw_picture(writer_fd(files[raw_output]), still, why)) {
        good = false;
        message = "cannot write " + options.raw_path + ": " + why;
    }
    if (good && !options.png_path.empty() &&
        !write_png_picture(writer_fd(files[png_output]), still, screen.palette.data(), why)) {
        good = false;
        message = "cannot write " + options.png_path + ": " + why;
    }
    // A stretch that ended before the run finishes on its own last picture.
    const bool cut = platform.stretch_ended;
    const std::uint8_t* last = cut ? platform.stretch_end_pixels.data() : screen.pixels.data();
    const std::int64_t end_us = cut ? platform.stretch_end_us : platform.virtual_us;
    headless::PictureArea& changed = cut ? platform.stretch_end_changed : platform.changed;
    if (good && outputs.gif.open) {
        outputs.gif.open = false;
        if (!headless::gif_finish(outputs.gif.gif, last, changed, end_us)) {
            good = false;
            message = "cannot write " + options.gif_path + ": " + headless::gif_error_text(outputs.gif.gif);
        }
    }
    if (!finish_videos(outputs.videos.videos, options, good, last, end_us, why) && good) {
        good = false;
        message = why;
    }
    if (outputs.trace.stream != nullptr) {
        int cause = 0;
        if (!close_trace(outputs.trace, platform, cause) && good) {
            good = false;
            message = "cannot write " + options.trace_path + ": " + std::strerror(cause != 0 ? cause : EIO);
        }
    }
    const auto paths = output_paths(options);
    for (std::size_t kind = 0; good && kind < output_kinds; ++kind) {
        if (paths[kind]->empty()) {
            continue;
        }
        written += (written.empty() ? "" : ", ") + file_and_size(files[kind]);
        if (!commit_output(files[kind], why)) {
            good = false;
            message = why;
        }
    }
    return good;
}

}  // namespace

int record(const RecordOptions& options, std::FILE* errors) {
    start_as_fresh_process();
    Outputs outputs;
    std::string message;
    if (!open_outputs(outputs, options, message)) {
        say(errors, message);
        return exit_failed;
    }
    // 4:2:0 keeps one colour for each 2 x 2 pixels of the video, which an odd
    // scale puts across the edges of the picture's pixels.
    if (!options.mp4_path.empty() && options.video_scale % 2 != 0) {
        say(errors, "warning: at --video-scale " + std::to_string(options.video_scale) +
                        " the MP4's colours run into their neighbours (an even scale keeps them apart)");
    }
    set_up_platform(options, outputs.trace.stream, outputs.gif.open ? &outputs.gif.gif : nullptr);
    attach_videos(outputs.videos.videos, headless::state());
    headless::ProgressLine progress;
    const int run_status = run_showing_progress(options, errors, progress);
    std::string written;
    if (!finish_outputs(outputs, options, run_status, message, written)) {
        say(errors, message);
        return exit_failed;
    }
    const headless::HeadlessState& platform = headless::state();
    const std::int64_t end_frame =
        platform.stretch_ended ? platform.stretch_to : headless::video_frame_at(platform.virtual_us) + 1;
    const std::string summary = headless::progress_summary(progress, end_frame - platform.stretch_from, written);
    if (!summary.empty()) {
        say(errors, summary);
    }
    return exit_written;
}

}  // namespace korvel::record
