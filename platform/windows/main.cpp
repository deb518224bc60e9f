// korvel.exe: the show in a window of its own.
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/command_line.h"
#include "platform/options/command_options.h"
#include "platform/windows/console_output.h"
#include "services/run.h"
#include "show/show.h"

namespace {

constexpr std::string_view usage =
    "Usage: korvel [OPTION]...\n"
    "A self-running show of circle and ellipse outlines, in a window.\n"
    "A key ends it while the circle bounces; Alt+Enter goes full screen and back.\n"
    "\n"
    "  --scale N      the picture at most N times its size (default: as large as fits)\n"
    "  --fullscreen   start full screen\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n";

// The help, version and bad cases end through here after their write, so that text with nowhere to
// go is shown before main returns.
int finish(int status) {
    korvel::platform::show_kept_output();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvel::platform;
    // Comes before the first write, or help asked for from a console would be kept for the message
    // box.
    attach_console();
    const std::vector<std::string_view> arguments = korvel::options::arguments_after_name(argc, argv);
    LaunchParse parsed = parse_launch_options(arguments, launch_options());
    const LaunchOptions& options = launch_options();
    // Only a run is turned down here: help and version stand, and a parse error keeps its own
    // message. The new outcome takes the bad case below and ends with status 2.
    if (parsed.outcome == LaunchOutcome::run && (options.terminal || into_given_window(options))) {
        parsed = LaunchParse{LaunchOutcome::bad, "--terminal, --root and --window-id are not for Windows"};
    }
    switch (parsed.outcome) {
    case LaunchOutcome::help: write_standard_output(usage); return finish(0);
    case LaunchOutcome::version: write_standard_output("korvel " KORVEL_VERSION "\n"); return finish(0);
    case LaunchOutcome::bad: write_standard_error("korvel: " + parsed.message + "\n"); return finish(2);
    case LaunchOutcome::run: break;
    }
    // finish is not called on this path; exit_process shows the kept text itself.
    korvel::start_up();
    korvel::run_show();
}
