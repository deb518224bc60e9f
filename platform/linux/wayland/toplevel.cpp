/*
 * Makes the window's surface and role, then turns what the compositor says about size and scale
 * into the size of the buffers. The listeners record events in WaylandState: the asked size, full
 * screen, the preferred scale, the outputs entered, a close. apply_size_and_scale later takes
 * those records in at one point, so several events between two frames cost one change of buffers.
 * The role comes from xdg-shell where the compositor offers decorations, else from the decorated
 * toplevel, and the functions that touch the role branch on that. make_toplevel has to succeed
 * before the size is applied or full screen toggled.
 */
#include "platform/linux/wayland/toplevel.h"

#include <wayland-client.h>

#include <algorithm>

#include "fractional-scale-v1.h"
#include "platform/linux/command_line.h"
#include "platform/linux/wayland/decorated_toplevel.h"
#include "platform/linux/wayland/globals.h"
#include "platform/linux/wayland/shm_buffers.h"
#include "platform/linux/wayland/surface_scale.h"
#include "viewporter.h"
#include "xdg-decoration-unstable-v1.h"
#include "xdg-shell.h"

namespace korvel::platform {
namespace {

// --- the surface on outputs ---------------------------------------------------

void mark_entered(WaylandState& state, const wl_output* output, bool entered) {
    // Outputs are matched by their proxy pointer; one that is not in the list changes nothing.
    for (WaylandOutput& known : state.globals.outputs) {
        if (known.output == output) {
            known.entered = entered;
        }
    }
}

// Entering or leaving an output sets its flag and no more: the scale is worked out anew at the
// next apply_size_and_scale.
void surface_enter(void* data, wl_surface* /*surface*/, wl_output* output) {
    mark_entered(*static_cast<WaylandState*>(data), output, true);
}

void surface_leave(void* data, wl_surface* /*surface*/, wl_output* output) {
    mark_entered(*static_cast<WaylandState*>(data), output, false);
}

const wl_surface_listener surface_listener{surface_enter, surface_leave};

// The scale comes in 120ths, so 180 means 1.5. Once it is nonzero, apply_size_and_scale prefers it
// to the scale of the outputs.
void preferred_scale(void* data, wp_fractional_scale_v1* /*fractional*/, std::uint32_t scale) {
    static_cast<WaylandState*>(data)->preferred_scale = static_cast<int>(scale);
}

const wp_fractional_scale_v1_listener fractional_listener{preferred_scale};

// --- the role ---------------------------------------------------------------------

void role_configure(void* data, xdg_surface* role, std::uint32_t serial) {
    auto& state = *static_cast<WaylandState*>(data);
    // The configure must be acknowledged before the commit that answers it. xdg-shell sends the
    // toplevel's configure ahead of this event, so the asked size is already in the state when
    // configured ends the wait in make_toplevel.
    xdg_surface_ack_configure(role, serial);
    state.configured = true;
}

const xdg_surface_listener role_listener{role_configure};

void toplevel_configure(void* data, xdg_toplevel* /*toplevel*/, std::int32_t width, std::int32_t height,
                        wl_array* states) {
    auto& state = *static_cast<WaylandState*>(data);
    state.asked_width = width;
    state.asked_height = height;
    // The array lists the states in force now, so full screen is cleared first and a configure
    // that does not list it means the window has left it.
    state.asked_full_screen = false;
    const auto* first = static_cast<const std::uint32_t*>(states->data);
    // The array's size is in bytes, hence the division by the size of one entry.
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
        if (first[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) {
            state.asked_full_screen = true;
        }
    }
}

// A close is the compositor's request: the window stays until close_wayland, and wayland_happening
// passes the request on.
void toplevel_close(void* data, xdg_toplevel* /*toplevel*/) { static_cast<WaylandState*>(data)->closed = true; }

// Sent only to newer versions than korvel binds.
void toplevel_bounds(void* /*data*/, xdg_toplevel* /*toplevel*/, std::int32_t /*width*/, std::int32_t /*height*/) {}
void toplevel_capabilities(void* /*data*/, xdg_toplevel* /*toplevel*/, wl_array* /*capabilities*/) {}

const xdg_toplevel_listener toplevel_listener{toplevel_configure, toplevel_close, toplevel_bounds,
                                              toplevel_capabilities};

// Where the compositor leaves the window's size to it: the largest whole
// scale of the picture that fits comfortably in the pixels of the output it
// is likely to open on (the first one told), as the X window does in the
// desktop's usable area.
void choose_first_size(WaylandState& state) {
    const auto& outputs = state.globals.outputs;
    const auto first = std::ranges::find_if(outputs, [](const WaylandOutput& output) {
        // Outputs that have not told their pixels yet still have a mode of 0 and are passed over.
        return output.output != nullptr && output.mode_width > 0 && output.mode_height > 0;
    });
    if (first == outputs.end()) {
        return;  // nothing told of the outputs: the picture's own size
    }
    const int scale = starting_scale(first->mode_width, first->mode_height, launch_options().most_scale);
    // An output 3840 pixels across and 2560 logical units wide gives 180 here, whatever whole
    // scale it tells.
    const int scale_120 = output_scale_120(first->scale, first->mode_width, first->logical_width);
    // The product is in physical pixels and the window's size in logical units: 640 pixels at 180
    // need 427 units, since 426 would cover 639. The windowed size is set too, so that a window
    // started in full screen has a size to go back to.
    state.logical_width = state.windowed_width = smallest_logical(picture_width * scale, scale_120);
    state.logical_height = state.windowed_height = smallest_logical(picture_height * scale, scale_120);
}

// The limit is told in logical units, so it depends on state.scale and has to be sent again
// whenever that changes.
void set_smallest_size(WaylandState& state) {
    const int width = smallest_logical(picture_width, state.scale);
    const int height = smallest_logical(picture_height, state.scale);
    if (state.decorated != nullptr) {
        set_decorated_smallest_size(state, width, height);
    } else {
        xdg_toplevel_set_min_size(state.toplevel, width, height);
    }
}

}  // namespace

// On failure the objects made so far stay in the state, and the caller clears them with
// destroy_toplevel.
bool make_toplevel(WaylandState& state) {
    WaylandGlobals& globals = state.globals;
    state.surface = wl_compositor_create_surface(globals.compositor);
    wl_surface_add_listener(state.surface, &surface_listener, &state);
    // Both this protocol and the viewporter are optional; their pointers stay null without them,
    // and the later code tests for that.
    if (globals.fractional_scales != nullptr) {
        state.fractional =
            wp_fractional_scale_manager_v1_get_fractional_scale(globals.fractional_scales, state.surface);
        wp_fractional_scale_v1_add_listener(state.fractional, &fractional_listener, &state);
    }
    if (globals.viewporter != nullptr) {
        state.viewport = wp_viewporter_get_viewport(globals.viewporter, state.surface);
    }
    // set_smallest_size reads this scale, so it has to be known before either kind of role is set
    // up.
    state.scale = outputs_scale(globals);
    choose_first_size(state);
    if (globals.decorations == nullptr) {
        // No decorations from the compositor: libdecor's.
        if (!make_decorated_toplevel(state)) {
            return false;
        }
        set_smallest_size(state);
        if (launch_options().full_screen) {
            set_decorated_full_screen(state, true);
        }
        return true;
    }
    state.role = xdg_wm_base_get_xdg_surface(globals.wm_base, state.surface);
    xdg_surface_add_listener(state.role, &role_listener, &state);
    state.toplevel = xdg_surface_get_toplevel(state.role);
    xdg_toplevel_add_listener(state.toplevel, &toplevel_listener, &state);
    xdg_toplevel_set_title(state.toplevel, "korvel");
    xdg_toplevel_set_app_id(state.toplevel, "korvel");  // the desktop entry's name, and its icon
    state.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(globals.decorations, state.toplevel);
    zxdg_toplevel_decoration_v1_set_mode(state.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    set_smallest_size(state);
    if (launch_options().full_screen) {
        // The null output leaves the choice of the output to the compositor.
        xdg_toplevel_set_fullscreen(state.toplevel, nullptr);
    }
    // This commit carries no buffer: it asks for the first configure, and xdg-shell allows no
    // buffer on the surface before that one is acknowledged. The title, smallest size and full
    // screen are requested ahead of it, so the compositor can heed them in its first answer.
    wl_surface_commit(state.surface);
    // One deadline covers the whole wait, however many round trips pass before the configure
    // comes.
    const std::int64_t deadline = answer_deadline();
    while (!state.configured) {
        if (!round_trip(globals, deadline)) {
            return false;
        }
    }
    return true;
}

// Objects go before what they are built on: the decoration before the toplevel, the toplevel
// before its role, the role before the surface. Another order is a protocol error. The null tests
// let this run after a make_toplevel that stopped halfway, and the pointers are cleared so that a
// second call does not destroy them again.
void destroy_toplevel(WaylandState& state) {
    if (state.frame != nullptr) {
        wl_callback_destroy(state.frame);
    }
    destroy_decorated_toplevel(state);
    if (state.decoration != nullptr) {
        zxdg_toplevel_decoration_v1_destroy(state.decoration);
    }
    if (state.toplevel != nullptr) {
        xdg_toplevel_destroy(state.toplevel);
    }
    if (state.role != nullptr) {
        xdg_surface_destroy(state.role);
    }
    if (state.viewport != nullptr) {
        wp_viewport_destroy(state.viewport);
    }
    if (state.fractional != nullptr) {
        wp_fractional_scale_v1_destroy(state.fractional);
    }
    if (state.surface != nullptr) {
        wl_surface_destroy(state.surface);
    }
    release_buffers(state);
    state.frame = nullptr;
    state.decoration = nullptr;
    state.toplevel = nullptr;
    state.role = nullptr;
    state.viewport = nullptr;
    state.fractional = nullptr;
    state.surface = nullptr;
}

// Each side is settled on its own. With 0 x 0 asked, a window leaving full screen with a windowed
// size of 960 x 600 takes 960 x 600; one that is not leaving keeps its logical size.
LogicalSize size_to_take(const WaylandState& state) {
    const bool leaving = state.full_screen && !state.asked_full_screen;
    return {state.asked_width > 0 ? state.asked_width : (leaving ? state.windowed_width : state.logical_width),
            state.asked_height > 0 ? state.asked_height : (leaving ? state.windowed_height : state.logical_height)};
}

bool apply_size_and_scale(WaylandState& state) {
    const int scale = state.preferred_scale != 0 ? state.preferred_scale : outputs_scale(state.globals);
    // size_to_take compares the old full_screen with the one asked for, so it must run before the
    // next line overwrites the old one.
    const auto [width, height] = size_to_take(state);
    state.full_screen = state.asked_full_screen;
    // A full-screen size is kept out of the windowed one, which would otherwise be lost by the
    // time the window leaves full screen.
    if (!state.full_screen) {
        state.windowed_width = width;
        state.windowed_height = height;
    }
    const SurfaceScale surface = scale_surface(width, height, scale, state.viewport != nullptr);
    // The buffer's size is compared as well: it starts at 0, so the first call goes on even when
    // the scale and logical size already agree.
    if (scale == state.scale && width == state.logical_width && height == state.logical_height &&
        surface.width == state.buffer_width && surface.height == state.buffer_height) {
        return false;
    }
    if (scale != state.scale) {
        state.scale = scale;
        set_smallest_size(state);
    }
    state.logical_width = width;
    state.logical_height = height;
    state.buffer_scale = surface.buffer_scale;
    // The buffer scale and the viewport's destination are pending until the next commit, the one
    // in which present_wayland_changes attaches a buffer of the new size.
    wl_surface_set_buffer_scale(state.surface, surface.buffer_scale);
    if (state.viewport != nullptr) {
        // Without a destination the viewport leaves the buffer's own size.
        wp_viewport_set_destination(state.viewport, surface.viewport ? width : -1, surface.viewport ? height : -1);
    }
    resize_buffers(state, surface.width, surface.height);
    state.placed = place_picture(surface.width, surface.height, launch_options().most_scale);
    // Makes the next present commit even if the picture itself has not changed, as after a resize
    // over a still picture.
    state.damage_whole = true;
    return true;
}

// This sends a request and leaves state.full_screen alone; that follows when a configure has come
// and apply_size_and_scale has taken it in.
void toggle_full_screen(WaylandState& state) {
    if (state.decorated != nullptr) {
        set_decorated_full_screen(state, !state.full_screen);
    } else if (state.full_screen) {
        xdg_toplevel_unset_fullscreen(state.toplevel);
    } else {
        xdg_toplevel_set_fullscreen(state.toplevel, nullptr);
    }
}

}  // namespace korvel::platform
