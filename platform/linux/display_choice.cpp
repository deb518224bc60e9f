/*
 * Judges displays from environment strings and a driver's name alone, keeping no state between
 * calls; an empty variable counts as unset throughout.
 */
#include "platform/linux/display_choice.h"

#include <string_view>

namespace korvel::platform {
namespace {

bool set(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

bool display_named(const char* display, const char* wayland_display, const char* chosen_driver) {
    return set(display) || set(wayland_display) || set(chosen_driver);
}

std::string drivers_for(const char* display, const char* wayland_display) {
    std::string drivers = set(display) ? "x11" : "";
    if (set(wayland_display)) {
        // With both servers named the list is "x11,wayland", X first; with neither it stays empty.
        drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    return drivers;
}

bool driver_shows_picture(const char* driver, const char* chosen_driver) {
    if (driver == nullptr) {
        return false;
    }
    const std::string_view name(driver);
    // SDL's drivers that draw into memory nobody sees, whoever chose them.
    if (name == "offscreen" || name == "dummy" || name == "evdev") {
        return false;
    }
    // The choice is not compared with the name: any non-empty one lets a driver such as "kmsdrm"
    // pass.
    return set(chosen_driver) || name == "x11" || name == "wayland";
}

bool wants_native_wayland(const char* wayland_display, const char* chosen_driver) {
    // The choice is compared whole, so a list such as "wayland,x11" gives false.
    return set(wayland_display) && (!set(chosen_driver) || std::string_view(chosen_driver) == "wayland");
}

}  // namespace korvel::platform
