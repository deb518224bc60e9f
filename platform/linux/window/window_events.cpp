#include "platform/linux/window/window_events.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>

#include "platform/frames/monotonic_clock.h"
#include "platform/keys/key_queue.h"
#include "platform/keys/window_keys.h"
#include "platform/linux/window/presenting.h"

namespace korvel::platform {
namespace {

void queue_key(WindowState& state, Key key) { add_key(state.keys, key, window_key_capacity); }

void toggle_full_screen(WindowState& state) {
    state.full_screen = !state.full_screen;
    SDL_SetWindowFullscreen(state.window.get(),
                            state.full_screen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0U);
    present_whole_again(state);
}

void key_down(WindowState& state, const SDL_KeyboardEvent& event) {
    Key key{};
    switch (window_key_pressed(state.compose, event.keysym.scancode, event.keysym.mod, key)) {
    case WindowPress::full_screen:
        if (event.repeat == 0) {
            toggle_full_screen(state);
        }
        break;
    case WindowPress::key: queue_key(state, key); break;
    case WindowPress::nothing: break;
    }
}

void key_up(WindowState& state, const SDL_KeyboardEvent& event) {
    Key key{};
    if (window_key_released(state.compose, event.keysym.scancode, key)) {
        queue_key(state, key);
    }
}

// Without a window manager nothing holds the window to its smallest size;
// the picture would lose pixels in a smaller one. Put it back.
void keep_smallest_size(WindowState& state, int width, int height) {
    if (state.full_screen || (width >= picture_width && height >= picture_height)) {
        return;
    }
    SDL_SetWindowSize(state.window.get(), std::max(width, picture_width), std::max(height, picture_height));
}

void window_event(WindowState& state, const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: state.closed = true; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        keep_smallest_size(state, event.data1, event.data2);
        present_whole_again(state);
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED: send_whole_again(state); break;
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: present_whole_again(state); break;
    default: break;
    }
}

// SDL looks for events by reading the connection, which costs a few system
// calls even when nothing came. On X it is asked only when something waits
// (in SDL's queue, Xlib's, or on the connection), and every so often
// whatever waits: SDL keeps time-outs of its own there (a focus change it
// holds back, the screen saver it keeps from starting).
constexpr std::int64_t longest_unasked_us = 100000;
// A connection read this recently is not looked at again: the frame's
// presenting and a poll for a key just after it share one look.
constexpr std::int64_t fresh_read_us = 2000;

bool events_may_wait(WindowState& state) {
    const std::int64_t now = monotonic_us();
    if (state.x_display == nullptr || now - state.events_asked_us >= longest_unasked_us) {
        state.events_asked_us = now;
        return true;
    }
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE || XEventsQueued(state.x_display, QueuedAlready) > 0) {
        return true;
    }
    // A flush reads what the connection brought into Xlib's queue, looked
    // at above. Else one look at the socket tells whether anything came;
    // what was read into the queue below Xlib's waits for the look every
    // 100 ms, as does a broken connection.
    if (state.flushed) {
        state.flushed = false;
        state.connection_read_us = now;
    }
    if (now - state.connection_read_us < fresh_read_us) {
        return false;
    }
    state.connection_read_us = now;
    pollfd connection{ConnectionNumber(state.x_display), POLLIN, 0};
    return poll(&connection, 1, 0) > 0;
}

}  // namespace

void handle_window_events(WindowState& state) {
    if (!events_may_wait(state)) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT: state.closed = true; break;
        case SDL_WINDOWEVENT: window_event(state, event.window); break;
        case SDL_KEYDOWN: key_down(state, event.key); break;
        case SDL_KEYUP: key_up(state, event.key); break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The texture may have lost its contents: upload all of it again.
            present_whole_again(state);
            break;
        default: break;
        }
    }
}

}  // namespace korvel::platform
