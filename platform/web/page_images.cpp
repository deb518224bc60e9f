// The page's pictures, made at build time under Node: the recorder's
// picture of the show at 11:00:00.00 with a key waiting before the first
// pass (the one the application icons are made from), as the link's
// preview, and the icons at the sizes the page names. Each is written as
// NAME.rgba: "WIDTH HEIGHT\n", then RGBA rows (page_png.py makes PNG files
// of them).
//
//   korvel_page_images OUT_DIR
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "services/run.h"
#include "services/screen.h"
#include "show/show.h"
#include "tools/icons/icon_pixels.h"

namespace {

constexpr int width = korvel::platform::picture_width;
constexpr int height = korvel::platform::picture_height;
constexpr int icon_sizes[] = {16, 32, 180};

bool write_rgba(const std::string& path, int columns, int rows, const std::vector<std::uint8_t>& rgba) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file, "%d %d\n", columns, rows);
    const bool written = std::fwrite(rgba.data(), 1, rgba.size(), file) == rgba.size();
    return std::fclose(file) == 0 && written;
}

// The show run on the headless platform as the recorder runs it for
// `--clock 11:00:00.00 --key-before-pass 1`: its last picture.
korvel::icons::Pixels recorded_picture() {
    korvel::headless::HeadlessState& platform = korvel::headless::state();
    platform.input_console = true;
    platform.output_console = false;
    platform.clock_script = {korvel::platform::TimeOfDay{11, 0, 0, 0}};
    platform.stop_at_clock_read = 2;
    platform.key_at_clock_read = 1;
    try {
        korvel::start_up();
        korvel::run_show();
    } catch (const korvel::headless::RunEnded&) {
    }
    const korvel::ScreenState& screen = korvel::screen_state();
    return {screen.pixels.begin(), screen.pixels.begin() + static_cast<std::ptrdiff_t>(width) * height};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: korvel_page_images OUT_DIR\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const korvel::icons::Pixels picture = recorded_picture();
    bool good = write_rgba(folder + "/preview.rgba", width, height, korvel::icons::picture_rgba(picture));
    for (const int size : icon_sizes) {
        good = good && write_rgba(folder + "/korvel-" + std::to_string(size) + ".rgba", size, size,
                                  korvel::icons::icon_rgba(picture, size));
    }
    if (!good) {
        std::fprintf(stderr, "korvel_page_images: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
