/*
 * Copies the changed parts of the picture, scaled up, into a shared-memory buffer and commits it
 * to the surface. Several buffers take turns, so each keeps a list of the rects it missed and is
 * brought up to date when its turn comes. A pending frame callback in the state holds back the
 * next commit until the compositor is ready. The size, placement and colours must have been set
 * before anything is drawn.
 */
#include "platform/linux/wayland/wayland_presenting.h"

#include <wayland-client.h>

#include <algorithm>

#include "platform/linux/wayland/shm_buffers.h"

namespace korvel::platform {
namespace {

// Past this many rects in one commit, one around them all is damaged: each
// is a request of its own to the compositor (the X window's cap too).
constexpr std::size_t most_rects_a_frame = 256;

// The top byte of an XRGB8888 pixel is ignored, so plain 0 will do.
constexpr std::uint32_t black = 0;

// Draws nothing: clearing the pointer allows the next present to commit, and keeps
// destroy_toplevel from destroying the callback a second time.
void frame_done(void* data, wl_callback* callback, std::uint32_t /*time*/) {
    auto& state = *static_cast<WaylandState*>(data);
    wl_callback_destroy(callback);
    state.frame = nullptr;
}

const wl_callback_listener frame_listener{frame_done};

// Needs at least one rect, as the starting bounds are inside out. Rects of 10 x 10 at (0, 0) and 5
// x 5 at (20, 5) give 25 x 10 at (0, 0).
ChangeRect around(const std::vector<ChangeRect>& rects) {
    int x0 = picture_width;
    int y0 = picture_height;
    int x1 = 0;
    int y1 = 0;
    for (const ChangeRect& rect : rects) {
        x0 = std::min(x0, rect.x);
        y0 = std::min(y0, rect.y);
        x1 = std::max(x1, rect.x + rect.width);
        y1 = std::max(y1, rect.y + rect.height);
    }
    return ChangeRect{x0, y0, x1 - x0, y1 - y0};
}

// The buffer's pixels that picture rect `rect` covers, cut to the buffer.
ChangeRect on_buffer(const WaylandState& state, const ChangeRect& rect) {
    const Placement& place = state.placed;
    // With the picture placed at x 40 and a scale of 2, a rect at x 10 of width 5 covers columns
    // 60 to 69. A rect wholly off the buffer ends with a width or height of 0.
    const int scale = place.width / picture_width;
    const int left = std::max(0, place.x + rect.x * scale);
    const int top = std::max(0, place.y + rect.y * scale);
    const int right = std::min(state.buffer_width, place.x + (rect.x + rect.width) * scale);
    const int bottom = std::min(state.buffer_height, place.y + (rect.y + rect.height) * scale);
    return ChangeRect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

void write_rect(const WaylandState& state, ShmBuffer& buffer, const ChangeRect& rect) {
    const Placement& place = state.placed;
    const int scale = place.width / picture_width;
    const std::uint8_t* pixels = wayland_pixels(state);
    // The pixels and with_text both follow from whether frozen is empty, so the values and the way
    // they are coloured agree.
    const bool with_text = !state.frozen.empty();
    // The stride counts pixels, not bytes.
    const auto stride = static_cast<std::size_t>(buffer.width);
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const int top = std::max(0, place.y + y * scale);
        const int bottom = std::min(buffer.height, place.y + (y + 1) * scale);
        // Skips picture rows that fall outside the buffer, before a pointer to their first row is
        // formed.
        if (top >= bottom) {
            continue;
        }
        std::uint32_t* first_row = buffer.pixels + static_cast<std::size_t>(top) * stride;
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            const int left = std::max(0, place.x + x * scale);
            const int right = std::min(buffer.width, place.x + (x + 1) * scale);
            const std::uint8_t value =
                pixels[static_cast<std::size_t>(y) * picture_width + static_cast<std::size_t>(x)];
            const std::uint32_t colour = state.colours[paint_colour(value, with_text)];
            // One picture pixel becomes a run of scale columns, in the top row of its block: at
            // scale 3 and place.x 10, x 4 fills columns 22 to 24.
            for (int column = left; column < right; ++column) {
                first_row[column] = colour;
            }
        }
        // The other rows of the block are copies of its first.
        const int left = std::max(0, place.x + rect.x * scale);
        const int right = std::min(buffer.width, place.x + (rect.x + rect.width) * scale);
        for (int row = top + 1; row < bottom && left < right; ++row) {
            std::copy(first_row + left, first_row + right,
                      buffer.pixels + static_cast<std::size_t>(row) * stride + left);
        }
    }
}

// Brings the buffer up to the picture: black and all of it when it holds
// nothing yet, else the rects it missed.
void bring_up_to_date(const WaylandState& state, ShmBuffer& buffer) {
    if (buffer.whole) {
        // The margins around the picture are painted here and not by write_rect. The division by 4
        // turns bytes into pixels.
        std::fill(buffer.pixels, buffer.pixels + buffer.bytes / 4, black);
        write_rect(state, buffer, ChangeRect{0, 0, picture_width, picture_height});
        buffer.whole = false;
    } else {
        for (const ChangeRect& rect : buffer.missed) {
            write_rect(state, buffer, rect);
        }
    }
    buffer.missed.clear();
}

void note_missed(ShmBuffer& buffer, const std::vector<ChangeRect>& rects) {
    // A buffer still to be painted whole needs no list of what it missed.
    if (buffer.whole) {
        return;
    }
    buffer.missed.insert(buffer.missed.end(), rects.begin(), rects.end());
    // Keeps the list short for a buffer that is long out of use: past 256 rects it becomes the one
    // around them, and later rects are added to that.
    if (buffer.missed.size() > most_rects_a_frame) {
        buffer.missed = {around(buffer.missed)};
    }
}

}  // namespace

