// What the native Wayland display keeps: the compositor's globals, the
// window's surface and role, the seat's keyboard, the shared-memory buffers
// and what each of them has missed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/changes/picture_changes.h"
#include "platform/keys/window_keys.h"
#include "platform/placement/picture_placement.h"
#include "platform/platform.h"
#include "platform/report/report_colours.h"

struct wl_buffer;
struct wl_callback;
struct wl_compositor;
struct wl_display;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wp_viewporter;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zxdg_toplevel_decoration_v1;
struct libdecor;
struct libdecor_frame;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace korvel::platform {

// Scales are counted in 120ths, as the fractional-scale protocol does: 120
// is 1, 150 is 1.5.
inline constexpr int whole_scale_120 = 120;

struct WaylandOutput {
    wl_output* output = nullptr;
    std::uint32_t name = 0;  // the registry's
    int scale = 1;           // the whole scale it asks of buffers
    int mode_width = 0;      // its pixels
    int mode_height = 0;
    zxdg_output_v1* described = nullptr;
    int logical_width = 0;  // its size in the compositor's logical units, when told
    int logical_height = 0;
    bool entered = false;  // the window is on it
};

struct WaylandGlobals {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_seat* seat = nullptr;
    std::uint32_t seat_name = 0;  // the registry's, 0 for none
    std::uint32_t seat_version = 0;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractional_scales = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    zxdg_output_manager_v1* output_descriptions = nullptr;
    std::deque<WaylandOutput> outputs;  // stays in place as outputs come
    bool late = false;                  // a round trip went unanswered past its time
};

// One shared-memory buffer of the window's physical size, XRGB8888.
struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    int width = 0;
    int height = 0;
    bool busy = false;               // the compositor holds it
    bool stale = false;              // of an old size: let go when the compositor gives it back
    bool whole = true;               // nothing of the picture is written in it yet
    std::vector<ChangeRect> missed;  // picture rects changed since it was written
};

inline constexpr std::size_t most_buffers = 3;

// The colours a buffer pixel can take (the palette's and the report's).
using BufferColours = std::array<std::uint32_t, paint_colours>;

struct WaylandKeyboard {
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    bool at_places = true;  // the keymap's codes are a keyboard's places, not made up
};

struct WaylandState {
    WaylandGlobals globals;
    WaylandKeyboard keys_in;
    wl_surface* surface = nullptr;
    xdg_surface* role = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    libdecor* decorator = nullptr;  // where the compositor draws no decorations
    libdecor_frame* decorated = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    wl_callback* frame = nullptr;  // asked for, not yet come: no commit until it does

    bool configured = false;  // the first configure has come and been answered
    int asked_width = 0;      // the size the last configure asked for (0: ours to choose)
    int asked_height = 0;
    bool asked_full_screen = false;
    int logical_width = picture_width;  // the window's size in logical units
    int logical_height = picture_height;
    int windowed_width = picture_width;  // its last size out of full screen, for leaving it with no size asked
    int windowed_height = picture_height;
    int preferred_scale = 0;      // from the fractional-scale protocol, 0 until told
    int scale = whole_scale_120;  // the scale the buffers are made for

    std::vector<ShmBuffer> buffers;
    int buffer_scale = 1;  // what the surface was told, with the viewport's size when it has one
    int buffer_width = 0;  // the physical size of the buffers now made
    int buffer_height = 0;
    Placement placed{};
    bool damage_whole = true;  // the next commit replaces all the surface shows

    const std::uint8_t* pixels = nullptr;
    const Rgb6* palette = nullptr;
    BufferColours colours{};
    PictureChanges changes;
    std::vector<std::uint8_t> frozen;  // the picture with the report in it, once drawn

    bool open = false;
    bool lost = false;  // the connection broke or the compositor sent an error
    bool closed = false;
    bool full_screen = false;
    std::deque<Key> keys;
    KeyCompose compose;
};

WaylandState& wayland_state();

inline const std::uint8_t* wayland_pixels(const WaylandState& state) {
    return state.frozen.empty() ? state.pixels : state.frozen.data();
}

}  // namespace korvel::platform
