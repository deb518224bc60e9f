// The 640 x 480 16-colour screen: its pixels, its palette and its modes.
#pragma once

#include <array>
#include <cstdint>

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

ScreenState& screen_state();

void set_screen_mode(int mode, CallSite where);
void clear_screen(CallSite where);

}  // namespace korvel
