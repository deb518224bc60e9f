/*
 * Connects to the Wayland compositor, collects the globals it announces into a WaylandGlobals, and
 * moves messages over the connection in steps that notice a break, a deadline or a termination
 * signal. bind_globals installs the registry listener and runs round trips; each pumps the
 * connection, and the events dispatched there call global_added and the output listeners. Those
 * fill the output slots that outputs_scale reads later. The listeners hold plain pointers to the
 * WaylandGlobals and its slots, so neither may move while connected. After a failure,
 * connection_trouble must run before release_globals, which wipes the state it reads.
 */
#include "platform/linux/wayland/globals.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "fractional-scale-v1.h"
#include "platform/frames/monotonic_clock.h"
#include "platform/linux/output_writes.h"
#include "platform/linux/signals.h"
#include "platform/linux/wayland/surface_scale.h"
#include "viewporter.h"
#include "xdg-decoration-unstable-v1.h"
#include "xdg-output-unstable-v1.h"
#include "xdg-shell.h"

namespace korvel::platform {
namespace {

template <typename Proxy>
Proxy* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t offered,
            std::uint32_t wanted) {
    // Binding above the offered version is a protocol error, and a version above the wanted one
    // could bring events the listeners have no handler for. With 4 wanted, an offer of 6 binds 4
    // and an offer of 3 binds 3.
    return static_cast<Proxy*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

// --- outputs ------------------------------------------------------------------

void output_geometry(void* /*data*/, wl_output* /*output*/, std::int32_t /*x*/, std::int32_t /*y*/,
                     std::int32_t /*physical_width*/, std::int32_t /*physical_height*/, std::int32_t /*subpixel*/,
                     const char* /*make*/, const char* /*model*/, std::int32_t /*transform*/) {}

void output_mode(void* data, wl_output* /*output*/, std::uint32_t flags, std::int32_t width, std::int32_t height,
                 std::int32_t /*refresh*/) {
    // An output may list several modes; only the current one gives the pixels now shown.
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        auto* output = static_cast<WaylandOutput*>(data);
        output->mode_width = width;
        output->mode_height = height;
    }
}

// Each value is stored as it arrives instead of being gathered until done, so nothing is left to
// do here.
void output_done(void* /*data*/, wl_output* /*output*/) {}

void output_scale(void* data, wl_output* /*output*/, std::int32_t factor) {
    // A factor of zero or less is raised to 1, so the stored scale stays positive.
    static_cast<WaylandOutput*>(data)->scale = std::max(1, factor);
}

void output_name(void* /*data*/, wl_output* /*output*/, const char* /*name*/) {}
void output_description(void* /*data*/, wl_output* /*output*/, const char* /*description*/) {}

// Outputs are bound at version 2 at most, while name and description events came with version 4;
// their handlers only fill the table.
const wl_output_listener output_listener{output_geometry, output_mode, output_done,
                                         output_scale,    output_name, output_description};

void described_position(void* /*data*/, zxdg_output_v1* /*described*/, std::int32_t /*x*/, std::int32_t /*y*/) {}

void described_size(void* data, zxdg_output_v1* /*described*/, std::int32_t width, std::int32_t height) {
    auto* output = static_cast<WaylandOutput*>(data);
    output->logical_width = width;
    output->logical_height = height;
}

void described_done(void* /*data*/, zxdg_output_v1* /*described*/) {}
void described_name(void* /*data*/, zxdg_output_v1* /*described*/, const char* /*name*/) {}
void described_description(void* /*data*/, zxdg_output_v1* /*described*/, const char* /*description*/) {}

const zxdg_output_v1_listener described_listener{described_position, described_size, described_done, described_name,
                                                 described_description};

void describe(WaylandGlobals& globals, WaylandOutput& output) {
    // The manager and the outputs may be announced in either order, so this is called from both
    // branches of global_added. The two checks make the first call that has a manager do the work,
    // once per output.
    if (globals.output_descriptions != nullptr && output.described == nullptr) {
        output.described = zxdg_output_manager_v1_get_xdg_output(globals.output_descriptions, output.output);
        zxdg_output_v1_add_listener(output.described, &described_listener, &output);
    }
}

// --- the registry ---------------------------------------------------------------

void ping(void* /*data*/, xdg_wm_base* wm_base, std::uint32_t serial) { xdg_wm_base_pong(wm_base, serial); }

// A pong leaves only when the ping is dispatched and the queue flushed, so the connection has to
// be pumped regularly or the compositor may take the window for hung.
const xdg_wm_base_listener wm_base_listener{ping};

void global_added(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto& globals = *static_cast<WaylandGlobals*>(data);
    const auto is = [interface](const wl_interface& known) { return std::strcmp(interface, known.name) == 0; };
    if (is(wl_compositor_interface)) {
        globals.compositor = bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
    } else if (is(wl_shm_interface)) {
        globals.shm = bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (is(xdg_wm_base_interface)) {
        globals.wm_base = bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(globals.wm_base, &wm_base_listener, nullptr);
    } else if (is(wl_seat_interface) && globals.seat_name == 0) {
        // Bound with its listener by the seat's watch: its first event
        // would otherwise come to nobody.
        globals.seat_name = name;
        // Only the first seat is noted: a nonzero seat_name makes later seats match no branch. The
        // version is capped here because the binding happens elsewhere.
        globals.seat_version = std::min(version, 5U);
    } else if (is(wp_viewporter_interface)) {
        globals.viewporter = bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
    } else if (is(wp_fractional_scale_manager_v1_interface)) {
        globals.fractional_scales =
            bind<wp_fractional_scale_manager_v1>(registry, name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (is(zxdg_decoration_manager_v1_interface)) {
        globals.decorations =
            bind<zxdg_decoration_manager_v1>(registry, name, zxdg_decoration_manager_v1_interface, version, 1);
    } else if (is(zxdg_output_manager_v1_interface)) {
        globals.output_descriptions =
            bind<zxdg_output_manager_v1>(registry, name, zxdg_output_manager_v1_interface, version, 2);
        // Outputs announced before this manager could not be described then, so they catch up now.
        for (WaylandOutput& output : globals.outputs) {
            describe(globals, output);
        }
    } else if (is(wl_output_interface)) {
        // The listeners below keep this slot's address, so the container must not relocate its
        // elements as it grows.
        WaylandOutput& output = globals.outputs.emplace_back();
        output.name = name;
        output.output = bind<wl_output>(registry, name, wl_output_interface, version, 2);
        wl_output_add_listener(output.output, &output_listener, &output);
        describe(globals, output);
    }
}

// Only outputs are followed when they go; the removal of another global matches no slot and
// changes nothing. The proxies are destroyed before the slot is reset, since the reset drops the
// pointers to them.
void global_removed(void* data, wl_registry* /*registry*/, std::uint32_t name) {
    auto& globals = *static_cast<WaylandGlobals*>(data);
    for (WaylandOutput& output : globals.outputs) {
        if (output.name == name && output.output != nullptr) {
            if (output.described != nullptr) {
                zxdg_output_v1_destroy(output.described);
            }
            wl_output_destroy(output.output);
            output = WaylandOutput{};  // its slot stays, empty: listeners point into the others
        }
    }
}

const wl_registry_listener registry_listener{global_added, global_removed};

// libwayland's own lines on a broken connection would land on the
// terminal the show runs in; the report says what it means.
void quiet_log(const char* /*format*/, va_list /*arguments*/) {}

void sync_done(void* data, wl_callback* callback, std::uint32_t /*serial*/) {
    *static_cast<bool*>(data) = true;
    // A sync callback fires once, so its proxy has no further use after this event.
    wl_callback_destroy(callback);
}

const wl_callback_listener sync_listener{sync_done};

}  // namespace

bool pump_connection(wl_display* display) {
    if (wl_display_get_error(display) != 0) {
        return false;
    }
    // prepare_read refuses while events are still queued, so they are dispatched until it
    // succeeds. From then on each path must either read or cancel.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    // A compositor that has closed its end may have said why first: what is
    // read tells (libwayland notes no error for a flush that met the end).
    if (wl_display_flush(display) < 0 && errno != EAGAIN && errno != EPIPE) {
        // The prepared read has to be withdrawn before leaving, or other readers of this display
        // would wait for it. EAGAIN does not come here: the socket is merely full, and the rest
        // stays queued for a later flush.
        wl_display_cancel_read(display);
        return false;
    }
    pollfd watched{wl_display_get_fd(display), POLLIN, 0};
    // The zero timeout only asks whether something is there. A hang-up also counts as ready, so
    // the read then finds the broken connection.
    if (::poll(&watched, 1, 0) > 0) {
        if (wl_display_read_events(display) < 0) {
            return false;
        }
    } else {
        wl_display_cancel_read(display);
    }
    // Dispatches what was just read. The error is asked for again because a handler or an error
    // event may have set it during the dispatch.
    return wl_display_dispatch_pending(display) >= 0 && wl_display_get_error(display) == 0;
}

std::int64_t answer_deadline() { return monotonic_ms() + answer_limit_ms; }

bool round_trip(WaylandGlobals& globals, std::int64_t deadline_ms) {
    wl_display* display = globals.display;
    bool done = false;
    // The compositor handles requests in order, so once this sync is answered, the events caused
    // by earlier requests have been dispatched too.
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &sync_listener, &done);
    // A compositor that stops answering must not keep a termination signal
    // waiting (libwayland's own round trip polls on through EINTR), nor the
    // run for good.
    while (!done) {
        if (!pump_connection(display) || termination_signal() != 0) {
            return false;
        }
        const std::int64_t left = deadline_ms - monotonic_ms();
        // An answer that came with the last pump counts even if the deadline has just passed.
        if (!done && left <= 0) {
            globals.late = true;
            return false;
        }
        if (!done) {
            // The time left is above zero here, which matters because a negative timeout would
            // make poll wait without limit. Its result is not needed: the next pump finds out what
            // happened.
            pollfd watched{wl_display_get_fd(display), POLLIN, 0};
            ::poll(&watched, 1, static_cast<int>(left));
        }
    }
    return true;
}

bool bind_globals(WaylandGlobals& globals) {
    wl_log_set_handler_client(quiet_log);
    globals.display = wl_display_connect(nullptr);
    if (globals.display == nullptr) {
        return false;
    }
    globals.registry = wl_display_get_registry(globals.display);
    wl_registry_add_listener(globals.registry, &registry_listener, &globals);
    // The globals, then what the outputs tell of themselves.
    const std::int64_t deadline = answer_deadline();
    // The first trip brings the announcements, whose handlers send the binds; the second brings
    // the first events of the bound objects. Both share one deadline: if the first takes 1500 of
    // the 2000 ms, the second has 500 left.
    return round_trip(globals, deadline) && round_trip(globals, deadline) && globals.compositor != nullptr &&
           globals.shm != nullptr && globals.wm_base != nullptr;
}

std::string connection_trouble(const WaylandGlobals& globals) {
    if (globals.display == nullptr) {
        return "";  // nothing there to answer, as when none is named
    }
    const int error = wl_display_get_error(globals.display);
    const wl_interface* refused_by = nullptr;
    std::uint32_t object = 0;
    const std::uint32_t code = wl_display_get_protocol_error(globals.display, &refused_by, &object);
    // Asked before the plain error code, because a protocol error names the interface that
    // objected, as in "refused the window (xdg_wm_base error 4)".
    if (refused_by != nullptr) {
        return "refused the window (" + std::string(refused_by->name) + " error " + std::to_string(code) + ")";
    }
    switch (error) {
    case 0: break;
    case EPIPE:
    case ECONNRESET: return "closed the connection";
    case ENOTCONN:
    case ETIMEDOUT:
    case EIO:
    case ENOBUFS:
    case ENOMEM: return "broke the connection (" + std::string(std::strerror(error)) + ")";
    // What libwayland could not read leaves whatever error came before.
    default: return "sent what is not the Wayland protocol";
    }
    // Comes before the search for missing globals: after a timeout a global may be null only
    // because its announcement had not arrived.
    if (globals.late) {
        return "did not answer within " + std::to_string(answer_limit_ms / 1000) + " s";
    }
    const auto lacks = [](const void* global, const wl_interface& interface) {
        return global == nullptr ? "offers no " + std::string(interface.name) : std::string();
    };
    // The first one missing, in this order, is the one reported; an empty string means the global
    // was bound.
    for (const std::string& missing :
         {lacks(globals.compositor, wl_compositor_interface), lacks(globals.shm, wl_shm_interface),
          lacks(globals.wm_base, xdg_wm_base_interface)}) {
        if (!missing.empty()) {
            return missing;
        }
    }
    return "gave no window";
}

void release_globals(WaylandGlobals& globals) {
    if (globals.display != nullptr) {
        wl_display_disconnect(globals.display);  // the compositor forgets all of ours with it
    }
    // The proxies belonged to the display just freed, so no pointer to them may be kept.
    globals = WaylandGlobals{};
}

int outputs_scale(const WaylandGlobals& globals) {
    // Until the surface has entered an output, all present outputs count; afterwards only the
    // entered ones do.
    const bool on_any =
        std::ranges::any_of(globals.outputs, [](const WaylandOutput& output) { return output.entered; });
    int scale = 0;
    for (const WaylandOutput& output : globals.outputs) {
        // Slots emptied by global_removed have no output and are passed over.
        if (output.output == nullptr || (on_any && !output.entered)) {
            continue;
        }
        // The largest scale wins: a window across outputs of 120 and 180 gets 180.
        scale = std::max(scale, output_scale_120(output.scale, output.mode_width, output.logical_width));
    }
    // Zero means that no output was counted, so the whole scale stands in.
    return scale == 0 ? whole_scale_120 : scale;
}

}  // namespace korvel::platform
