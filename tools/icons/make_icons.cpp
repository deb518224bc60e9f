// Writes korvel's application icons (tools/icons/icon_pixels.h) as PNG
// files, or as the C++ source of the window's icon. Run at build time on a
// picture the recorder made.
//
//   korvel-make-icons RAW OUT_PREFIX SIZE...   writes OUT_PREFIX-SIZE.png
//   korvel-make-icons --window-icon RAW OUT.cpp SIZE...
//                                              the window's icon as C++
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tools/icons/icon_pixels.h"

namespace {

bool write_png(const std::string& path, const std::vector<std::uint8_t>& rgba, int size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // On an error libpng jumps back here with a nonzero value, which skips the writing and goes on
    // to the cleanup. The flag is set only after the last write call, so it is still false after
    // such a jump.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < size; ++y) {
            png_write_row(png, &rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) * 4]);
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // The close comes first in the test so that it happens even after a failed write. It also
    // flushes buffered data, so its own failure counts.
    return std::fclose(file) == 0 && written;
}

// The window's icon as a C++ source: for each size its width, its height
// and its pixels as 0xAARRGGBB, row by row, as _NET_WM_ICON holds them.
bool write_window_icon(const std::string& path, const std::vector<std::pair<int, std::vector<std::uint8_t>>>& icons) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    // Counts array elements, not bytes: a 16 pixel icon adds 2 for its sizes and 256 for its
    // pixels, 258 in all.
    std::size_t length = 0;
    std::fputs(
        "// Made by korvel-make-icons from the show's picture: the window's icon.\n"
        "#include \"platform/linux/window/window_icon.h\"\n\n"
        "namespace korvel::platform {\n\nconst std::uint32_t window_icon[] = {\n",
        file);
    for (const auto& [size, rgba] : icons) {
        std::fprintf(file, "    %d, %d,", size, size);
        length += 2;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            // Moves alpha from last to first: bytes AA 55 00 FF become 0xFFAA5500.
            const std::uint32_t argb = (static_cast<std::uint32_t>(rgba[i + 3]) << 24U) |
                                       (static_cast<std::uint32_t>(rgba[i]) << 16U) |
                                       (static_cast<std::uint32_t>(rgba[i + 1]) << 8U) | rgba[i + 2];
            // Starts a new line before every eighth pixel, the first included, so the two sizes
            // stand on a line of their own.
            std::fprintf(file, "%s0x%08X,", (i / 4) % 8 == 0 ? "\n    " : " ", static_cast<unsigned>(argb));
            ++length;
        }
        std::fputs("\n", file);
    }
    std::fprintf(file, "};\n\nconst std::size_t window_icon_length = %zu;\n\n}  // namespace korvel::platform\n",
                 length);
    // The stream's error flag stays set once a write has failed, so one check covers all the
    // prints above. It must be read before the close ends the stream.
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    // With --window-icon, OUT names the window icon's C++ source; else each
    // size is written to OUT-SIZE.png.
    const bool window_icon = argc > 1 && std::string(argv[1]) == "--window-icon";
    if (window_icon) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fputs("usage: korvel-make-icons [--window-icon] RAW OUT SIZE...\n", stderr);
        return 2;
    }
    korvel::icons::Pixels pixels;
    if (!korvel::icons::read_picture(argv[1], pixels)) {
        std::fprintf(stderr, "korvel-make-icons: cannot read a 640 x 480 picture from %s\n", argv[1]);
        return 1;
    }
    std::vector<std::pair<int, std::vector<std::uint8_t>>> icons;
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (!korvel::icons::icon_size_allowed(size)) {
            std::fprintf(stderr, "korvel-make-icons: bad size %s\n", argv[i]);
            return 2;
        }
        icons.emplace_back(size, korvel::icons::icon_rgba(pixels, size));
    }
    for (const auto& [size, rgba] : icons) {
        const std::string path = std::string(argv[2]) + "-" + std::to_string(size) + ".png";
        if (!window_icon && !write_png(path, rgba, size)) {
            std::fprintf(stderr, "korvel-make-icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (window_icon && !write_window_icon(argv[2], icons)) {
        std::fprintf(stderr, "korvel-make-icons: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
