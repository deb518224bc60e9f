// The windows that show the picture on Windows: the program's own window,
// the screensaver's full-screen window on each monitor, or the settings
// dialog's preview. Drawn with GDI from the 8-bit picture through a
// 256-entry colour table, nearest-neighbour at a whole scale, only the
// tiles that changed each frame.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/changes/picture_changes.h"
#include "platform/keys/window_keys.h"
#include "platform/placement/picture_placement.h"
#include "platform/platform.h"

namespace korvel::platform {

enum class WindowsRole : std::uint8_t {
    window,   // a window of its own, titled "korvel"
    saver,    // full screen on every monitor, ended by the user's first touch
    preview,  // a child of the settings dialog's preview window
};

// One window showing the picture.
struct ShownWindow {
    HWND hwnd = nullptr;
    int width = 0;  // its client area
    int height = 0;
    Placement placed{};
};

// The DIB StretchDIBits takes the picture as: 640 x 480, top row first, one
// byte a pixel through the colour table.
struct PictureBitmap {
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, 256> colours;
};

struct WindowsDisplay {
    WindowsRole role = WindowsRole::window;
    int most_scale = 0;
    bool start_full_screen = false;
    HWND preview_parent = nullptr;
    const std::uint8_t* pixels = nullptr;
    const Rgb6* palette = nullptr;
    PictureChanges changes;
    std::vector<std::uint8_t> frozen;  // the picture with the report in it, once drawn
    std::vector<ShownWindow> windows;
    PictureBitmap bitmap{};
    bool closed = false;  // closed, or the saver ended by the user
    bool full_screen = false;
    WINDOWPLACEMENT windowed{};
    std::deque<Key> keys;
    KeyCompose compose;
    POINT pointer{};  // where the pointer was as the screensaver began
};

// Opens the windows of `display.role`; false when none could open.
bool open_windows(WindowsDisplay& display, const std::uint8_t* pixels, const Rgb6* palette);
// Sends what changed since the last frame to every window.
void present_windows(WindowsDisplay& display);
// Handles the windows' messages (keys among them) without presenting.
void pump_windows(WindowsDisplay& display);
// Draws the report's line over the picture (see draw_text_over).
void show_windows_text(WindowsDisplay& display, int row, int column, std::string_view text);
void close_windows(WindowsDisplay& display);
// Closed by the user, or (a preview) its host window gone.
bool windows_closed(WindowsDisplay& display);

}  // namespace korvel::platform
