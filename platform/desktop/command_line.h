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

std::string_view launch_usage();

// The options the program was started with (set once by main, read by the
// platform).
LaunchOptions& launch_options();

}  // namespace korvel::platform
