// The window that shows the picture, and what it keeps between frames.
#pragma once

#include <SDL_render.h>
#include <SDL_video.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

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

// Keys typed in the window and not yet taken. A PC's type-ahead buffer is
// small and full is full: keys beyond this are dropped.
inline constexpr std::size_t window_key_capacity = 64;

struct WindowState {
    bool video_started = false;
    WindowHolder window;
    RendererHolder renderer;
    TextureHolder texture;
    const std::uint8_t* pixels = nullptr;
    const Rgb6* palette = nullptr;
    std::vector<std::uint32_t> argb;  // the texture's contents, 640 x 480
    PictureArea changed;              // changed since the last upload
    bool needs_redraw = false;
    bool closed = false;
    bool full_screen = false;
    std::deque<Key> keys;
    bool composing = false;  // Alt held with number-pad digits typed
    int composed = 0;
};

WindowState& window_state();

inline bool window_open(const WindowState& state) { return state.texture != nullptr; }

}  // namespace korvel::platform
