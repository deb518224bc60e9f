/*
 * Answers the platform's calls from one in-memory state instead of a real display and keyboard.
 * Virtual time moves on when reach_time is called; a frame boundary crossed there hands the
 * picture to whatever recordings, raw frame file, still or progress line the state holds. The
 * picture belongs to the caller: open_picture keeps its address, later calls read through it, and
 * close_picture lets it go. Reads of the clock are counted, and that count drives the script:
 * which reading comes back, when a key arrives, when a fault is raised and when the run ends.
 */
#include "platform/headless/headless.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/headless/trace_lines.h"
#include "platform/headless/video_presents.h"
#include "platform/keys/key_queue.h"

namespace korvel::headless {
namespace {

// The files and recordings in it are plain pointers, so replacing the state drops them without
// closing anything.
HeadlessState the_state;

std::int64_t hundredths_of(const platform::TimeOfDay& time) {
    return ((static_cast<std::int64_t>(time.hours) * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
}

// Wraps at midnight: a day has 8640000 hundredths, so 8640005 becomes 00:00:00.05. The count must
// not be negative, as % would carry the sign into the fields.
platform::TimeOfDay time_from_hundredths(std::int64_t hundredths) {
    constexpr std::int64_t day = 24LL * 60 * 60 * 100;
    hundredths %= day;
    platform::TimeOfDay time{};
    time.hundredths = static_cast<int>(hundredths % 100);
    time.seconds = static_cast<int>(hundredths / 100 % 60);
    time.minutes = static_cast<int>(hundredths / 6000 % 60);
    time.hours = static_cast<int>(hundredths / 360000);
    return time;
}

platform::TimeOfDay real_time_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return platform::TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

// One queue serves reach_time, take_key and wait_for_key, so the oldest happening goes to
// whichever of them asks first.
platform::Happening next_happening() {
    if (the_state.happenings.empty()) {
        return platform::Happening::nothing;
    }
    const platform::Happening happening = the_state.happenings.front();
    the_state.happenings.pop_front();
    return happening;
}

// A real integer division by zero, which the processor reports as SIGFPE;
// kept out of the undefined-behaviour sanitizer's sight on purpose.
__attribute__((no_sanitize("undefined"))) void raise_divide_fault() {
    // volatile keeps the compiler from working out the division beforehand or dropping it as
    // unused.
    volatile int dividend = 1000;
    volatile int zero = 0;
    volatile int quotient = dividend / zero;
    (void)quotient;
}

void write_frame(std::FILE* file, std::int64_t frame, const std::uint8_t* pixels) {
    std::array<unsigned char, 8> number{};
    for (std::size_t i = 0; i < number.size(); ++i) {
        // Lowest byte first, whatever the machine's own order: frame 300 is written as 2C 01 and
        // six zero bytes.
        number[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(frame) >> (8U * i));
    }
    std::fwrite(number.data(), 1, number.size(), file);
    std::fwrite(pixels, 1, static_cast<std::size_t>(platform::picture_width) * platform::picture_height, file);
}

// The recorded stretch begins: its animation and videos start at `first_us`
// on `pixels`.
void begin_stretch(HeadlessState& state, const std::uint8_t* pixels, const platform::Rgb6* palette,
                   std::int64_t first_us) {
    // Both open_picture and present_stretch can get here; the flag they test first makes the
    // recordings begin once.
    state.stretch_begun = true;
    if (state.gif != nullptr) {
        gif_begin(*state.gif, pixels, palette, first_us);
    }
    begin_videos(state, pixels, palette, first_us);
}

void present_stretch(HeadlessState& state, std::int64_t frame) {
    if (!state.stretch_begun && frame >= state.stretch_from && state.pixels != nullptr) {
        // A jump into the stretch: its first frames hold the picture it lands on.
        begin_stretch(state, state.pixels, state.palette, video_frame_start_us(state.stretch_from));
    }
    if (!state.stretch_begun || state.stretch_ended || state.pixels == nullptr) {
        return;
    }
    // A jump may land past the stretch, and its last frame is then the one presented. With a
    // stretch from 60 to 120, a step from frame 50 to 200 begins the recordings at 60 and presents
    // 119, which also ends them.
    const std::int64_t shown = std::min(frame, state.stretch_to - 1);
    if (state.gif != nullptr) {
        gif_present(*state.gif, state.pixels, state.changed, shown);
    }
    present_to_videos(state, shown);
    if (shown == state.stretch_to - 1) {
        state.stretch_ended = true;
        const auto bytes = static_cast<std::size_t>(platform::picture_width) * platform::picture_height;
        // A copy, because the show goes on drawing into its own picture after the stretch has
        // ended.
        state.stretch_end_pixels.assign(state.pixels, state.pixels + bytes);
        state.stretch_end_us = video_frame_start_us(shown);
        state.stretch_end_changed = state.changed;
        // Letting go of the recordings here keeps later frames out of them and lets frames_taken
        // turn false. They are still open, and whoever attached them has to finish them.
        state.gif = nullptr;
        state.webm = nullptr;
        state.mp4 = nullptr;
        state.webp = nullptr;
    }
}

void take_still(HeadlessState& state, std::int64_t frame) {
    // Time can step over the wanted frame, so the first one at or after it counts: for still_frame
    // 100 and boundaries 98 and 103, the picture at 103 is kept. Without an open picture the still
    // waits for a later boundary.
    if (state.still_frame >= 0 && !state.still_taken && frame >= state.still_frame && state.pixels != nullptr) {
        const auto bytes = static_cast<std::size_t>(platform::picture_width) * platform::picture_height;
        state.still.assign(state.pixels, state.pixels + bytes);
        state.still_taken = true;
    }
}

}  // namespace

bool frames_taken(const HeadlessState& state) {
    // A still counts only until it is taken; after that it no longer makes reach_time work out
    // frames.
    return state.gif != nullptr || state.frames_file != nullptr || state.webm != nullptr || state.mp4 != nullptr ||
           state.webp != nullptr || state.progress != nullptr || (state.still_frame >= 0 && !state.still_taken);
}

HeadlessState& state() { return the_state; }

void reset() { the_state = HeadlessState{}; }

}  // namespace korvel::headless

namespace korvel::platform {

using headless::the_state;

bool input_is_console() { return the_state.input_console; }
bool output_is_console() { return the_state.output_console; }

void quiet_interrupt_keys() { the_state.interrupt_keys_quiet = true; }
void restore_system_settings() { the_state.interrupt_keys_quiet = false; }

void catch_divide_fault(SignalHandler handler) { catch_by_sigaction(the_state.divide_fault, handler); }
void release_divide_fault() { release_by_sigaction(the_state.divide_fault); }

// Only the addresses are kept, so pixels and palette must stay valid until close_picture. When
// there is no display the state is left as it was.
bool open_picture(const std::uint8_t* pixels, const Rgb6* palette) {
    if (!the_state.display_available) {
        return false;
    }
    the_state.picture_open = true;
    the_state.pixels = pixels;
    the_state.palette = palette;
    // The picture as it opens is what its frame shows.
    const std::int64_t frame = headless::video_frame_at(the_state.virtual_us);
    if (frame >= the_state.stretch_from && !the_state.stretch_begun) {
        // Starts at the exact virtual time of the opening, unlike a jump into the stretch, which
        // starts at the boundary of its first frame.
        headless::begin_stretch(the_state, pixels, palette, the_state.virtual_us);
    }
    if (the_state.frames_file != nullptr && frame >= the_state.frames_from && frame <= the_state.frames_to) {
        headless::write_frame(the_state.frames_file, frame, pixels);
    }
    headless::take_still(the_state, frame);
    return true;
}

void mark_changed(int x0, int y0, int x1, int y1) { add_to_area(the_state.changed, x0, y0, x1, y1); }

std::uint8_t* drawn_tiles() { return the_state.keep_tiles ? the_state.tiles.data() : nullptr; }

Happening reach_time(std::int64_t virtual_us) {
    the_state.virtual_us = virtual_us;
    constexpr std::int64_t us_per_second = 1000000;
    // Past the next frame's boundary, tested without a division, which most
    // calls (all but one in three or so) would pay for nothing; and only
    // where something takes the frames, as the boundaries come too unevenly
    // for the test to be foreseen.
    if (headless::frames_taken(the_state) &&
        virtual_us * frames_per_second >= (the_state.frames_presented + 1) * us_per_second) {
        // Several boundaries crossed in one step give one frame, the latest: going from 0 to 50000
        // us presents frame 3 alone, and the recordings deal with the gap.
        const std::int64_t frame = virtual_us * frames_per_second / us_per_second;
        the_state.frames_presented = frame;
        headless::present_stretch(the_state, frame);
        if (the_state.frames_file != nullptr && the_state.pixels != nullptr && frame >= the_state.frames_from &&
            frame <= the_state.frames_to) {
            headless::write_frame(the_state.frames_file, frame, the_state.pixels);
        }
        headless::take_still(the_state, frame);
        if (the_state.progress != nullptr) {
            // The number of clock reads stands for the pass under way.
            headless::progress_tick(*the_state.progress, the_state.clock_reads, frame);
        }
    }
    return headless::next_happening();
}

void draw_text(int /*row*/, int /*column*/, std::string_view text) {
    if (the_state.picture_open) {
        the_state.drawn_text.emplace_back(text);
    }
}

// With pixels null, later boundaries are still counted and still move the progress line, but no
// picture is read.
void close_picture() {
    the_state.picture_open = false;
    the_state.pixels = nullptr;
    the_state.palette = nullptr;
}

bool take_key(Key& key, Happening& happening) {
    // A happening is used up at each call, whether or not there is a key to take.
    happening = headless::next_happening();
    return take_oldest_key(the_state.keys, key);
}

int read_input_byte() {
    if (the_state.input_position >= the_state.input_bytes.size()) {
        return -1;
    }
    // Through unsigned char, so that a byte of 0xFF comes back as 255 and is not mistaken for the
    // -1 that marks the end.
    return static_cast<unsigned char>(the_state.input_bytes[the_state.input_position++]);
}

void discard_keys() { the_state.keys.clear(); }

// Never blocks. A key meant for the wait ends it and is thrown away, leaving `keys` and the
// happenings untouched; without one the next happening is returned, which may be nothing.
Happening wait_for_key() {
    if (!the_state.keys_for_wait.empty()) {
        the_state.keys_for_wait.pop_front();
        return Happening::nothing;
    }
    return headless::next_happening();
}

TimeOfDay time_of_day() {
    // Counted from 1, so a script field left at 0 matches no read.
    const std::size_t read = ++the_state.clock_reads;
    // Tested before the fault and the key, so neither takes place at a read that ends the run.
    if (the_state.stop_at_clock_read != 0 && read >= the_state.stop_at_clock_read) {
        throw headless::RunEnded{0, 0, true};
    }
    if (read == the_state.divide_fault_at_clock_read) {
        headless::raise_divide_fault();
    }
    if (read == the_state.key_at_clock_read) {
        the_state.keys.push_back(Key{' ', 0x39});
    }
    if (read <= the_state.clock_script.size()) {
        const TimeOfDay reading = the_state.clock_script[read - 1];
        // Each scripted reading becomes the new base, so the clock runs on from the last one once
        // the script is used up.
        the_state.clock_base_hundredths = headless::hundredths_of(reading);
        the_state.clock_base_us = the_state.virtual_us;
        return reading;
    }
    // A negative base means that no reading has been given yet. The real time is read just this
    // once; from then on virtual time alone moves the clock.
    if (the_state.clock_base_hundredths < 0) {
        the_state.clock_base_hundredths = headless::hundredths_of(headless::real_time_of_day());
        the_state.clock_base_us = the_state.virtual_us;
    }
    // A hundredth is 10000 us: 25000 us after a base of 01:02:03.04 the clock shows 01:02:03.06.
    const std::int64_t elapsed = (the_state.virtual_us - the_state.clock_base_us) / 10000;
    return headless::time_from_hundredths(the_state.clock_base_hundredths + elapsed);
}

void write_output(std::string_view bytes) {
    the_state.output += bytes;
    if (the_state.echo_output_fd >= 0) {
        const ssize_t written = ::write(the_state.echo_output_fd, bytes.data(), bytes.size());
        (void)written;
    }
}

void note_drawing_call(const DrawingCall& call) {
    ++the_state.drawing_call_count;
    if (the_state.keep_drawing_calls) {
        the_state.drawing_calls.push_back(call);
    }
    if (the_state.trace_file != nullptr && !the_state.trace_failed) {
        headless::TraceLine line{};
        const std::size_t length = headless::format_trace_line(call, the_state.trace_timed, line);
        // A short write counts as a failure too. The flag then stops the trace, so that no line
        // follows a broken one, and errno is saved before another call can change it.
        if (std::fwrite(line.data(), 1, length, the_state.trace_file) != length) {
            the_state.trace_failed = true;
            the_state.trace_error = errno;
        }
    }
}

// Does not return either way. _exit ends the process without running destructors or flushing stdio
// buffers, while the exception unwinds to the caller.
void exit_process(int exit_code) {
    if (the_state.really_exit) {
        ::_exit(exit_code);
    }
    throw headless::RunEnded{exit_code, 0, false};
}

void exit_by_signal() {
    if (the_state.really_exit) {
        ::_exit(128 + SIGTERM);
    }
    // The exit code is 0 here as well, so a caller must look at signal_number to tell this from a
    // normal exit.
    throw headless::RunEnded{0, SIGTERM, false};
}

}  // namespace korvel::platform