BufferColours buffer_colours(const Rgb6* palette) {
    BufferColours colours{};
    for (std::size_t i = 0; i < 16; ++i) {
        colours[i] = rgb_word(palette[i]);
    }
    // The multiplication repeats the level in red, green and blue: a level of 0x80 gives 0x808080.
    colours[ink_paint] = std::uint32_t{ink_level} * 0x010101U;
    colours[text_black_paint] = black;
    return colours;
}

void present_wayland_changes(WaylandState& state) {
    if (state.frame != nullptr || !state.configured || state.buffer_width == 0) {
        return;  // the compositor has not asked for the next frame yet
    }
    // A buffer is sought before the changes are collected, so with none free the marks and
    // damage_whole stay as they are for the next call.
    ShmBuffer* buffer = free_buffer(state);
    if (buffer == nullptr) {
        return;
    }
    if (state.damage_whole) {
        show_whole_again(state.changes);
    }
    if (!collect_changes(state.changes, wayland_pixels(state), most_rects_a_frame) && !state.damage_whole) {
        return;
    }
    const std::vector<ChangeRect>& rects = state.changes.rects;
    // The buffer about to be drawn is noted too, so bring_up_to_date writes old and new rects
    // together. If R1 went into A, B lists R1; when R2 then goes into B, B gets both and A lists
    // R2.
    for (ShmBuffer& other : state.buffers) {
        note_missed(other, rects);
    }
    bring_up_to_date(state, *buffer);
    wl_surface_attach(state.surface, buffer->buffer, 0, 0);
    if (state.damage_whole) {
        wl_surface_damage_buffer(state.surface, 0, 0, state.buffer_width, state.buffer_height);
    } else {
        // Damage is measured against what the surface showed last, so this frame's rects suffice,
        // even if the buffer also had older ones to catch up on.
        for (const ChangeRect& rect : rects) {
            const ChangeRect damaged = on_buffer(state, rect);
            if (damaged.width > 0 && damaged.height > 0) {
                wl_surface_damage_buffer(state.surface, damaged.x, damaged.y, damaged.width, damaged.height);
            }
        }
    }
    // The callback belongs to the commit that follows, so it has to be requested before it.
    state.frame = wl_surface_frame(state.surface);
    wl_callback_add_listener(state.frame, &frame_listener, &state);
    wl_surface_commit(state.surface);
    // Once committed, the buffer is the compositor's to read and must not be written until it is
    // given back.
    buffer->busy = true;
    state.damage_whole = false;
}

}  // namespace korvel::platform
