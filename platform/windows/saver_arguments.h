// A screensaver's command line, as Windows starts one: /s to run full
// screen, /p HWND (or /p:HWND) to draw into a preview window, /c (or
// /c:HWND) or nothing at all for its settings. Pure, testable anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

enum class SaverAction : std::uint8_t { run, preview, settings, bad };

struct SaverRequest {
    SaverAction action = SaverAction::settings;
    std::uint64_t window = 0;  // the preview's window, or the settings' owner (0: none)
    std::string message;       // for bad: one line, without the program's name
};

// `arguments` are those after the program's name.
SaverRequest parse_saver_arguments(const std::vector<std::string_view>& arguments);

}  // namespace korvel::platform
