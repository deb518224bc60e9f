/*
 * Decides from plain strings alone, without calling SDL or reading the environment; a null or
 * empty setting counts as not given.
 */
#include "platform/linux/display_choice.h"

#include <string_view>

namespace korvel::platform {
namespace {

bool set(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::string sdl_drivers(const char* display, const char* chosen_driver) {
    std::string drivers;
    // SDL takes a list separated by commas.
    for (std::string_view left = set(chosen_driver) ? chosen_driver : ""; !left.empty();) {
        const std::size_t comma = left.find(',');
        const std::string_view driver = left.substr(0, comma);
        // The last name is caught by npos first: npos + 1 wraps to 0, so the same name would be
        // taken for ever. "wayland,,x11" is cut into "wayland", "" and "x11", and only "x11" is
        // kept.
        left = comma == std::string_view::npos ? "" : left.substr(comma + 1);
        if (!driver.empty() && driver != "wayland") {
            if (!drivers.empty()) {
                drivers += ',';
            }
            drivers.append(driver);
        }
    }
    if (drivers.empty() && set(display)) {
        drivers = "x11";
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
    // With a choice made, a driver of another name passes too: the two strings are not compared.
    return set(chosen_driver) || name == "x11" || name == "wayland";
}

bool wants_native_wayland(const char* wayland_display, const char* chosen_driver) {
    // The whole string is compared, so the list "wayland,x11" gives false here, while sdl_drivers
    // reduces it to "x11".
    return set(wayland_display) && (!set(chosen_driver) || std::string_view(chosen_driver) == "wayland");
}

}  // namespace korvel::platform
