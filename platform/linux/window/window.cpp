#include "platform/linux/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keys/key_queue.h"
#include "platform/linux/command_line.h"
#include "platform/linux/display_choice.h"
#include "platform/linux/library_chatter.h"
#include "platform/linux/window/presenting.h"
#include "platform/linux/window/window_events.h"
#include "platform/linux/window/window_icon.h"
#include "platform/linux/window/window_state.h"
#include "platform/linux/window/x_errors.h"
#include "platform/placement/picture_placement.h"

namespace korvel::platform {
namespace {

WindowState the_window;

int scale_for_desktop() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return 1;
    }
    return starting_scale(usable.w, usable.h, launch_options().most_scale);
}

// Whether the machine has a GPU that graphics libraries can render on.
bool render_node_present() {
    for (int node = 128; node < 136; ++node) {
        const std::string path = "/dev/dri/renderD" + std::to_string(node);
        if (access(path.c_str(), R_OK | W_OK) == 0) {
            return true;
        }
    }
    return false;
}

// SDL's video asks the session bus for an input method and to hold off the
// screen saver (the X server is asked for that too). Where no session bus
// runs, the bus library would start one for the display (a daemon that
// outlives the run, started at the cost of a fork and its start-up): then
// the bus is left out. A bus named in DBUS_SESSION_BUS_ADDRESS, or at
// the runtime folder's standard place, is used as before.
void leave_out_missing_session_bus() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {
        return;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] != '\0') {
        const std::string bus = std::string(runtime) + "/bus";
        if (access(bus.c_str(), F_OK) == 0) {
            return;
        }
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

// Xlib reads the locale's whole compose table (thousands of lines) when SDL
// opens its input method, for text input the window never starts: keys
// come from key events alone, and the show composes its own. An empty
// table is read instead, unless XCOMPOSEFILE names one.
void leave_out_compose_table() { setenv("XCOMPOSEFILE", "/dev/null", 0); }

// The window's X connection and window, when SDL shows it on X.
void note_x_window(WindowState& state) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(state.window.get(), &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        state.x_display = info.info.x11.display;
        state.x_window = info.info.x11.window;
    }
}

// The built icon on the window, at each of its sizes, for title bars, task
// bars and Alt+Tab. Xlib takes 32-bit items as longs.
void set_window_icon(const WindowState& state) {
    if (state.x_display == nullptr) {
        return;
    }
    const std::vector<unsigned long> items(window_icon, window_icon + window_icon_length);
    const Atom icon = XInternAtom(state.x_display, "_NET_WM_ICON", False);
    XChangeProperty(
        state.x_display, state.x_window, icon, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(items.data()),  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
        static_cast<int>(items.size()));
}

// An accelerated renderer where the machine has a GPU; a renderer chosen by
// SDL_RENDER_DRIVER is honoured. Else (or when none can be made) on X the
// changed pixels painted as filled rectangles through SDL's connection;
// with other video drivers the window's own surface, written straight and
// sent a changed part at a time; and a software renderer where the video
// driver gives no surface. Without a GPU, an "accelerated" renderer would
// rasterize OpenGL on the processor at many times the cost.
bool make_presenter(WindowState& state) {
    SDL_Window* window = state.window.get();
    const bool chosen = std::getenv("SDL_RENDER_DRIVER") != nullptr;
    if (chosen || render_node_present()) {
        state.renderer.reset(
            SDL_CreateRenderer(window, -1, chosen ? 0U : static_cast<Uint32>(SDL_RENDERER_ACCELERATED)));
    }
    if (state.renderer == nullptr && state.x_display != nullptr &&
        start_painting(state.painting, state.x_display, state.x_window, state.palette)) {
        state.by_fills = true;
        return true;
    }
    if (state.renderer == nullptr) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(window) != nullptr) {
            state.on_surface = true;
            return true;
        }
        state.renderer.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
    }
    if (state.renderer == nullptr) {
        return false;
    }
    state.texture.reset(SDL_CreateTexture(state.renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          picture_width, picture_height));
    if (state.texture == nullptr) {
        return false;
    }
    SDL_SetTextureScaleMode(state.texture.get(), SDL_ScaleModeNearest);
    return true;
}

void stop_video() {
    if (the_window.by_fills) {
        stop_painting(the_window.painting);
        the_window.by_fills = false;
    }
    the_window.x_display = nullptr;
    the_window.x_window = 0;
    the_window.on_surface = false;
    the_window.surface = nullptr;
    the_window.texture.reset();
    the_window.renderer.reset();
    the_window.window.reset();
    if (the_window.video_started) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        the_window.video_started = false;
    }
}

