/*
 * Turns the words after the program's name into one SaverRequest, without calling Windows. The
 * first argument is split into a switch letter and an optional part attached by a colon, and the
 * letter then decides what else may follow. A refusal is an ordinary return value too, with the
 * action bad and a message, so the caller has one result to switch on.
 */
#include "platform/windows/saver_arguments.h"

#include <charconv>

namespace korvel::platform {
namespace {

SaverRequest bad(std::string message) { return SaverRequest{SaverAction::bad, 0, std::move(message)}; }

// A window handle as Windows passes it: a decimal number, never 0.
bool parse_handle(std::string_view text, std::uint64_t& handle) {
    if (text.empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), handle);
    // from_chars stops at the first character that is not a digit, so the end check refuses "12x";
    // a number too large for 64 bits comes back as an error.
    return error == std::errc{} && end == text.data() + text.size() && handle != 0;
}

char lower(char letter) { return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter; }

}  // namespace

SaverRequest parse_saver_arguments(const std::vector<std::string_view>& arguments) {
    if (arguments.empty()) {
        return SaverRequest{};
    }
    const std::string_view first = arguments[0];
    if (first.size() < 2 || (first[0] != '/' && first[0] != '-')) {
        return bad("unknown argument '" + std::string(first) + "' (use /s, /p HWND or /c)");
    }
    const char letter = lower(first[1]);
    std::string_view attached = first.substr(2);
    if (!attached.empty() && attached[0] != ':') {
        return bad("unknown argument '" + std::string(first) + "' (use /s, /p HWND or /c)");
    }
    const bool has_attached = !attached.empty();
    // "/p:123" leaves "123" here. "/s:" leaves nothing but still counts as attached, so it is
    // refused like any other extra.
    attached = has_attached ? attached.substr(1) : attached;
    std::uint64_t window = 0;
    switch (letter) {
    case 's':
        if (has_attached || arguments.size() > 1) {
            return bad("/s takes nothing more");
        }
        return SaverRequest{SaverAction::run, 0, {}};
    case 'p': {
        const std::string_view handle = has_attached ? attached : arguments.size() > 1 ? arguments[1] : "";
        // "/p 123" uses two arguments and "/p:123" one; more than that is refused. A lone "/p"
        // yields an empty handle, which parse_handle() turns down.
        const std::size_t taken = has_attached ? 1 : 2;
        if (!parse_handle(handle, window) || arguments.size() > taken) {
            return bad("/p needs the preview's window handle, a number");
        }
        return SaverRequest{SaverAction::preview, window, {}};
    }
    case 'c':
        if ((has_attached && !parse_handle(attached, window)) || arguments.size() > 1) {
            return bad("/c takes at most the owner's window handle, as /c:HWND");
        }
        return SaverRequest{SaverAction::settings, window, {}};
    default: return bad("unknown argument '" + std::string(first) + "' (use /s, /p HWND or /c)");
    }
}

}  // namespace korvel::platform
