// korvel.scr: the show as a Windows screensaver.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/console_output.h"
#include "platform/windows/saver_arguments.h"
#include "platform/windows/windows_launch.h"
#include "services/run.h"
#include "show/show.h"

namespace {

constexpr char settings_text[] =
    "korvel " KORVEL_VERSION "\n"
    "A self-running show of circle and ellipse outlines.\n"
    "MIT licence.\n"
    "\n"
    "This screensaver has nothing to set.";

// The settings: a small dialog, closed by Return or its button.
int show_settings(HWND owner) {
    MessageBoxA(IsWindow(owner) != 0 ? owner : nullptr, settings_text, "korvel",
                MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvel::platform;
    attach_console();
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    const SaverRequest request = parse_saver_arguments(arguments);
    const auto window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(request.window));
    switch (request.action) {
    case SaverAction::bad:
        write_standard_error("korvel: " + request.message + "\n");
        show_kept_output();
        return 2;
    case SaverAction::settings: return show_settings(window);
    case SaverAction::preview:
        windows_launch() = WindowsLaunch{WindowsRole::preview, window};
        break;
    case SaverAction::run: windows_launch() = WindowsLaunch{WindowsRole::saver, nullptr}; break;
    }
    korvel::start_up();
    korvel::run_show();
}
