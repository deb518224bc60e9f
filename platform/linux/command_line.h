// korvel's command line: how the show is to be shown, read once at start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

struct LaunchOptions {
    bool terminal = false;     // --terminal: the terminal's graphics even with a display server named
    bool window_keys = false;  // --window-keys: keys from the window alone, standard input never read
    bool root = false;         // --root: the window a screen locker names in XSCREENSAVER_WINDOW
    bool window_id_given = false;
    std::uint64_t window_id = 0;  // --window-id ID: draw into this window
};

enum class LaunchOutcome { run, help, version, bad };

struct LaunchParse {
    LaunchOutcome outcome = LaunchOutcome::run;
    std::string message;  // for bad: one line, without the program's name
};

// `arguments` are those after the program's name.
LaunchParse parse_launch_options(const std::vector<std::string_view>& arguments, LaunchOptions& options);

// With --root, the window a screen locker names (`locker_window`, the value
// of XSCREENSAVER_WINDOW, or null) becomes the window to draw in; without
// one, --root means the screen's root window. A window given by --window-id
// wins over both. False, with a one-line message, when the value is not a
// window ID (one that names no window fails only when the display is
// opened, as a --window-id does).
bool adopt_locker_window(LaunchOptions& options, const char* locker_window, std::string& message);

// Whether the picture goes into a window given to the program (by a screen
// locker or by its ID) rather than into a window of its own.
inline bool into_given_window(const LaunchOptions& options) { return options.root || options.window_id_given; }

std::string_view launch_usage();

// The options the program was started with (set once by main, read by the
// platform).
LaunchOptions& launch_options();

}  // namespace korvel::platform
