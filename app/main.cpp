// korvel: a self-running show of circle and ellipse outlines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/command_line.h"
#include "platform/linux/standard_streams.h"
#include "platform/options/command_options.h"
#include "services/run.h"
#include "show/show.h"

// Exit status is 0 after help or version, 1 when their text could not be flushed, and 2 when the
// options or the locker window are refused.
int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments = korvel::options::arguments_after_name(argc, argv);
    const korvel::platform::LaunchParse parsed =
        korvel::platform::parse_launch_options(arguments, korvel::platform::launch_options());
    switch (parsed.outcome) {
    case korvel::platform::LaunchOutcome::help: {
        const std::string_view usage = korvel::platform::launch_usage();
        // The length is passed explicitly because a string_view need not end in a NUL.
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        // Output to stdout may sit in its buffer, so a full disk, say, may only show up at this
        // flush.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    case korvel::platform::LaunchOutcome::version:
        std::puts("korvel " KORVEL_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case korvel::platform::LaunchOutcome::bad: std::fprintf(stderr, "korvel: %s\n", parsed.message.c_str()); return 2;
    case korvel::platform::LaunchOutcome::run: break;
    }
    // getenv gives null when the variable is unset, and that null is passed on as it is.
    if (std::string message; !korvel::platform::adopt_locker_window(korvel::platform::launch_options(),
                                                                    std::getenv("XSCREENSAVER_WINDOW"), message)) {
        std::fprintf(stderr, "korvel: %s\n", message.c_str());
        return 2;
    }
    korvel::platform::keep_standard_streams_open();
    korvel::start_up();
    // Should this return, main ends with status 0.
    korvel::run_show();
}
