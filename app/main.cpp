// korvel: a self-running show of circle and ellipse outlines.
#include <cstdio>
#include <cstring>

#include "platform/desktop/standard_streams.h"
#include "services/screen.h"
#include "show/show.h"

namespace {

constexpr const char* usage_text =
    "Usage: korvel [--help | --version]\n"
    "A self-running show of circle and ellipse outlines in a 640 x 480, 16-colour window.\n"
    "\n"
    "Any key, typed into the window or into the terminal it was started from, ends the\n"
    "show while the circle bounces; a key typed earlier waits for that moment. Closing\n"
    "the window ends it at once. Alt+Enter switches full screen on and off.\n"
    "With standard input redirected, its first byte (or its end) ends the show instead.\n"
    "Other arguments are ignored.\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage_text, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("korvel " KORVEL_VERSION);
            return 0;
        }
    }
    korvel::platform::keep_standard_streams_open();
    korvel::start_up();
    korvel::run_show();
}
