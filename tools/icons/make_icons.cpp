// Makes korvel's application icons from a picture of the show: the square
// of the picture that holds the most drawing, scaled to each size by the
// average of the picture pixels each icon pixel covers, with rounded
// corners. Run at build time on a picture the recorder made.
//
//   korvel-make-icons RAW OUT_PREFIX SIZE...   writes OUT_PREFIX-SIZE.png
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/screen.h"

namespace {

constexpr int width = korvel::platform::picture_width;
constexpr int height = korvel::platform::picture_height;
// The side of the square taken from the picture: at 256 and 512 pixels the
// icon shows it pixel for pixel, or at twice that.
constexpr int square = 256;
constexpr int search_step = 8;

struct Square {
    int x;
    int y;
};

// The square of the picture with the most pixels that are not black.
Square busiest_square(const std::vector<std::uint8_t>& pixels) {
    // Sums of the drawn pixels above and to the left of each point.
    std::vector<int> sums(static_cast<std::size_t>(width + 1) * (height + 1), 0);
    const auto at = [](int x, int y) {
        return static_cast<std::size_t>(y) * (width + 1) + static_cast<std::size_t>(x);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int drawn = pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] != 0 ? 1 : 0;
            sums[at(x + 1, y + 1)] = sums[at(x, y + 1)] + sums[at(x + 1, y)] - sums[at(x, y)] + drawn;
        }
    }
    Square best{0, 0};
    int most = -1;
    for (int y = 0; y + square <= height; y += search_step) {
        for (int x = 0; x + square <= width; x += search_step) {
            const int drawn =
                sums[at(x + square, y + square)] - sums[at(x, y + square)] - sums[at(x + square, y)] + sums[at(x, y)];
            if (drawn > most) {
                most = drawn;
                best = Square{x, y};
            }
        }
    }
    return best;
}

// How much of the icon pixel (x, y) lies inside the rounded square, from
// 4 x 4 samples.
double coverage(int x, int y, int size) {
    const double radius = size / 8.0;
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            const double px = x + (sx + 0.5) / 4.0;
            const double py = y + (sy + 0.5) / 4.0;
            const double cx = std::clamp(px, radius, size - radius);
            const double cy = std::clamp(py, radius, size - radius);
            inside += (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius ? 1 : 0;
        }
    }
    return inside / 16.0;
}

// The icon of `size` pixels a side, RGBA rows.
std::vector<png_byte> icon(const std::vector<std::uint8_t>& pixels, Square from, int size) {
    const auto side = static_cast<std::size_t>(size);
    std::vector<png_byte> rgba(side * side * 4);
    const double span = static_cast<double>(square) / size;  // picture pixels per icon pixel
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::array<double, 3> sum{};
            double weight = 0;
            const double x0 = x * span;
            const double y0 = y * span;
            for (int py = static_cast<int>(y0); py < static_cast<int>(std::ceil(y0 + span)); ++py) {
                const double h = std::min(py + 1.0, y0 + span) - std::max(static_cast<double>(py), y0);
                for (int px = static_cast<int>(x0); px < static_cast<int>(std::ceil(x0 + span)); ++px) {
                    const double w = std::min(px + 1.0, x0 + span) - std::max(static_cast<double>(px), x0);
                    const std::size_t index =
                        static_cast<std::size_t>(from.y + py) * width + static_cast<std::size_t>(from.x + px);
                    const korvel::PaletteEntry entry = korvel::default_palette.at(pixels[index] & 15U);
                    sum[0] += w * h * korvel::level_8bit(entry.red);
                    sum[1] += w * h * korvel::level_8bit(entry.green);
                    sum[2] += w * h * korvel::level_8bit(entry.blue);
                    weight += w * h;
                }
            }
            png_byte* out = &rgba[(static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)) * 4];
            for (std::size_t c = 0; c < 3; ++c) {
                out[c] = static_cast<png_byte>(std::lround(sum.at(c) / weight));
            }
            out[3] = static_cast<png_byte>(std::lround(255 * coverage(x, y, size)));
        }
    }
    return rgba;
}

bool write_png(const std::string& path, const std::vector<png_byte>& rgba, int size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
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
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: korvel-make-icons RAW OUT_PREFIX SIZE...\n", stderr);
        return 2;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    std::FILE* raw = std::fopen(argv[1], "rb");
    const bool read = raw != nullptr && std::fread(pixels.data(), 1, pixels.size(), raw) == pixels.size();
    if (raw != nullptr) {
        std::fclose(raw);
    }
    if (!read) {
        std::fprintf(stderr, "korvel-make-icons: cannot read a 640 x 480 picture from %s\n", argv[1]);
        return 1;
    }
    const Square from = busiest_square(pixels);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "korvel-make-icons: bad size %s\n", argv[i]);
            return 2;
        }
        const std::string path = std::string(argv[2]) + "-" + argv[i] + ".png";
        if (!write_png(path, icon(pixels, from, size), size)) {
            std::fprintf(stderr, "korvel-make-icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
