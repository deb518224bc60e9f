/*
 * Turns the program's arguments into LaunchOptions, or into a one-line message saying why they
 * can't be used. The shared option reader matches the arguments against option_table and returns
 * them as a list; parse_launch_options then converts the values and refuses combinations that
 * contradict each other. adopt_locker_window works on the result, since it needs to know whether
 * --root or --window-id was given, and so has to run after parsing. launch_options holds the one
 * instance shared across the program.
 */
#include "platform/linux/command_line.h"

#include <array>
#include <charconv>

#include "platform/options/command_options.h"

namespace korvel::platform {
namespace {

constexpr std::string_view usage_text =
    "Usage: korvel [--terminal[=sixel|kitty] | --window-keys] [--scale N] [--fullscreen]\n"
    "       korvel [--root] [--window-id ID] [--scale N]\n"
    "       korvel -h | --help | --version\n"
    "A self-running show of circle and ellipse outlines in a 640 x 480, 16-colour picture.\n"
    "\n"
    "Any key, typed into the window or into the terminal it was started from, ends the\n"
    "show while the circle bounces; a key typed earlier waits for that moment. Closing\n"
    "the window ends it at once. Alt+Enter switches full screen on and off.\n"
    "With standard input redirected, its first byte (or its end) ends the show instead.\n"
    "\n"
    "  --terminal[=sixel|kitty]\n"
    "                  show the picture in this terminal (sixel or kitty graphics,\n"
    "                  or the one named), even when a display server is named\n"
    "  --scale N       show the picture at most N times its size (1: 640 x 480)\n"
    "  --fullscreen    start full screen (Alt+Enter switches back)\n"
    "  --window-keys   take keys from the window alone and never read standard input\n"
    "                  (for launchers, which start programs with input on /dev/null)\n"
    "  --root          draw into the window a screen locker names in XSCREENSAVER_WINDOW\n"
    "                  (without it, into the screen's root window)\n"
    "  --window-id ID  draw into the X window ID (decimal or 0x hexadecimal); with\n"
    "                  --root too, this window\n"
    "                  In a given window the show reads no keys and no terminal; it\n"
    "                  ends at SIGTERM, or when the window or the display goes away.\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n";

// Passes the text through one_line because LaunchParse promises a message of a single line, while
// the text may quote whatever the user typed.
LaunchParse bad(std::string message) { return LaunchParse{LaunchOutcome::bad, options::one_line(std::move(message))}; }

using options::shown;

// The options, in the order of the usage.
enum Option : std::size_t { terminal, scale, fullscreen, window_keys, root, window_id, help, version, option_count };

// Entries must stand in the order of Option: the reader reports an option by its index here, and
// parse_launch_options casts that index back to the enum.
constexpr std::array<options::OptionSpec, option_count> option_table{{
    options::with_optional_value("--terminal"),
    options::with_value("--scale", "a whole number"),
    options::flag("--fullscreen"),
    options::flag("--window-keys"),
    // Screen lockers pass X-style single-dash options.
    options::flag("--root", "-root"),
    options::with_value("--window-id", "a window's ID", "-window-id"),
    options::flag("--help", "-h"),
    options::flag("--version"),
}};

// Accepts decimal or 0x hexadecimal from 1 to 0xFFFFFFFF, as X window IDs have 32 bits and 0 names
// no window. "0x1F" gives 31. On false, id may already hold a number, as with "12ab", which leaves
// 12.
bool parse_window_id(std::string_view text, std::uint64_t& id) {
    int base = 10;
    // from_chars takes no 0x prefix even in base 16, so it is cut off first. A bare "0x" is left
    // whole and fails in base 10, where reading stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, id, base);
    // Reading must stop exactly at the end, or trailing characters would pass unnoticed.
    return !text.empty() && error == std::errc{} && stop == end && id != 0 && id <= 0xFFFFFFFFU;
}

// The number is stored before its range is checked, so a refused "0" still leaves 0 in scale;
// callers must not use it after false.
bool parse_scale(std::string_view text, int& scale) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, scale);
    return !text.empty() && error == std::errc{} && stop == end && scale >= 1 && scale <= most_scale_option;
}

