#include "platform/linux/wayland/decorated_toplevel.h"

#include <libdecor.h>
#include <wayland-client.h>

#include "platform/linux/wayland/globals.h"
#include "platform/linux/wayland/toplevel.h"

namespace korvel::platform {
namespace {

void decor_error(libdecor* /*context*/, libdecor_error /*error*/, const char* /*message*/) {
    wayland_state().lost = true;  // the compositor broke the protocol with it
}

// The first slot is the error handler; the nulls fill libdecor's reserved slots.
libdecor_interface decor_interface{decor_error, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr,     nullptr, nullptr, nullptr, nullptr};

void frame_configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
    auto& state = *static_cast<WaylandState*>(data);
    int width = 0;
    int height = 0;
    if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height)) {
        width = 0;  // ours to choose
        height = 0;
    }
    libdecor_window_state window_state = LIBDECOR_WINDOW_STATE_NONE;
    state.asked_full_screen = libdecor_configuration_get_window_state(configuration, &window_state) &&
                              (window_state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
    // Leaving full screen, libdecor counts the size asked (the decorated
    // window's, as it was) as the content's, since the frame has no
    // decorations yet: the window takes its size from before instead.
    const bool leaving = state.full_screen && !state.asked_full_screen;
    state.asked_width = leaving ? 0 : width;
    state.asked_height = leaving ? 0 : height;
    // The frame is told the size the surface will have.
    const LogicalSize taken = size_to_take(state);
    libdecor_state* decided = libdecor_state_new(taken.width, taken.height);
    libdecor_frame_commit(frame, decided, configuration);
    libdecor_state_free(decided);
    state.configured = true;
}

void frame_close(libdecor_frame* /*frame*/, void* data) { static_cast<WaylandState*>(data)->closed = true; }

// libdecor has changed what goes with the surface (its decorations' place).
void frame_commit(libdecor_frame* /*frame*/, void* data) {
    wl_surface_commit(static_cast<WaylandState*>(data)->surface);
}

void frame_dismiss_popup(libdecor_frame* /*frame*/, const char* /*seat_name*/, void* /*data*/) {}

libdecor_frame_interface frame_interface{frame_configure, frame_close, frame_commit, frame_dismiss_popup,
                                         nullptr,         nullptr,     nullptr,      nullptr,
                                         nullptr,         nullptr,     nullptr,      nullptr,
                                         nullptr,         nullptr};

}  // namespace

bool make_decorated_toplevel(WaylandState& state) {
    state.decorator = libdecor_new(state.globals.display, &decor_interface);
    if (state.decorator == nullptr) {
        return false;
    }
    state.decorated = libdecor_decorate(state.decorator, state.surface, &frame_interface, &state);
    if (state.decorated == nullptr) {
        return false;
    }
    libdecor_frame_set_title(state.decorated, "korvel");
    libdecor_frame_set_app_id(state.decorated, "korvel");
    libdecor_frame_map(state.decorated);
    const std::int64_t deadline = answer_deadline();
    while (!state.configured) {
        if (!round_trip(state.globals, deadline) || state.lost) {
            return false;
        }
    }
    return true;
}

// The frame goes before the context it was made from. Both pointers are nulled, so a second call
// does nothing.
void destroy_decorated_toplevel(WaylandState& state) {
    if (state.decorated != nullptr) {
        libdecor_frame_unref(state.decorated);
    }
    if (state.decorator != nullptr) {
        libdecor_unref(state.decorator);
    }
    state.decorated = nullptr;
    state.decorator = nullptr;
}

// The size is that of the content, without the decorations. The frame must exist.
void set_decorated_smallest_size(WaylandState& state, int width, int height) {
    libdecor_frame_set_min_content_size(state.decorated, width, height);
}

void set_decorated_full_screen(WaylandState& state, bool full_screen) {
    if (full_screen) {
        // The null output leaves the choice of screen to the compositor. asked_full_screen changes
        // when a configure reports it, not here.
        libdecor_frame_set_fullscreen(state.decorated, nullptr);
    } else {
        libdecor_frame_unset_fullscreen(state.decorated);
    }
}

}  // namespace korvel::platform
