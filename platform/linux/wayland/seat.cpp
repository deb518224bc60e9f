/*
 * Turns the seat's keyboard events into keys in the window's queue and hides the pointer.
 * watch_seat binds the seat, whose capabilities event makes the keyboard and pointer as they come
 * and go. The keymap event builds the xkbcommon state, modifier events keep it current, and each
 * key event is turned into a scancode and run through the window's key rules with the modifiers of
 * that moment. All the listeners share one WaylandState, which must stay in place until the
 * proxies are destroyed.
 */
#include "platform/linux/wayland/seat.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>

#include "platform/keys/key_queue.h"
#include "platform/keys/window_keys.h"
#include "platform/linux/wayland/toplevel.h"
#include "platform/linux/wayland/wayland_keys.h"

namespace korvel::platform {
namespace {

// xkbcommon's key codes are the kernel's plus 8, as X's are.
constexpr std::uint32_t evdev_offset = 8;

void queue_key(WaylandState& state, Key key) { add_key(state.keys, key, window_key_capacity); }

// Before a keymap has come there is no state to ask, and no modifiers are reported.
std::uint16_t modifiers_now(const WaylandKeyboard& keys) {
    if (keys.state == nullptr) {
        return 0;
    }
    const auto active = [&keys](const char* name) {
        // Effective covers held, latched and locked modifiers, so Caps Lock and Num Lock count
        // while they are on. A name the keymap does not know gives a negative result, which counts
        // as inactive.
        return xkb_state_mod_name_is_active(keys.state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    return sdl_modifiers(ActiveModifiers{active(XKB_MOD_NAME_SHIFT), active(XKB_MOD_NAME_CTRL),
                                         active(XKB_MOD_NAME_ALT), active(XKB_MOD_NAME_CAPS),
                                         active(XKB_MOD_NAME_NUM)});
}

// The symbol the key gives in the keymap's first layout, unshifted.
xkb_keysym_t unshifted_symbol(const WaylandKeyboard& keys, std::uint32_t evdev_code) {
    const xkb_keysym_t* symbols = nullptr;
    // Layout 0 and level 0 are asked for whatever layout or modifiers are active. Evdev code 30,
    // for instance, is looked up as 38.
    const int count = xkb_keymap_key_get_syms_by_level(keys.keymap, evdev_code + evdev_offset, 0, 0, &symbols);
    // A key with no symbol or with several gives none.
    return count == 1 ? symbols[0] : XKB_KEY_NoSymbol;
}

// A keyboard's key by its place; a virtual keyboard's by its symbol.
SDL_Scancode scancode_of(const WaylandKeyboard& keys, std::uint32_t evdev_code) {
    // Without a keymap there are no symbols to go by, so the place decides then too.
    if (keys.at_places || keys.keymap == nullptr) {
        return scancode_of_evdev(evdev_code);
    }
    return scancode_of_keysym(unshifted_symbol(keys, evdev_code));
}

// The window's key rules decide what a press comes to; key is filled for the one case that queues
// it. The compose state carries digits typed so far from one event to the next.
void key_pressed(WaylandState& state, SDL_Scancode scancode) {
    Key key{};
    switch (window_key_pressed(state.compose, scancode, modifiers_now(state.keys_in), key)) {
    case WindowPress::full_screen: toggle_full_screen(state); break;
    case WindowPress::key: queue_key(state, key); break;
    case WindowPress::nothing: break;
    }
}

// Releases matter because one can complete a composed character, which is then queued like a
// pressed key.
void key_released(WaylandState& state, SDL_Scancode scancode) {
    Key key{};
    if (window_key_released(state.compose, scancode, key)) {
        queue_key(state, key);
    }
}

// --- wl_keyboard ------------------------------------------------------------------

void keyboard_keymap(void* data, wl_keyboard* /*keyboard*/, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    WaylandKeyboard& keys = static_cast<WaylandState*>(data)->keys_in;
    // The descriptor is ours whatever the format, so every path closes it.
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid without the descriptor.
    close(fd);
    if (mapped == MAP_FAILED) {
        return;
    }
    xkb_keymap* keymap = xkb_keymap_new_from_string(keys.context, static_cast<const char*>(mapped),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // The compiled keymap keeps nothing of the text, so the mapping can go whether or not
    // compiling succeeded.
    munmap(mapped, size);
    // A keymap that does not compile leaves the earlier one in use.
    if (keymap == nullptr) {
        return;
    }
    // Both are null at the first keymap, which the unref functions accept. The compositor may send
    // a new keymap at any time, and it replaces the old one here.
    xkb_state_unref(keys.state);
    xkb_keymap_unref(keys.keymap);
    keys.keymap = keymap;
    // The new state starts with no modifiers active; the next modifiers event sets them.
    keys.state = xkb_state_new(keymap);
    // A keyboard counts as a real one, read by place, if each of the fixed keys gives its expected
    // symbol; one mismatch switches to symbols. This has to follow the assignment of keys.keymap,
    // which unshifted_symbol reads.
    keys.at_places = std::ranges::all_of(
        fixed_keys, [&keys](const FixedKey& key) { return unshifted_symbol(keys, key.evdev) == key.keysym; });
}

// Keys already held when the focus arrives are not taken as presses.
void keyboard_enter(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/, wl_surface* /*surface*/,
                    wl_array* /*keys*/) {}

void keyboard_leave(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/, wl_surface* /*surface*/) {
    // Releases made after the focus has gone do not come here, so a half-composed character is
    // dropped rather than finished by a later, unrelated key.
    static_cast<WaylandState*>(data)->compose = KeyCompose{};
}

void keyboard_key(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/, std::uint32_t /*time*/,
                  std::uint32_t key, std::uint32_t pressed) {
    auto& state = *static_cast<WaylandState*>(data);
    // The protocol sends the kernel's own code, without xkbcommon's offset.
    const SDL_Scancode scancode = scancode_of(state.keys_in, key);
    if (pressed == WL_KEYBOARD_KEY_STATE_PRESSED) {
        key_pressed(state, scancode);
    } else {
        key_released(state, scancode);
    }
}

void keyboard_modifiers(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    WaylandKeyboard& keys = static_cast<WaylandState*>(data)->keys_in;
    // With no keymap yet there is nothing to update, and the event is dropped.
    if (keys.state != nullptr) {
        // The compositor has already worked out the masks, so they are set as they are. Its group
        // is the active layout and goes in as the locked one, with the other two layout parts at
        // 0.
        xkb_state_update_mask(keys.state, depressed, latched, locked, 0, 0, group);
    }
}

void keyboard_repeat(void* /*data*/, wl_keyboard* /*keyboard*/, std::int32_t /*rate*/, std::int32_t /*delay*/) {}

const wl_keyboard_listener keyboard_listener{keyboard_keymap, keyboard_enter,     keyboard_leave,
                                             keyboard_key,    keyboard_modifiers, keyboard_repeat};

// --- wl_pointer: no pointer over the picture ---------------------------------------

void pointer_enter(void* /*data*/, wl_pointer* pointer, std::uint32_t serial, wl_surface* /*surface*/, wl_fixed_t /*x*/,
                   wl_fixed_t /*y*/) {
    // A null surface hides the cursor. The compositor wants the serial of this enter, and the
    // cursor is undefined at each new one, so it is set every time.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}

void pointer_leave(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*serial*/, wl_surface* /*surface*/) {}
void pointer_motion(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*time*/, wl_fixed_t /*x*/,
                    wl_fixed_t /*y*/) {}
void pointer_button(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*serial*/, std::uint32_t /*time*/,
                    std::uint32_t /*button*/, std::uint32_t /*pressed*/) {}
void pointer_axis(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*time*/, std::uint32_t /*axis*/,
                  wl_fixed_t /*value*/) {}
void pointer_frame(void* /*data*/, wl_pointer* /*pointer*/) {}
void pointer_axis_source(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*source*/) {}
void pointer_axis_stop(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*time*/, std::uint32_t /*axis*/) {}
void pointer_axis_discrete(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*axis*/, std::int32_t /*discrete*/) {
}

// This event begins with version 8 of wl_seat, above the 5 the seat is bound at.
void pointer_axis_value120(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*axis*/, std::int32_t /*value120*/) {
}

// libwayland aborts on an event whose slot is null, so the events of no interest here still need
// their empty functions.
const wl_pointer_listener pointer_listener{
    pointer_enter, pointer_leave,       pointer_motion,    pointer_button,        pointer_axis,
    pointer_frame, pointer_axis_source, pointer_axis_stop, pointer_axis_discrete, pointer_axis_value120};

// --- wl_seat ------------------------------------------------------------------------

void seat_capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    // The event gives the full set each time, so it is compared with what exists: a device is made
    // when it is newly there and destroyed when it is gone.
    auto& state = *static_cast<WaylandState*>(data);
    WaylandKeyboard& keys = state.keys_in;
    const bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool has_pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (has_keyboard && keys.keyboard == nullptr) {
        keys.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keys.keyboard, &keyboard_listener, &state);
    } else if (!has_keyboard && keys.keyboard != nullptr) {
        wl_keyboard_destroy(keys.keyboard);
        // Null again, so that a keyboard plugged in later is made anew. The keymap and state stay
        // until the new keyboard sends its own.
        keys.keyboard = nullptr;
    }
    if (has_pointer && keys.pointer == nullptr) {
        keys.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(keys.pointer, &pointer_listener, &state);
    } else if (!has_pointer && keys.pointer != nullptr) {
        wl_pointer_destroy(keys.pointer);
        keys.pointer = nullptr;
    }
}

void seat_name(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}

const wl_seat_listener seat_listener{seat_capabilities, seat_name};

}  // namespace

// Needs bind_globals to have run, since the seat's name and version come from the registry.
void watch_seat(WaylandState& state) {
    WaylandGlobals& globals = state.globals;
    // Made before the seat is bound, as the first keymap event needs it.
    state.keys_in.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Without a seat the window simply gets no keys.
    if (globals.seat_name != 0) {
        globals.seat = static_cast<wl_seat*>(
            wl_registry_bind(globals.registry, globals.seat_name, &wl_seat_interface, globals.seat_version));
        wl_seat_add_listener(globals.seat, &seat_listener, &state);
    }
}

// Must run before the connection is closed, because destroying a proxy needs its display. The
// seat's own proxy is left to the disconnect.
void release_seat(WaylandState& state) {
    WaylandKeyboard& keys = state.keys_in;
    if (keys.keyboard != nullptr) {
        wl_keyboard_destroy(keys.keyboard);
    }
    if (keys.pointer != nullptr) {
        wl_pointer_destroy(keys.pointer);
    }
    // What was never made is null here, and unref ignores null.
    xkb_state_unref(keys.state);
    xkb_keymap_unref(keys.keymap);
    xkb_context_unref(keys.context);
    keys = WaylandKeyboard{};
}

}  // namespace korvel::platform
