// What the services need of the machine. Each program links exactly one
// twin: platform/linux (korvel on Linux: the window, Wayland, the terminal,
// a screen locker's window), platform/headless (the tests and the recorder),
// platform/web (the page, in WebAssembly) or platform/windows (korvel.exe and
// the screensaver). Nothing here calls back into the services.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvel::platform {

inline constexpr int picture_width = 640;
inline constexpr int picture_height = 480;

// The picture is presented 60 times a second of the show's virtual time: a
// frame boundary at every 1/60 s.
inline constexpr std::int64_t frames_per_second = 60;

// One palette entry in 6-bit levels (0 to 63).
struct Rgb6 {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// The 8-bit level of a 6-bit one: level x 255 / 63, so 21, 42 and 63 give
// 85, 170 and 255.
constexpr std::uint8_t level_8bit(std::uint8_t level_6bit) { return static_cast<std::uint8_t>(level_6bit * 255 / 63); }

// An entry's 8-bit levels as one word, 0x00RRGGBB (an opaque alpha, where one
// is wanted, is 0xFF000000 on top).
constexpr std::uint32_t rgb_word(Rgb6 entry) {
    return std::uint32_t{level_8bit(entry.red)} << 16U | std::uint32_t{level_8bit(entry.green)} << 8U |
           level_8bit(entry.blue);
}

// A rectangle of the picture, corners inclusive, or nothing.
struct PictureArea {
    bool any = false;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// Grows `area` to take in [x0, x1] x [y0, y1], clipped to the picture.
constexpr void add_to_area(PictureArea& area, int x0, int y0, int x1, int y1) {
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > picture_width - 1 ? picture_width - 1 : x1;
    y1 = y1 > picture_height - 1 ? picture_height - 1 : y1;
    if (x0 > x1 || y0 > y1) {
        return;
    }
    if (!area.any) {
        area = PictureArea{true, x0, y0, x1, y1};
        return;
    }
    area.x0 = x0 < area.x0 ? x0 : area.x0;
    area.y0 = y0 < area.y0 ? y0 : area.y0;
    area.x1 = x1 > area.x1 ? x1 : area.x1;
    area.y1 = y1 > area.y1 ? y1 : area.y1;
}

// The tiles a display compares with what it shows: square, of this many
// pixels a side (640 and 480 are multiples).
inline constexpr int change_tile_size = 8;
inline constexpr int change_tiles_across = picture_width / change_tile_size;
inline constexpr int change_tiles_down = picture_height / change_tile_size;

// A key as the PC keyboard reports it.
struct Key {
    std::uint8_t char_code;
    std::uint8_t scan_code;
};

// The local time of day.
struct TimeOfDay {
    int hours;
    int minutes;
    int seconds;
    int hundredths;
};

// What happened to the run outside the show, reported by the calls that
// talk to the display. The services decide what each one means.
enum class Happening : std::uint8_t {
    nothing,
    window_closed,     // the user closed the window
    display_lost,      // the display server went away
    terminate_signal,  // SIGTERM or SIGHUP arrived
};

// One drawing call as the show made it, for traces.
struct DrawingCall {
    std::int64_t begin_us;  // virtual time at which the call begins
    bool integer_centre;
    float centre_x;  // used when !integer_centre
    float centre_y;
    std::int16_t int_centre_x;  // used when integer_centre
    std::int16_t int_centre_y;
    float radius;
    int colour;
    bool has_aspect;
    float aspect;
};

// A drawing call with a centre of two floats, and no aspect.
constexpr DrawingCall real_centre_call(float centre_x, float centre_y, float radius, int colour) {
    DrawingCall call{};
    call.centre_x = centre_x;
    call.centre_y = centre_y;
    call.radius = radius;
    call.colour = colour;
    return call;
}

// A drawing call with a centre of two 16-bit integers, and no aspect.
constexpr DrawingCall integer_centre_call(std::int16_t centre_x, std::int16_t centre_y, float radius, int colour) {
    DrawingCall call{};
    call.integer_centre = true;
    call.int_centre_x = centre_x;
    call.int_centre_y = centre_y;
    call.radius = radius;
    call.colour = colour;
    return call;
}

// The same call, passing an aspect.
constexpr DrawingCall with_aspect(DrawingCall call, float aspect) {
    call.has_aspect = true;
    call.aspect = aspect;
    return call;
}

// --- console and start-up -------------------------------------------------
bool input_is_console();
bool output_is_console();

// Makes the interrupt keys ordinary keys (terminal signal keys off, SIGINT and
// SIGQUIT ignored), installs the termination handlers, and keeps what it
// replaced for restore_system_settings.
void quiet_interrupt_keys();
void restore_system_settings();

// --- the processor's divide fault ------------------------------------------
// A handler as the C library's signals call one.
using SignalHandler = void (*)(int);
// From here on an integer division by zero calls `handler`, which ends the
// process and may itself be entered again by a second fault. What it
// replaces is kept for release_divide_fault.
void catch_divide_fault(SignalHandler handler);
// Puts back what catch_divide_fault replaced, if it replaced anything.
void release_divide_fault();

// --- the picture ----------------------------------------------------------
// Opens the 640 x 480 picture showing `pixels` (one colour index a pixel,
// rows top to bottom) through `palette` (16 entries). Both stay owned by the
// caller and must outlive the picture. False when no real display exists.
bool open_picture(const std::uint8_t* pixels, const Rgb6* palette);
// The rectangle [x0, x1] x [y0, y1] (inclusive, on the picture) has changed.
void mark_changed(int x0, int y0, int x1, int y1);
// Where the open display looks for changes tile by tile: one byte for each
// tile of change_tile_size pixels a side, change_tiles_across to a row, rows
// top to bottom, that drawing sets to 1 for every tile it writes a pixel in.
// Null where nobody reads such marks (the recorder, the tests, no display
// yet): drawing then tells its box to mark_changed instead.
std::uint8_t* drawn_tiles();
// Virtual time has reached `virtual_us` microseconds since the start of the
// run: present at frame boundaries and let real time catch up.
Happening reach_time(std::int64_t virtual_us);
// Draws one line of text in 8 x 16 cells at a 1-based row and column over the
// picture, if one is open and shown to a person.
void draw_text(int row, int column, std::string_view text);
void close_picture();

// --- keys and standard input ----------------------------------------------
// Takes the oldest waiting key without waiting; false when none waits.
bool take_key(Key& key, Happening& happening);
// Reads one byte of (redirected) standard input: 0 to 255, or -1 at its end.
int read_input_byte();
void discard_keys();
// Waits for one key (any happening ends the wait as well).
Happening wait_for_key();

// --- time, output, traces, exit -------------------------------------------
TimeOfDay time_of_day();
// Writes to standard output; a failed write is ignored.
void write_output(std::string_view bytes);
void note_drawing_call(const DrawingCall& call);
[[noreturn]] void exit_process(int exit_code);
// Ends the process by the termination signal that arrived (SIGTERM or
// SIGHUP), as if nobody had caught it.
[[noreturn]] void exit_by_signal();

}  // namespace korvel::platform
