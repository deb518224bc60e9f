/*
 * Turns the command line into LaunchOptions and an outcome: run, help, version or bad with a
 * message. parse_launch_options resets the options, reads the arguments from left to right and
 * checks for conflicts at the end. adopt_locker_window may then add the window a screen locker
 * named; it must run second, since it reads what parsing set and a later parse would wipe its
 * result. Error messages pass through bad(), and the values quoted in them through shown().
 */
#include "platform/linux/command_line.h"

#include <charconv>

namespace korvel::platform {
namespace {

// Written by hand beside the parser, so an option added or renamed in parse_launch_options must be
// changed here too.
constexpr std::string_view usage_text =
    "Usage: korvel [--terminal | --window-keys]\n"
    "       korvel [--root] [--window-id ID]\n"
    "       korvel -h | --help | --version\n"
    "A self-running show of circle and ellipse outlines in a 640 x 480, 16-colour picture.\n"
    "\n"
    "Any key, typed into the window or into the terminal it was started from, ends the\n"
    "show while the circle bounces; a key typed earlier waits for that moment. Closing\n"
    "the window ends it at once. Alt+Enter switches full screen on and off.\n"
    "With standard input redirected, its first byte (or its end) ends the show instead.\n"
    "\n"
    "  --terminal      show the picture in this terminal (sixel or kitty graphics),\n"
    "                  even when a display server is named\n"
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

// Control characters from the command line are shown as '?', so that the
// message stays one line and does nothing to the terminal.
LaunchParse bad(std::string message) {
    for (char& c : message) {
        // Without the cast, a signed char would make bytes from 0x80 up negative, hence below
        // 0x20, and UTF-8 text would turn into question marks.
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F) {
            c = '?';
        }
    }
    return LaunchParse{LaunchOutcome::bad, std::move(message)};
}

// A value from the command line or the environment as a message shows it:
// cut after a few dozen bytes (at a character's start), so that however
// long it is the message stays a line.
std::string shown(std::string_view value) {
    constexpr std::size_t most_shown = 40;
    if (value.size() <= most_shown) {
        return std::string(value);
    }
    std::size_t cut = most_shown;
    // Steps back while the first byte left out is a UTF-8 continuation byte. For a two-byte
    // character at 39 and 40 the cut moves from 40 to 39, dropping it whole. Reading value[cut] is
    // in range because the value is longer than 40 bytes.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0U) == 0x80U) {
        --cut;
    }
    return std::string(value.substr(0, cut)) + "...";
}

// Accepts 1 to 0xFFFFFFFF, the range of X's 32-bit IDs without its null ID. On false, id may
// already hold a number: "12ab" stores 12 before failing.
bool parse_window_id(std::string_view text, std::uint64_t& id) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // std::from_chars doesn't skip a 0x prefix even in base 16. A bare "0x" is too short to
        // get here and fails as decimal, stopping at the x.
        text.remove_prefix(2);
        base = 16;
    }
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, id, base);
    // The comparison with end refuses trailing characters; signs and leading spaces already fail
    // in from_chars for an unsigned type.
    return !text.empty() && error == std::errc{} && stop == end && id != 0 && id <= 0xFFFFFFFFU;
}

}  // namespace

LaunchParse parse_launch_options(const std::vector<std::string_view>& arguments, LaunchOptions& options) {
    options = LaunchOptions{};
    bool options_ended = false;  // after "--", which ends the options
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument == "--" && !options_ended) {
            options_ended = true;
            continue;
        }
        // Screen lockers pass X-style single-dash options (-root, -window-id).
        const bool x_style = argument == "-root" || argument == "-window-id";
        // No positional arguments exist, so whatever follows "--" is an error, a second "--"
        // included.
        if (options_ended) {
            return bad("unexpected argument '" + shown(argument) + "' (see --help)");
        }
        // Brings the accepted spellings down to a bare name, so "-root" and "--root" share the
        // code below. Messages quote arguments[i] to show what was typed.
        if (x_style) {
            argument.remove_prefix(1);
        } else if (argument.starts_with("--")) {
            argument.remove_prefix(2);
        } else if (argument == "-h") {
            argument = "help";
        } else {
            return bad(argument.starts_with("-") ? "unknown option '" + shown(arguments[i]) + "' (see --help)"
                                                 : "unexpected argument '" + shown(arguments[i]) + "' (see --help)");
        }
        std::string_view value;
        bool has_value = false;
        // "--window-id=0x1A" splits into the name window-id and the value 0x1A, which is 26.
        // has_value is kept apart from the text so that "--window-id=" is refused as an empty ID
        // instead of taking the next argument, and "--root=1" falls through to the unknown
        // options.
        if (const auto equals = argument.find('='); equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
            has_value = true;
        }
        // Help and version return at once: later arguments go unread and the conflict checks are
        // skipped, but an error further left is reported first.
        if (argument == "help" && !has_value) {
            return LaunchParse{LaunchOutcome::help, {}};
        }
        if (argument == "version" && !has_value) {
            return LaunchParse{LaunchOutcome::version, {}};
        }
        if (argument == "terminal" && !has_value) {
            options.terminal = true;
        } else if (argument == "window-keys" && !has_value) {
            options.window_keys = true;
        } else if (argument == "root" && !has_value) {
            options.root = true;
        } else if (argument == "window-id") {
            if (!has_value) {
                if (i + 1 == arguments.size()) {
                    return bad("--window-id needs a window's ID");
                }
                // Takes the next argument whatever it looks like and moves the loop past it, so
                // "--window-id --root" complains that '--root' is not a window ID.
                value = arguments[++i];
            }
            if (!parse_window_id(value, options.window_id)) {
                return bad("--window-id: '" + shown(value) + "' is not a window ID");
            }
            options.window_id_given = true;
        } else {
            return bad("unknown option '" + shown(arguments[i]) + "' (see --help)");
        }
    }
    // Conflicts are checked after the loop so that the order of the options makes no difference.
    if (options.terminal && (options.root || options.window_id_given)) {
        return bad("--terminal cannot draw into a given window");
    }
    if (options.window_keys && options.terminal) {
        return bad("--window-keys takes keys from a window: not with --terminal");
    }
    if (options.window_keys && (options.root || options.window_id_given)) {
        return bad("--window-keys: a given window has no keys for the show");
    }
    return LaunchParse{LaunchOutcome::run, {}};
}

// True also when there is nothing to adopt; false only for a value that isn't a window ID, with
// the message set.
bool adopt_locker_window(LaunchOptions& options, const char* locker_window, std::string& message) {
    // A window given by its ID wins: a locker's settings dialog starts a
    // mode as its command says (--root) with --window-id for its preview.
    if (!options.root || options.window_id_given || locker_window == nullptr || *locker_window == '\0') {
        return true;
    }
    // Parsed into a local so that a bad value leaves the options as they were.
    std::uint64_t id = 0;
    if (!parse_window_id(locker_window, id)) {
        // Only the message of bad() is used, for its replacement of control characters.
        message = bad("XSCREENSAVER_WINDOW: '" + shown(locker_window) + "' is not a window ID").message;
        return false;
    }
    options.window_id = id;
    // From here on the window counts as if given with --window-id; root stays set as well.
    options.window_id_given = true;
    return true;
}

std::string_view launch_usage() { return usage_text; }

// One object for the whole program, created with default values on the first call. Callers get a
// reference, so a change made through it is seen by later callers.
LaunchOptions& launch_options() {
    static LaunchOptions options;
    return options;
}

}  // namespace korvel::platform