// Matches exact lower-case names and leaves protocol untouched on false.
bool parse_protocol(std::string_view text, TerminalProtocol& protocol) {
    if (text == "sixel") {
        protocol = TerminalProtocol::sixel;
        return true;
    }
    if (text == "kitty") {
        protocol = TerminalProtocol::kitty;
        return true;
    }
    return false;
}

}  // namespace

// Starts from defaults, so nothing from an earlier call survives. After a bad outcome, options may
// be partly filled.
LaunchParse parse_launch_options(const std::vector<std::string_view>& arguments, LaunchOptions& options) {
    options = LaunchOptions{};
    const options::CommandLine line = options::read_command_line(option_table, arguments, help, version);
    switch (line.outcome) {
    case options::CommandOutcome::help: return LaunchParse{LaunchOutcome::help, {}};
    case options::CommandOutcome::version: return LaunchParse{LaunchOutcome::version, {}};
    case options::CommandOutcome::bad: return LaunchParse{LaunchOutcome::bad, line.message};
    case options::CommandOutcome::run: break;
    }
    for (const options::GivenOption& given : line.given) {
        const std::string_view value = given.value;
        switch (static_cast<Option>(given.option)) {
        case terminal:
            // A bare --terminal keeps the default protocol; only a given value is parsed.
            if (given.has_value && !parse_protocol(value, options.terminal_protocol)) {
                return bad("--terminal: '" + shown(value) + "' is no graphics protocol (sixel or kitty)");
            }
            options.terminal = true;
            break;
        case scale:
            if (!parse_scale(value, options.most_scale)) {
                return bad("--scale: '" + shown(value) + "' is not a whole number from 1 to " +
                           std::to_string(most_scale_option));
            }
            break;
        case fullscreen: options.full_screen = true; break;
        case window_keys: options.window_keys = true; break;
        case root: options.root = true; break;
        case window_id:
            if (!parse_window_id(value, options.window_id)) {
                return bad("--window-id: '" + shown(value) + "' is not a window ID");
            }
            options.window_id_given = true;
            break;
        // Help and version have already returned above.
        case help:
        case version:
        case option_count: break;
        }
    }
    // Conflicts are checked once all options are read, so their order on the command line doesn't
    // matter. The first match is reported: --terminal --fullscreen --root gets this message, not
    // the next.
    if (options.terminal && (options.root || options.window_id_given)) {
        return bad("--terminal cannot draw into a given window");
    }
    if (options.full_screen && options.terminal) {
        return bad("--fullscreen is the window's: not with --terminal");
    }
    if (options.full_screen && into_given_window(options)) {
        return bad("--fullscreen: a given window keeps the size it has");
    }
    if (options.window_keys && options.terminal) {
        return bad("--window-keys takes keys from a window: not with --terminal");
    }
    if (options.window_keys && (options.root || options.window_id_given)) {
        return bad("--window-keys: a given window has no keys for the show");
    }
    return LaunchParse{LaunchOutcome::run, {}};
}

// Null and empty both count as no window named, which leaves --root meaning the root window.
bool adopt_locker_window(LaunchOptions& options, const char* locker_window, std::string& message) {
    // A window given by its ID wins: a locker's settings dialog starts a
    // mode as its command says (--root) with --window-id for its preview.
    if (!options.root || options.window_id_given || locker_window == nullptr || *locker_window == '\0') {
        return true;
    }
    // Parsed into a local so that a refused value leaves options unchanged.
    std::uint64_t id = 0;
    if (!parse_window_id(locker_window, id)) {
        message = bad("XSCREENSAVER_WINDOW: '" + shown(locker_window) + "' is not a window ID").message;
        return false;
    }
    options.window_id = id;
    options.window_id_given = true;
    return true;
}

std::string_view launch_usage() { return usage_text; }

// Created on the first call; every caller shares this instance.
LaunchOptions& launch_options() {
    static LaunchOptions options;
    return options;
}

}  // namespace korvel::platform
