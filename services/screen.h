// The 640 x 480 16-colour screen, the start and the end of the run, and the
// fatal report.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <source_location>
#include <string>

#include "platform/platform.h"
#include "services/call_site.h"

namespace korvel {

inline constexpr int screen_width = platform::picture_width;
inline constexpr int screen_height = platform::picture_height;
inline constexpr int graphics_mode = 12;
inline constexpr int text_mode = 0;  // the terminal the program was started from

using PaletteEntry = platform::Rgb6;
using Palette = std::array<PaletteEntry, 16>;

// The standard 16-colour EGA/VGA palette in 6-bit levels.
inline constexpr Palette default_palette{{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

using platform::level_8bit;

struct ScreenState {
    std::array<std::uint8_t, static_cast<std::size_t>(screen_width) * screen_height> pixels{};
    Palette palette{};
    int foreground_colour = 0;
    int background_colour = 0;
    float default_aspect = 0.0F;
    int text_row = 1;
    int text_column = 1;
    int mode = text_mode;
};

struct StartRecord {
    int display_mode = text_mode;
    bool input_is_console = false;
    bool output_is_console = false;
    bool screen_used = false;
    bool fault_handler_installed = false;
    bool report_in_progress = false;
    struct sigaction previous_divide_fault_action {};
};

inline constexpr int error_illegal_function_call = 5;
inline constexpr int error_overflow = 6;
inline constexpr int error_division_by_zero = 11;

ScreenState& screen_state();
StartRecord& start_record();

// What the program does before the show's first step.
void start_up();

void set_screen_mode(int mode, std::source_location where = std::source_location::current());
void clear_screen(std::source_location where = std::source_location::current());

// The one-line report for `error_number` raised at `site`, with its leading
// and trailing carriage return and line feed.
std::string fatal_report(int error_number, CallSite site);

[[noreturn]] void fail_run(int error_number);
[[noreturn]] void leave_run(int exit_code);
// Ends the run because SIGTERM or SIGHUP arrived: everything is put back, then
// the process ends by that signal.
[[noreturn]] void leave_run_after_signal();

// Acts on what the platform reported: a closed window ends the run, a lost
// display fails it, a termination signal ends it by that signal.
void act_on_happening(platform::Happening happening);

// As act_on_happening, for what is nearly always nothing: every pause turn
// and drawing call asks, so that case costs one test here.
inline void handle_happening(platform::Happening happening) {
    if (happening != platform::Happening::nothing) {
        act_on_happening(happening);
    }
}

}  // namespace korvel
