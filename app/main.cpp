// korvel: a self-running show of circle and ellipse outlines.
#include <cstdio>
#include <cstring>

#include "services/screen.h"
#include "show/show.h"

namespace {

constexpr const char* usage_text =
    "Usage: korvel\n"
    "A self-running show of circle and ellipse outlines in a 640 x 480, 16-colour window.\n"
    "Any key ends the show while the circle bounces. Arguments are ignored.\n";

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
    korvel::start_up();
    korvel::run_show();
}
