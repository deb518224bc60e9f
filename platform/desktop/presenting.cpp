/*
 * Puts the picture on the window in two steps joined by needs_redraw. upload_changes recolours the
 * changed rectangle in the argb copy and hands just that part to the texture; render_frame then
 * scales the texture onto the window. The upload has to come first, because drawing shows only
 * what the texture already holds.
 */
#include "platform/desktop/presenting.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "platform/desktop/picture_geometry.h"

namespace korvel::platform {

std::uint32_t argb_of(Rgb6 entry) {
    const auto level = [](std::uint8_t six_bit) { return static_cast<std::uint32_t>(level_8bit(six_bit)); };
    return opaque_black | level(entry.red) << 16U | level(entry.green) << 8U | level(entry.blue);
}

void upload_changes(WindowState& state) {
    if (!state.changed.any) {
        return;
    }
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = argb_of(state.palette[i]);
    }
    const PictureArea area = state.changed;
    for (int y = area.y0; y <= area.y1; ++y) {
        const auto row = static_cast<std::size_t>(y) * picture_width;
        for (auto at = row + static_cast<std::size_t>(area.x0); at <= row + static_cast<std::size_t>(area.x1); ++at) {
            // The mask keeps the index within the 16 entries of the table.
            state.argb[at] = colours[state.pixels[at] & 15U];
        }
    }
    // Both corners belong to the area, so x0 = 8 and x1 = 15 give a width of 8.
    const SDL_Rect rect{area.x0, area.y0, area.x1 - area.x0 + 1, area.y1 - area.y0 + 1};
    const std::size_t first = static_cast<std::size_t>(area.y0) * picture_width + static_cast<std::size_t>(area.x0);
    // The pitch is a whole picture row, 2560 bytes at 640 pixels, because the rectangle's rows lie
    // that far apart in argb.
    SDL_UpdateTexture(state.texture.get(), &rect, &state.argb[first], picture_width * 4);
    state.changed = PictureArea{};
    state.needs_redraw = true;
}

void render_frame(WindowState& state) {
    if (!state.needs_redraw) {
        return;
    }
    int output_width = 0;
    int output_height = 0;
    // On failure needs_redraw stays set, so the next call tries again.
    if (SDL_GetRendererOutputSize(state.renderer.get(), &output_width, &output_height) != 0) {
        return;
    }
    const Placement place = place_picture(output_width, output_height);
    const SDL_Rect target{place.x, place.y, place.width, place.height};
    SDL_SetRenderDrawColor(state.renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(state.renderer.get());
    SDL_RenderCopy(state.renderer.get(), state.texture.get(), nullptr, &target);
    SDL_RenderPresent(state.renderer.get());
    state.needs_redraw = false;
}

}  // namespace korvel::platform