bool start_window(const std::uint8_t* pixels, const Rgb6* palette) {
    const char* chosen_driver = std::getenv("SDL_VIDEODRIVER");
    const std::string drivers = sdl_drivers(std::getenv("DISPLAY"), chosen_driver);
    if (drivers.empty()) {
        return false;
    }
    // Over SDL_VIDEODRIVER too: SDL is never handed a Wayland compositor.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    // The program's own signal handlers are in place already; SDL's would
    // turn SIGINT and SIGTERM into a quit event.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    divert_library_chatter();
    leave_out_missing_session_bus();
    leave_out_compose_table();
    catch_x_errors();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    the_window.video_started = true;
    if (!driver_shows_picture(SDL_GetCurrentVideoDriver(), chosen_driver)) {
        stop_video();
        return false;
    }
    const int scale = scale_for_desktop();
    // Full screen from the start (--fullscreen) is the state Alt+Enter
    // switches; the size given is the one it switches back to.
    the_window.full_screen = launch_options().full_screen;
    const Uint32 full_screen = the_window.full_screen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0U;
    the_window.window.reset(SDL_CreateWindow("korvel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                             picture_width * scale, picture_height * scale,
                                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | full_screen));
    if (the_window.window == nullptr) {
        stop_video();
        return false;
    }
    watch_display(the_window.window.get());
    note_x_window(the_window);
    set_window_icon(the_window);
    // Smaller, the picture would lose rows and columns.
    SDL_SetWindowMinimumSize(the_window.window.get(), picture_width, picture_height);
    the_window.pixels = pixels;
    the_window.palette = palette;
    if (!make_presenter(the_window)) {
        stop_video();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    // Keys come from key events alone; an input method composing text would
    // only stand in their way.
    SDL_StopTextInput();
    constexpr auto picture_size = static_cast<std::size_t>(picture_width) * picture_height;
    the_window.argb.assign(picture_size, opaque_black);
    the_window.painted.assign(picture_size, 0);
    the_window.frozen.clear();
    present_whole_again(the_window);
    present_changes(the_window);
    handle_window_events(the_window);
    return true;
}

}  // namespace

bool open_window(const std::uint8_t* pixels, const Rgb6* palette) {
    DisplayWatch& watch = display_watch();
    if (!display_callable()) {
        return false;
    }
    if (setjmp(watch.way_back) != 0) {
        leave_display();
        return false;
    }
    enter_display();
    const bool opened = start_window(pixels, palette);
    leave_display();
    return opened;
}

void close_window() {
    if (!display_callable()) {
        // Nothing of SDL may run any more: let the holders go without
        // destroying; the server forgets the window with the connection.
        the_window.painting = XPainting{};
        the_window.by_fills = false;
        static_cast<void>(the_window.texture.release());
        static_cast<void>(the_window.renderer.release());
        static_cast<void>(the_window.window.release());
        the_window.video_started = false;
        return;
    }
    DisplayWatch& watch = display_watch();
    if (setjmp(watch.way_back) != 0) {
        leave_display();
        return;
    }
    enter_display();
    stop_video();
    leave_display();
}

namespace {

// One turn of the window inside the display's watch: the change presented
// first when `present`, then its events. False when the display went away.
bool window_turn(bool present) {
    DisplayWatch& watch = display_watch();
    if (!window_open(the_window) || !display_callable()) {
        return watch.lost == 0;
    }
    if (setjmp(watch.way_back) != 0) {
        leave_display();
        return false;
    }
    enter_display();
    if (present) {
        present_changes(the_window);
    }
    handle_window_events(the_window);
    leave_display();
    return true;
}

}  // namespace

bool refresh_window() { return window_turn(true); }

bool pump_window() { return window_turn(false); }

void show_window_text(int row, int column, std::string_view text) {
    DisplayWatch& watch = display_watch();
    if (!window_open(the_window) || !display_callable()) {
        return;
    }
    if (setjmp(watch.way_back) != 0) {
        leave_display();
        return;
    }
    enter_display();
    draw_report_text(the_window, row, column, text);
    present_changes(the_window);
    leave_display();
}

bool window_refused() { return protocol_fault() == ProtocolFault::other; }

void mark_window_changed(int x0, int y0, int x1, int y1) { mark_drawn(the_window.changes, x0, y0, x1, y1); }

std::uint8_t* window_drawn_tiles() { return the_window.changes.marked.data(); }

bool take_window_key(Key& key) { return take_oldest_key(the_window.keys, key); }

void discard_window_keys() {
    pump_window();
    the_window.keys.clear();
    the_window.compose = KeyCompose{};
}

Happening window_happening() {
    const ProtocolFault fault = protocol_fault();
    if (display_watch().lost != 0 || fault == ProtocolFault::other) {
        return Happening::display_lost;
    }
    if (the_window.closed || fault == ProtocolFault::window_lost) {
        return Happening::window_closed;
    }
    return Happening::nothing;
}

bool window_shown() { return window_open(the_window) && display_watch().lost == 0; }

int window_connection_fd() { return window_shown() ? display_watch().connection_fd : -1; }

}  // namespace korvel::platform
