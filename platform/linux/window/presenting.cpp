/*
 * Puts the picture on the window by one of three routes: scaled blocks written into the window's
 * surface, rectangles painted on an X window, or a texture that a renderer draws. present_changes
 * chooses the route from flags in WindowState, and the route collects what differs from the last
 * present out of state.changes. Two more flags ask for extra work: needs_redraw has the picture
 * placed and written anew, needs_resend has it sent again though nothing in it changed. Raising
 * them draws nothing; the next present acts on them, and a route that gives up early leaves them
 * raised for the one after.
 */
#include "platform/linux/window/presenting.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/linux/command_line.h"
#include "platform/linux/window/output_size.h"
#include "platform/placement/picture_placement.h"

namespace korvel::platform {
namespace {

// Past this many runs of tiles in one frame, one rect around them all is
// sent instead: each rect is a request of its own to the display server.
constexpr std::size_t most_rects_a_frame = 256;

// Fills WindowState::painted on a redraw, so that no pixel compares equal in write_blocks and the
// whole picture is written.
constexpr std::uint8_t unknown_colour = 0xFF;

// map_rgb packs 8-bit levels into the caller's pixel format, so the surface and the texture share
// one table layout: the 16 palette entries first, then the two paints of the report text, which do
// not depend on the palette.
template <typename MapRgb>
Colours colours_of(const Rgb6* palette, MapRgb map_rgb) {
    Colours colours{};
    for (std::size_t i = 0; i < 16; ++i) {
        colours[i] = map_rgb(level_8bit(palette[i].red), level_8bit(palette[i].green), level_8bit(palette[i].blue));
    }
    colours[ink_paint] = map_rgb(ink_level, ink_level, ink_level);
    colours[text_black_paint] = map_rgb(0, 0, 0);
    return colours;
}

// Which of the colours a presented pixel takes.
std::uint8_t colour_index(const WindowState& state, const std::uint8_t* pixels, std::size_t at) {
    // A frozen picture already holds paint indices, the ink and black of the report text among
    // them; the flag tells paint_colour which kind of value it gets.
    return paint_colour(pixels[at], !state.frozen.empty());
}

// --- straight into the window's surface -------------------------------------

struct SurfaceView {
    // Borrowed from SDL for one present; the window owns it.
    SDL_Surface* surface;
    int width;  // the part of the surface that is on the window
    int height;
};

// Fills the screen pixels of picture pixel (x, y), cut to the view.
void write_block(const SurfaceView& view, const Placement& place, int scale, int x, int y, std::uint32_t colour) {
    // Right and bottom are exclusive. With place.x 10 and scale 2, x = 5 covers columns 20 and 21;
    // in a view 21 wide, right is cut to 21 and only column 20 is written.
    const int left = std::max(0, place.x + x * scale);
    const int top = std::max(0, place.y + y * scale);
    const int right = std::min(view.width, place.x + (x + 1) * scale);
    const int bottom = std::min(view.height, place.y + (y + 1) * scale);
    if (left >= right || top >= bottom) {
        return;
    }
    SDL_Surface* surface = view.surface;
    // The loop below stores whole 32-bit words, so a surface of any other pixel size is left to
    // SDL_FillRect.
    if (surface->format->BytesPerPixel != 4) {
        SDL_Rect block{left, top, right - left, bottom - top};
        SDL_FillRect(surface, &block, colour);
        return;
    }
    // The pitch counts bytes and may exceed width times 4, so the row's start is found in bytes
    // before the pointer is used as 32-bit pixels.
    auto* at = static_cast<std::uint32_t*>(
        static_cast<void*>(static_cast<std::uint8_t*>(surface->pixels) +
                           static_cast<std::size_t>(top) * static_cast<std::size_t>(surface->pitch)));
    const auto step = static_cast<std::size_t>(surface->pitch) / 4;
    for (int row = top; row < bottom; ++row, at += step) {
        for (int column = left; column < right; ++column) {
            at[column] = colour;
        }
    }
}

// Writes the pixels of picture rect `rect` whose colour on the window
// differs, scaled, at `place`. True when any of them falls on the window,
// with the window's rect around them in `sent`.
bool write_blocks(const SurfaceView& view, WindowState& state, const Colours& colours, const ChangeRect& rect,
                  SDL_Rect& sent) {
    const Placement& place = state.placed;
    // Placement is at a whole scale, so this divides evenly: a placed width of three picture
    // widths gives 3.
    const int scale = place.width / picture_width;
    const std::uint8_t* pixels = presented_pixels(state);
    // The bounds start inside out, so the first written pixel sets all four; x1 still at -1
    // afterwards means nothing was written.
    int x0 = picture_width;
    int y0 = picture_height;
    int x1 = -1;
    int y1 = -1;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const auto row = static_cast<std::size_t>(y) * picture_width;
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x);
            const std::uint8_t index = colour_index(state, pixels, at);
            // painted remembers the index last written for each picture pixel. A marked rect may
            // hold many pixels that kept their colour, and these cost neither a write nor a larger
            // rect to send.
            if (state.painted[at] == index) {
                continue;
            }
            state.painted[at] = index;
            write_block(view, place, scale, x, y, colours[index]);
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    // The bounds are inclusive picture pixels, hence the + 1 on the far edges. Pixels (10, 4) and
    // (12, 4) at scale 2 and place (0, 0) give left 20, top 8, right 26, bottom 10: a rect of 6 by
    // 2.
    const int left = std::max(0, place.x + x0 * scale);
    const int top = std::max(0, place.y + y0 * scale);
    const int right = std::min(view.width, place.x + (x1 + 1) * scale);
    const int bottom = std::min(view.height, place.y + (y1 + 1) * scale);
    if (x1 < 0 || left >= right || top >= bottom) {
        return false;
    }
    sent = SDL_Rect{left, top, right - left, bottom - top};
    return true;
}

void present_on_surface(WindowState& state) {
    // Asked for at every present, since SDL replaces the surface when the window's size changes
    // and the old pointer is then dead.
    SDL_Surface* surface = SDL_GetWindowSurface(state.window.get());
    if (surface == nullptr) {
        return;
    }
    // A new surface holds none of the blocks that painted records, and its size may differ, so
    // everything is written again. The stored pointer serves only for this comparison.
    if (surface != state.surface) {
        state.surface = surface;
        state.needs_redraw = true;
    }
    if (state.needs_redraw) {
        show_whole_again(state.changes);
    }
    // collect_changes stands first so that it runs even when a resend is due; its rects are then
    // written before the whole surface goes out.
    if (!collect_changes(state.changes, presented_pixels(state), most_rects_a_frame) && !state.needs_resend) {
        return;
    }
    // A reference, so the table made on a redraw is kept in the state for later frames.
    Colours& colours = state.surface_colours;
    SurfaceView view{surface, surface->w, surface->h};
    if (state.needs_redraw) {
        SDL_PixelFormat* format = surface->format;
        colours = colours_of(state.palette, [format](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
            return SDL_MapRGB(format, r, g, b);
        });
        // Placed from the size the window really has, whatever SDL was told.
        int width = surface->w;
        int height = surface->h;
        if (real_window_size(state.window.get(), width, height)) {
            // The window may be reported larger than the surface, and writing must stop at the
            // surface's edge: 1280 over a surface of 1024 gives a view of 1024.
            view.width = std::min(width, surface->w);
            view.height = std::min(height, surface->h);
        }
        state.output_width = view.width;
        state.output_height = view.height;
        state.placed = place_picture(view.width, view.height, launch_options().most_scale);
    } else {
        // Between redraws the limits found at the last one still apply, matching the placement
        // kept in state.placed.
        view.width = std::min(view.width, state.output_width);
        view.height = std::min(view.height, state.output_height);
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    std::vector<SDL_Rect>& sent = state.sent;
    sent.clear();
    if (state.needs_redraw) {
        // Every pixel of the picture is written below; black goes round it.
        const Placement& place = state.placed;
        // Bands above, below, left and right of the picture. The lower and right ones are given
        // the view's full size and reach past its edge; SDL_FillRect clips them to the surface.
        const std::array<SDL_Rect, 4> borders{
            SDL_Rect{0, 0, view.width, place.y}, SDL_Rect{0, place.y + place.height, view.width, view.height},
            SDL_Rect{0, 0, place.x, view.height}, SDL_Rect{place.x + place.width, 0, view.width, view.height}};
        for (const SDL_Rect& border : borders) {
            SDL_FillRect(surface, &border, colours[text_black_paint]);
        }
        std::fill(state.painted.begin(), state.painted.end(), unknown_colour);
    }
    for (const ChangeRect& rect : state.changes.rects) {
        SDL_Rect window_rect{};
        if (write_blocks(view, state, colours, rect, window_rect)) {
            sent.push_back(window_rect);
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    // The borders are in none of the sent rects, so a redraw has to send the whole surface. A
    // resend does too, as the window lost parts that did not change.
    if (state.needs_redraw || state.needs_resend) {
        SDL_UpdateWindowSurface(state.window.get());
    } else if (!sent.empty()) {
        SDL_UpdateWindowSurfaceRects(state.window.get(), sent.data(), static_cast<int>(sent.size()));
    }
    state.needs_redraw = false;
    state.needs_resend = false;
}

// --- filled rectangles on an X window ---------------------------------------

void present_by_fills(WindowState& state) {
    XPainting& painting = state.painting;
    if (state.needs_redraw) {
        // Placed from the size the window really has, whatever SDL was told.
        int width = painting.width;
        int height = painting.height;
        // width and height go in holding the painting's present size.
        real_window_size(state.window.get(), width, height);
        place_painting(painting, width, height);
        show_whole_again(state.changes);
    } else if (state.needs_resend) {
        // No surface keeps the pixels on this route, so a resend must paint borders and picture
        // again; only the placement is spared.
        paint_borders(painting);
        show_whole_again(state.changes);
    }
    state.needs_redraw = false;
    state.needs_resend = false;
    if (collect_runs(state.changes, presented_pixels(state), state.runs)) {
        paint_runs(painting, state.runs, !state.frozen.empty());
        XFlush(painting.display);
        // Tells events_may_wait that the connection was just read, which spares it a poll for the
        // next 2 ms.
        state.flushed = true;
    }
}

// --- through a renderer -------------------------------------------------------

void present_by_renderer(WindowState& state) {
    if (state.needs_redraw) {
        show_whole_again(state.changes);
    }
    if (!collect_changes(state.changes, presented_pixels(state), most_rects_a_frame) && !state.needs_resend) {
        return;
    }
    const Colours colours = colours_of(state.palette, [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // Levels 255, 128 and 0 make 0xFFFF8000, the layout of the ARGB8888 texture.
        return opaque_black | std::uint32_t{r} << 16U | std::uint32_t{g} << 8U | b;
    });
    const std::uint8_t* pixels = presented_pixels(state);
    for (const ChangeRect& rect : state.changes.rects) {
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            const auto row = static_cast<std::size_t>(y) * picture_width;
            for (auto at = row + static_cast<std::size_t>(rect.x);
                 at < row + static_cast<std::size_t>(rect.x + rect.width); ++at) {
                state.argb[at] = colours[colour_index(state, pixels, at)];
            }
        }
        const SDL_Rect area{rect.x, rect.y, rect.width, rect.height};
        const std::size_t first = static_cast<std::size_t>(rect.y) * picture_width + static_cast<std::size_t>(rect.x);
        // argb is laid out as the whole picture, so the pitch is a full picture row in bytes even
        // for a narrow rect, and the pointer starts at the rect's top left pixel.
        SDL_UpdateTexture(state.texture.get(), &area, &state.argb[first], picture_width * 4);
    }
    int output_width = 0;
    int output_height = 0;
    if (SDL_GetRendererOutputSize(state.renderer.get(), &output_width, &output_height) != 0) {
        return;
    }
    state.placed = place_picture(output_width, output_height, launch_options().most_scale);
    const SDL_Rect target{state.placed.x, state.placed.y, state.placed.width, state.placed.height};
    SDL_SetRenderDrawColor(state.renderer.get(), 0, 0, 0, 255);
    // What a renderer's back buffer holds after a present is undefined, so each frame clears it,
    // which also blackens the borders, and draws the whole texture however little changed.
    SDL_RenderClear(state.renderer.get());
    SDL_RenderCopy(state.renderer.get(), state.texture.get(), nullptr, &target);
    SDL_RenderPresent(state.renderer.get());
    state.needs_redraw = false;
    state.needs_resend = false;
}

}  // namespace

std::uint32_t argb_of(Rgb6 entry) { return opaque_black | rgb_word(entry); }

// make_presenter sets at most one of the two flags, and when it succeeds with neither, renderer
// and texture both exist.
void present_changes(WindowState& state) {
    if (state.by_fills) {
        present_by_fills(state);
    } else if (state.on_surface) {
        present_on_surface(state);
    } else {
        present_by_renderer(state);
    }
}

// window_turn handles events after presenting, so a flag raised by an event is acted on at the
// next present.
void present_whole_again(WindowState& state) { state.needs_redraw = true; }

void send_whole_again(WindowState& state) { state.needs_resend = true; }

}  // namespace korvel::platform
