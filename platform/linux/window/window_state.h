// The window that shows the picture, and what it keeps between frames.
#pragma once

#include <SDL_render.h>
#include <SDL_surface.h>
#include <SDL_video.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/changes/picture_changes.h"
#include "platform/keys/window_keys.h"
#include "platform/linux/x_painting/x_painting.h"
#include "platform/placement/picture_placement.h"
#include "platform/platform.h"

namespace korvel::platform {

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

using WindowHolder = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererHolder = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TextureHolder = std::unique_ptr<SDL_Texture, TextureDeleter>;

// The colours a picture pixel can take, in the surface's pixel format.
using Colours = std::array<std::uint32_t, paint_colours>;

struct WindowState {
    bool video_started = false;
    WindowHolder window;
    // Without a GPU the changed pixels are painted on an X window as filled
    // rectangles, or (other video drivers) written straight into the
    // window's surface with only the changed parts sent; with a GPU, a
    // renderer draws a texture that takes only the changed parts.
    Display* x_display = nullptr;  // SDL's connection and window, on X
    Window x_window = 0;
    std::int64_t events_asked_us = 0;     // when SDL last looked for events
    std::int64_t connection_read_us = 0;  // when the connection was last read for events
    bool flushed = false;                 // a flush read it since (Xlib reads after sending)
    bool by_fills = false;
    XPainting painting;
    bool on_surface = false;
    RendererHolder renderer;
    TextureHolder texture;
    const std::uint8_t* pixels = nullptr;
    const Rgb6* palette = nullptr;
    PictureChanges changes;             // what the window shows, and what differs
    std::vector<ChangeRun> runs;        // what changed this frame, for painting
    std::vector<std::uint8_t> frozen;   // the picture with the report in it, once drawn
    std::vector<std::uint32_t> argb;    // the texture's contents, 640 x 480
    std::vector<std::uint8_t> painted;  // the colour each picture pixel has on the surface
    SDL_Surface* surface = nullptr;     // the window surface last written
    Colours surface_colours{};          // in its pixel format
    std::vector<SDL_Rect> sent;         // the window's rects sent this frame
    int output_width = 0;               // the part of the surface on the window
    int output_height = 0;
    Placement placed{};         // where the picture was last put
    bool needs_redraw = false;  // the window must be drawn whole again
    bool needs_resend = false;  // what is written must be sent whole again
    bool closed = false;
    bool full_screen = false;
    std::deque<Key> keys;
    KeyCompose compose;
};

inline bool window_open(const WindowState& state) {
    return state.by_fills || state.on_surface || state.texture != nullptr;
}

// The picture the window presents: the show's, or the one frozen with the
// report's text in it (see paint_colour).
inline const std::uint8_t* presented_pixels(const WindowState& state) {
    return state.frozen.empty() ? state.pixels : state.frozen.data();
}

}  // namespace korvel::platform
