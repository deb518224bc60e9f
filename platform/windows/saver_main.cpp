// korvel.scr: the show as a Windows screensaver.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options/command_options.h"
#include "platform/windows/console_output.h"
#include "platform/windows/saver_arguments.h"
#include "platform/windows/windows_launch.h"
#include "services/run.h"
#include "show/show.h"

namespace {

constexpr const char* settings_text = "korvel " KORVEL_VERSION
                                      "\n"
                                      "A self-running show of circle and ellipse outlines.\n"
                                      "MIT licence.\n"
                                      "\n"
                                      "This screensaver has nothing to set.";

// The settings: a small dialog, closed by Return or its button.
int show_settings(HWND owner) {
    // The handle comes from the command line and may be 0 or name a window already gone; the box
    // then opens without an owner.
    MessageBoxA(IsWindow(owner) != 0 ? owner : nullptr, settings_text, "korvel",
                MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    return 0;
}

}  // namespace

// Settles the command line first: a bad one and the settings end here, with 2 and 0. For the other
// two the role goes into windows_launch() before start_up() and run_show(), so that it is in place
// for whatever they call.
int main(int argc, char** argv) {
    using namespace korvel::platform;
    attach_console();
    const std::vector<std::string_view> arguments = korvel::options::arguments_after_name(argc, argv);
    SaverRequest request = parse_saver_arguments(arguments);
    // The parser checks only that the handle is a number, so whether it names a window is asked
    // here. A settings owner needs no such check, as show_settings() can do without one.
    if (request.action == SaverAction::preview &&
        IsWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(request.window))) == 0) {
        request = SaverRequest{SaverAction::bad, 0, "/p " + std::to_string(request.window) + " names no window"};
    }
    auto* const window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(request.window));
    switch (request.action) {
    case SaverAction::bad:
        write_standard_error("korvel: " + request.message + "\n");
        show_kept_output();
        return 2;
    case SaverAction::settings: return show_settings(window);
    // Only the preview carries a handle on; the saver's windows have no parent.
    case SaverAction::preview: windows_launch() = WindowsLaunch{WindowsRole::preview, window}; break;
    case SaverAction::run: windows_launch() = WindowsLaunch{WindowsRole::saver, nullptr}; break;
    }
    korvel::start_up();
    korvel::run_show();
}
