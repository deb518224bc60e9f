/*
 * Shows the 8-bit picture in one or more windows through GDI, and turns their messages into queued
 * keys and a closed flag. open_windows() prepares the bitmap header and colour table, creates the
 * windows for the role and places the picture in each. For each frame present_windows() handles
 * waiting messages, asks collect_changes() what differs and sends those rectangles from
 * changes.shown, which WM_PAINT draws from as well. The state is one WindowsDisplay whose address
 * every window holds, so it must not move while they are open.
 */
#include "platform/windows/windows_display.h"

#include <algorithm>
#include <cstdlib>

#include "platform/keys/key_queue.h"
#include "platform/report/report_colours.h"
#include "platform/report/report_text.h"
#include "platform/windows/windows_icon.h"
#include "platform/windows/windows_keys.h"

namespace korvel::platform {
namespace {

constexpr const wchar_t* class_name = L"korvel";
constexpr const wchar_t* title = L"korvel";
// Used to create the window, to work out its frame and to return from full screen, so the three
// agree on the border's size.
constexpr DWORD windowed_style = WS_OVERLAPPEDWINDOW;
// Most runs of changed tiles sent one by one in a frame; more are sent as
// one rectangle around them all.
constexpr std::size_t most_rects = 64;
// A mouse move of more than this many pixels ends the screensaver.
constexpr int pointer_slack = 4;

RGBQUAD quad_of(Rgb6 entry) {
    // RGBQUAD holds blue first, then green, red and a reserved byte.
    return RGBQUAD{level_8bit(entry.blue), level_8bit(entry.green), level_8bit(entry.red), 0};
}

// The colour table for the picture as the show draws it (its low four bits
// index the palette, which stays as it was when the picture opened), or for
// the picture frozen with the report's text.
void set_colours(WindowsDisplay& display) {
    // An empty frozen picture means no report text has been drawn yet.
    const bool with_text = !display.frozen.empty();
    for (std::size_t value = 0; value < display.bitmap.colours.size(); ++value) {
        const std::uint8_t paint = paint_colour(static_cast<std::uint8_t>(value), with_text);
        display.bitmap.colours[value] = paint == ink_paint          ? RGBQUAD{ink_level, ink_level, ink_level, 0}
                                        : paint == text_black_paint ? RGBQUAD{0, 0, 0, 0}
                                                                    : quad_of(display.palette[paint]);
    }
}

// Once report text exists, the frozen copy is presented in place of the live pixels, so later
// drawing by the show no longer appears.
const std::uint8_t* presented_pixels(const WindowsDisplay& display) {
    return display.frozen.empty() ? display.pixels : display.frozen.data();
}

// True for a whole multiple of the picture's size in both directions: 1280 x 960 passes, 320 x 240
// and 1280 x 950 do not. present_windows() sends separate rects only when this holds.
bool whole_scale(const Placement& placed) {
    return placed.width % picture_width == 0 && placed.height == placed.width / picture_width * picture_height;
}

// Measures the client area and works out where the picture goes, but draws nothing; whoever calls
// it after a resize must also have the window repainted.
void place(WindowsDisplay& display, ShownWindow& shown) {
    RECT client{};
    GetClientRect(shown.hwnd, &client);
    shown.width = client.right;
    shown.height = client.bottom;
    shown.placed = display.role == WindowsRole::preview ? fit_picture(shown.width, shown.height, 0)
                                                        : place_picture(shown.width, shown.height, display.most_scale);
}

// The picture's rect [x, x + width) x [y, y + height) of `source` on the window.
// The DIB handed over starts at the rect's top row and is as high as the
// rect, so that no source row is counted from the bottom (as GDI counts them
// in a DIB taken whole).
void send_rect(WindowsDisplay& display, HDC dc, const ShownWindow& shown, const std::uint8_t* source,
               const ChangeRect& rect) {
    const Placement& placed = shown.placed;
    // The right and bottom edges are computed as the first pixel of the next column and row, by
    // the same function as the left and top ones, so neighbouring rects meet with neither a gap
    // nor an overlap.
    const int left = placed.x + first_placed(rect.x, placed.width, picture_width);
    const int right = placed.x + first_placed(rect.x + rect.width, placed.width, picture_width);
    const int top = placed.y + first_placed(rect.y, placed.height, picture_height);
    const int bottom = placed.y + first_placed(rect.y + rect.height, placed.height, picture_height);
    // A negative height marks the rows as running from the top down. It changes with each rect, so
    // open_windows() leaves it unset.
    display.bitmap.header.biHeight = -rect.height;
    // The pointer skips whole rows while the column is passed as the source x: a rect at 16, 32
    // starts 32 * 640 = 20480 bytes in and reads from column 16. Rows of 640 bytes are a multiple
    // of four, as a DIB requires, so they need no padding.
    StretchDIBits(dc, left, top, right - left, bottom - top, rect.x, 0, rect.width, rect.height,
                  source + static_cast<std::ptrdiff_t>(rect.y) * picture_width,
                  reinterpret_cast<const BITMAPINFO*>(&display.bitmap), DIB_RGB_COLORS, SRCCOPY);
}

// The whole window: black around the picture, and the picture as shown.
void paint_whole(WindowsDisplay& display, HDC dc, const ShownWindow& shown) {
    const Placement& placed = shown.placed;
    auto* const black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // Top and bottom bands span the whole width, and the side bands fill only the height between
    // them. For a 640 x 480 picture at 180, 10 in a 1000 x 500 window, they are 10 high above and
    // below and 180 wide at each side.
    const std::array<RECT, 4> around{{
        {0, 0, shown.width, placed.y},
        {0, placed.y + placed.height, shown.width, shown.height},
        {0, placed.y, placed.x, placed.y + placed.height},
        {placed.x + placed.width, placed.y, shown.width, placed.y + placed.height},
    }};
    for (const RECT& band : around) {
        if (band.right > band.left && band.bottom > band.top) {
            FillRect(dc, &band, black);
        }
    }
    // COLORONCOLOR drops surplus pixels when shrinking; the default mode would combine their
    // colours.
    SetStretchBltMode(dc, COLORONCOLOR);
    // Taken from changes.shown rather than the live pixels, so a repaint between two frames
    // matches what the other windows already show.
    send_rect(display, dc, shown, display.changes.shown.data(), ChangeRect{0, 0, picture_width, picture_height});
}

// Null while a window is still being created: CreateWindowExW sends messages before the handle has
// been added to the list, so callers must check.
ShownWindow* shown_window_of(WindowsDisplay& display, HWND hwnd) {
    for (ShownWindow& shown : display.windows) {
        if (shown.hwnd == hwnd) {
            return &shown;
        }
    }
    return nullptr;
}

// GetKeyState reports the keyboard as of the message being handled, not as of this instant, so the
// modifiers belong to the key press. The high bit means held, the low bit switched on.
bool key_down(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }
bool key_toggled(int virtual_key) { return (GetKeyState(virtual_key) & 1) != 0; }

std::uint16_t modifiers_now() {
    return sdl_modifiers_of(HeldModifiers{key_down(VK_LSHIFT), key_down(VK_RSHIFT), key_down(VK_LCONTROL),
                                          key_down(VK_RCONTROL), key_down(VK_LMENU), key_down(VK_RMENU),
                                          key_toggled(VK_CAPITAL), key_toggled(VK_NUMLOCK)});
}

SDL_Scancode scancode_of_message(LPARAM lparam) {
    const auto bits = static_cast<std::uint32_t>(lparam);
    // Bits 16 to 23 hold the scan code and bit 24 the extended flag: 0x011D0001 gives 0x1D,
    // extended, which is the right Ctrl key.
    return scancode_of_windows_key((bits >> 16U) & 0xFFU, ((bits >> 24U) & 1U) != 0);
}

// Swaps the first window between its framed form and a borderless one covering its monitor. The
// resize sends WM_SIZE, and that handler places the picture again, so nothing is drawn here.
void toggle_full_screen(WindowsDisplay& display) {
    if (display.windows.empty()) {
        return;
    }
    const HWND hwnd = display.windows.front().hwnd;
    if (!display.full_screen) {
        // GetWindowPlacement needs the length filled in. The placement is taken before the style
        // changes, as it is what the way back restores.
        display.windowed.length = sizeof(display.windowed);
        GetWindowPlacement(hwnd, &display.windowed);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
        SetWindowLongPtrW(hwnd, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        const RECT& screen = monitor.rcMonitor;
        // A changed style takes effect on the frame only with SWP_FRAMECHANGED. The rect is the
        // whole monitor, taskbar included, not its work area.
        SetWindowPos(hwnd, HWND_TOP, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
                     SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    } else {
        SetWindowLongPtrW(hwnd, GWL_STYLE, windowed_style | WS_VISIBLE);
        SetWindowPlacement(hwnd, &display.windowed);
        // Position and size were restored by the line above, so this call only has the frame
        // recalculated.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    display.full_screen = !display.full_screen;
}

void key_pressed(WindowsDisplay& display, LPARAM lparam) {
    // Any key ends the screensaver, Shift or Ctrl included, and none is queued.
    if (display.role == WindowsRole::saver) {
        display.closed = true;
        return;
    }
    Key key{};
    switch (window_key_pressed(display.compose, scancode_of_message(lparam), modifiers_now(), key)) {
    // Bit 30 of lParam is set when the key was already down before this message.
    case WindowPress::full_screen:
        // Held down, the key repeats; the toggle is for the press alone.
        if ((static_cast<std::uint32_t>(lparam) & (1U << 30U)) == 0) {
            toggle_full_screen(display);
        }
        break;
    case WindowPress::key: add_key(display.keys, key, window_key_capacity); break;
    case WindowPress::nothing: break;
    }
}

void key_released(WindowsDisplay& display, LPARAM lparam) {
    Key key{};
    // A release can also produce a key, which joins the same queue as the presses.
    if (window_key_released(display.compose, scancode_of_message(lparam), key)) {
        add_key(display.keys, key, window_key_capacity);
    }
}

// The screensaver ends on a real move: Windows sends one on showing the
// window, where the pointer already is, and a hand on the desk moves it a
// pixel or two.
void pointer_moved(WindowsDisplay& display) {
    POINT now{};
    // Compared with the position saved in open_windows(), not with the last move, so slow drift
    // adds up: from x = 100, 104 is still tolerated and 105 ends it. Screen coordinates keep this
    // right whichever monitor's window got the message.
    GetCursorPos(&now);
    if (std::abs(now.x - display.pointer.x) > pointer_slack || std::abs(now.y - display.pointer.y) > pointer_slack) {
        display.closed = true;
    }
}

// Cases that deal with a message return at once; those that break out of the switch leave it to
// DefWindowProcW.
LRESULT handle_message(WindowsDisplay& display, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // BeginPaint and EndPaint run even for a window not yet listed, because they mark it as
        // painted; without them Windows would keep sending WM_PAINT.
        const HDC dc = BeginPaint(hwnd, &paint);
        if (const ShownWindow* shown = shown_window_of(display, hwnd); shown != nullptr) {
            paint_whole(display, dc, *shown);
        }
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // painted whole, black around the picture
    case WM_SIZE:
        if (ShownWindow* shown = shown_window_of(display, hwnd); shown != nullptr) {
            place(display, *shown);
            // The whole window is invalidated, since a new size moves the picture and its black
            // bands, not just the newly uncovered strip.
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_GETMINMAXINFO: {
        // Never smaller than the picture.
        RECT least{0, 0, picture_width, picture_height};
        // Converts the client size into a window size for the current style, so the limit includes
        // the frame and title bar.
        AdjustWindowRectEx(&least, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE, 0);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize = POINT{least.right - least.left, least.bottom - least.top};
        return 0;
    }
    case WM_SETCURSOR:
        // The pointer is hidden over the picture only; borders keep their resize cursors, and a
        // preview keeps its normal pointer.
        if (display.role != WindowsRole::preview && LOWORD(lparam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    // Only sets the flag. The window stays until close_windows(), so a frame in progress never
    // loses it midway.
    case WM_CLOSE: display.closed = true; return 0;
    case WM_SYSKEYDOWN:
        // DefWindowProcW answers Alt+F4 with WM_CLOSE, which sets the flag above. Other Alt
        // combinations are treated as plain keys and do not reach the window menu.
        if (wparam == VK_F4) {
            break;  // Alt+F4 closes the window, as everywhere on Windows
        }
        [[fallthrough]];
    case WM_KEYDOWN: key_pressed(display, lparam); return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP: key_released(display, lparam); return 0;
    // Keys are read from scan codes, so characters are dropped; for WM_SYSCHAR the default
    // handling could beep.
    case WM_SYSCHAR:
    case WM_CHAR: return 0;
    case WM_MOUSEMOVE:
        if (display.role == WindowsRole::saver) {
            pointer_moved(display);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (display.role == WindowsRole::saver) {
            display.closed = true;
        }
        return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Finds the display belonging to a window. WM_NCCREATE carries the pointer given to
// CreateWindowExW, which is stored in the window and read back for each later message.
LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* display = reinterpret_cast<WindowsDisplay*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Some messages, WM_GETMINMAXINFO among them, come before WM_NCCREATE, when no pointer has
    // been stored.
    if (display == nullptr) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    return handle_message(*display, hwnd, message, wparam, lparam);
}

bool register_class() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    // Each window keeps a device context of its own, so the stretch mode set once in
    // open_windows() lasts and GetDC needs no matching release.
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hIcon = program_icon(GetSystemMetrics(SM_CXICON));
    window_class.hIconSm = program_icon(GetSystemMetrics(SM_CXSMICON));
    window_class.lpszClassName = class_name;
    // The class is not unregistered on closing, so finding it already there counts as success and
    // windows can be opened again.
    return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND create(WindowsDisplay& display, DWORD extended_style, DWORD style, RECT at, HWND parent) {
    // The last argument is what window_procedure() receives in WM_NCCREATE. The rect holds edges,
    // while Windows wants a width and height.
    return CreateWindowExW(extended_style, class_name, title, style, at.left, at.top, at.right - at.left,
                           at.bottom - at.top, parent, nullptr, GetModuleHandleW(nullptr), &display);
}

// The program's window: at the largest whole scale that fits the monitor's
// work area comfortably, centred on it.
HWND open_own_window(WindowsDisplay& display) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // The point 0, 0 lies on the primary monitor.
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const int work_width = static_cast<int>(work.right - work.left);
    const int work_height = static_cast<int>(work.bottom - work.top);
    const int scale = starting_scale(work_width, work_height, display.most_scale);
    RECT frame{0, 0, picture_width * scale, picture_height * scale};
    AdjustWindowRectEx(&frame, windowed_style, FALSE, 0);
    const int width = static_cast<int>(frame.right - frame.left);
    const int height = static_cast<int>(frame.bottom - frame.top);
    // Centred: a 1296 wide frame in a 1920 wide area starts 312 in. A frame larger than the area
    // starts at its edge instead of outside it, which keeps the title bar in view.
    const int left = static_cast<int>(work.left) + std::max(0, (work_width - width) / 2);
    const int top = static_cast<int>(work.top) + std::max(0, (work_height - height) / 2);
    return create(display, 0, windowed_style, RECT{left, top, left + width, top + height}, nullptr);
}

// Returning TRUE continues the enumeration. With no device context given, the area is in screen
// coordinates and can serve directly as a window position.
BOOL CALLBACK add_monitor(HMONITOR /*monitor*/, HDC /*dc*/, LPRECT area, LPARAM data) {
    reinterpret_cast<std::vector<RECT>*>(data)->push_back(*area);
    return TRUE;
}

// Creates the windows hidden and lists them. On several monitors a window that fails is passed
// over, and one success is enough.
bool open_role_windows(WindowsDisplay& display) {
    switch (display.role) {
    case WindowsRole::window:
        if (const HWND hwnd = open_own_window(display); hwnd != nullptr) {
            display.windows.push_back(ShownWindow{hwnd});
        }
        break;
    case WindowsRole::saver: {
        std::vector<RECT> monitors;
        EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
        for (const RECT& monitor : monitors) {
            if (const HWND hwnd = create(display, WS_EX_TOPMOST, WS_POPUP, monitor, nullptr); hwnd != nullptr) {
                display.windows.push_back(ShownWindow{hwnd});
            }
        }
        break;
    }
    case WindowsRole::preview: {
        RECT client{};
        // The host may have closed since the command line was checked.
        if (IsWindow(display.preview_parent) == 0 || GetClientRect(display.preview_parent, &client) == 0) {
            return false;
        }
        if (const HWND hwnd = create(display, 0, WS_CHILD, client, display.preview_parent); hwnd != nullptr) {
            display.windows.push_back(ShownWindow{hwnd});
        }
        break;
    }
    }
    return !display.windows.empty();
}

// A preview follows its host's size.
void follow_host(WindowsDisplay& display) {
    if (display.role != WindowsRole::preview || display.windows.empty() || IsWindow(display.preview_parent) == 0) {
        return;
    }
    RECT client{};
    GetClientRect(display.preview_parent, &client);
    const ShownWindow& shown = display.windows.front();
    if (client.right != shown.width || client.bottom != shown.height) {
        // MoveWindow sends WM_SIZE, whose handler updates the stored size, so the next frame finds
        // them equal and does nothing.
        MoveWindow(shown.hwnd, 0, 0, client.right, client.bottom, TRUE);
    }
}

}  // namespace

// Keeps both pointers without copying what they point to, so pixels and palette must outlive the
// windows. The palette is read now and once more when the first report text appears.
bool open_windows(WindowsDisplay& display, const std::uint8_t* pixels, const Rgb6* palette) {
    display.pixels = pixels;
    display.palette = palette;
    display.bitmap.header = BITMAPINFOHEADER{};
    display.bitmap.header.biSize = sizeof(BITMAPINFOHEADER);
    display.bitmap.header.biWidth = picture_width;
    display.bitmap.header.biPlanes = 1;
    display.bitmap.header.biBitCount = 8;
    display.bitmap.header.biCompression = BI_RGB;
    display.bitmap.header.biClrUsed = 256;
    set_colours(display);
    show_whole_again(display.changes);
    if (!register_class() || !open_role_windows(display)) {
        close_windows(display);
        return false;
    }
    for (ShownWindow& shown : display.windows) {
        // The WM_SIZE sent during creation found the window unlisted, so the picture is placed
        // here, before the window is shown and can be painted.
        place(display, shown);
        SetStretchBltMode(GetDC(shown.hwnd), COLORONCOLOR);
        ShowWindow(shown.hwnd, SW_SHOW);
    }
    if (display.role == WindowsRole::saver) {
        // Saved before the first pump, so that the mouse move Windows queues on showing the window
        // is compared with a real position.
        GetCursorPos(&display.pointer);
        SetForegroundWindow(display.windows.front().hwnd);
    }
    if (display.role == WindowsRole::window && display.start_full_screen) {
        // Done last, so the placement saved for the way back is that of a window already shown.
        toggle_full_screen(display);
    }
    pump_windows(display);
    return true;
}

void present_windows(WindowsDisplay& display) {
    // Messages and the host's size come first, so the rects below are sent with the current
    // placement.
    pump_windows(display);
    follow_host(display);
    // With nothing changed no GDI call is made; uncovered parts of a window are restored by
    // WM_PAINT.
    if (!collect_changes(display.changes, presented_pixels(display), most_rects)) {
        return;
    }
    for (const ShownWindow& shown : display.windows) {
        const HDC dc = GetDC(shown.hwnd);  // the window's own (CS_OWNDC)
        if (!whole_scale(shown.placed)) {
            // Shrunk into a preview: the whole picture, never a torn piece.
            send_rect(display, dc, shown, display.changes.shown.data(),
                      ChangeRect{0, 0, picture_width, picture_height});
            continue;
        }
        for (const ChangeRect& rect : display.changes.rects) {
            send_rect(display, dc, shown, display.changes.shown.data(), rect);
        }
    }
    // GDI may hold calls back in a batch; flushing sends the frame out now.
    GdiFlush();
}

// Takes messages for all windows of the calling thread and returns as soon as none wait. It must
// run on the thread that created the windows. The display is not needed here, as
// window_procedure() gets it from the window.
void pump_windows(WindowsDisplay& /*display*/) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        DispatchMessageW(&message);
    }
}

void show_windows_text(WindowsDisplay& display, int row, int column, std::string_view text) {
    // The colour table changes only with the first text that fills the frozen picture. The text
    // itself appears at the next present_windows().
    const bool first = display.frozen.empty();
    draw_text_over(display.changes, display.frozen, row, column, text);
    if (first && !display.frozen.empty()) {
        set_colours(display);  // the report's colours from now on
    }
}

void close_windows(WindowsDisplay& display) {
    // DestroyWindow sends its last messages before returning, so the list is cleared only after
    // the loop. An empty list is fine, as when opening failed.
    for (const ShownWindow& shown : display.windows) {
        DestroyWindow(shown.hwnd);
    }
    display.windows.clear();
    pump_windows(display);
}

bool windows_closed(WindowsDisplay& display) {
    // A child window is destroyed along with its host and gets no WM_CLOSE, so the flag alone
    // would miss this.
    if (display.role == WindowsRole::preview && IsWindow(display.preview_parent) == 0) {
        return true;
    }
    return display.closed;
}

}  // namespace korvel::platform
