// Makes korvel's application icons from a picture of the show, in the
// palette's colours alone, each icon pixel one picture pixel (no blending):
//  - 256 pixels: a square of the picture at 1:1 centred on whole figures
//    (none cut at its edge) holding the most drawing; 512 is it at twice
//    the size;
//  - 16 to 128 pixels, where the picture's figures do not fit whole: the
//    bloom's rings redrawn at that size by the show's own outline drawer.
// Each has a light grey edge, which shows on dark panels as the black
// inside does on light ones, and corners cut round without blending.
// Run at build time on a picture the recorder made.
//
//   korvel-make-icons RAW OUT_PREFIX SIZE...   writes OUT_PREFIX-SIZE.png
//   korvel-make-icons --window-icon RAW OUT.cpp SIZE...
//                                              the window's icon as C++
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "services/ellipse.h"
#include "services/screen.h"

namespace {

constexpr int width = korvel::platform::picture_width;
constexpr int height = korvel::platform::picture_height;
constexpr int largest_crop = 256;
constexpr int smallest_crop = 256;
constexpr std::uint8_t edge_colour = 7;  // light grey
// A drawn pixel on the square's edge costs this many inside it.
constexpr int cut_cost = 50;
// The bloom's colours, outside in, for the redrawn rings.
constexpr std::array<std::uint8_t, 7> ring_colours{14, 12, 11, 13, 10, 9, 15};

using Pixels = std::vector<std::uint8_t>;

struct Square {
    int x;
    int y;
    int side;
};

// The edge's width for an icon of `size`.
int edge_width(int size) { return std::max(1, size / 64); }

// Sums of the drawn (not black) pixels above and to the left of each point.
struct DrawnSums {
    std::vector<int> sums;
    int at(int x, int y) const { return sums[static_cast<std::size_t>(y) * (width + 1) + static_cast<std::size_t>(x)]; }
    int in(int x, int y, int side) const {
        return at(x + side, y + side) - at(x, y + side) - at(x + side, y) + at(x, y);
    }
};

DrawnSums drawn_sums(const Pixels& pixels) {
    DrawnSums result{std::vector<int>(static_cast<std::size_t>(width + 1) * (height + 1), 0)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int drawn = pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] != 0 ? 1 : 0;
            result.sums[static_cast<std::size_t>(y + 1) * (width + 1) + static_cast<std::size_t>(x + 1)] =
                result.at(x, y + 1) + result.at(x + 1, y) - result.at(x, y) + drawn;
        }
    }
    return result;
}

// How a square of the picture scores: the drawing inside its border (the
// edge and a black pixel within it), less what the border would cut.
long square_score(const DrawnSums& sums, Square square) {
    const int border = edge_width(square.side) + 1;
    const int inner = sums.in(square.x + border, square.y + border, square.side - 2 * border);
    const int cut = sums.in(square.x, square.y, square.side) - inner;
    return inner - static_cast<long>(cut_cost) * cut;
}

// The boxes around the picture's figures: its drawn pixels that touch, by
// side or corner.
std::vector<std::array<int, 4>> figure_boxes(const Pixels& pixels) {
    std::vector<std::array<int, 4>> boxes;
    std::vector<bool> seen(pixels.size(), false);
    std::vector<std::size_t> pending;
    for (std::size_t start = 0; start < pixels.size(); ++start) {
        if (pixels[start] == 0 || seen[start]) {
            continue;
        }
        std::array<int, 4> box{width, height, -1, -1};  // left, top, right, bottom
        seen[start] = true;
        pending.push_back(start);
        while (!pending.empty()) {
            const std::size_t at = pending.back();
            pending.pop_back();
            const int x = static_cast<int>(at % width);
            const int y = static_cast<int>(at / width);
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
            for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny) {
                for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
                    const std::size_t next = static_cast<std::size_t>(ny) * width + static_cast<std::size_t>(nx);
                    if (pixels[next] != 0 && !seen[next]) {
                        seen[next] = true;
                        pending.push_back(next);
                    }
                }
            }
        }
        boxes.push_back(box);
    }
    return boxes;
}

// The square of `side` centred on a figure that fits whole inside it, the
// one that scores best (with whatever else falls inside); where no figure
// fits, the best-scoring square anywhere.
Square whole_figures_square(const Pixels& pixels, const DrawnSums& sums, int side) {
    const int room = side - 2 * (edge_width(side) + 1);
    Square best{0, 0, side};
    long most = std::numeric_limits<long>::min();
    bool centred = false;
    for (const std::array<int, 4>& box : figure_boxes(pixels)) {
        if (box[2] - box[0] + 1 > room || box[3] - box[1] + 1 > room) {
            continue;
        }
        const Square square{std::clamp((box[0] + box[2] + 1 - side) / 2, 0, width - side),
                            std::clamp((box[1] + box[3] + 1 - side) / 2, 0, height - side), side};
        const long score = square_score(sums, square);
        if (score > most) {
            most = score;
            best = square;
            centred = true;
        }
    }
    for (int y = 0; !centred && y + side <= height; ++y) {
        for (int x = 0; x + side <= width; ++x) {
            const long score = square_score(sums, Square{x, y, side});
            if (score > most) {
                most = score;
                best = Square{x, y, side};
            }
        }
    }
    return best;
}

// Whether the centre of icon pixel (x, y) is inside the square of `size`
// with corners rounded by `radius`.
bool inside_rounded(int x, int y, int size, double radius) {
    const double px = x + 0.5;
    const double py = y + 0.5;
    const double cx = std::clamp(px, radius, size - radius);
    const double cy = std::clamp(py, radius, size - radius);
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
}

// The icon's colour indices (-1 outside its corners): `cell(x, y)` gives
// the index of each inside pixel, and the edge goes round it.
template <typename Cell>
std::vector<int> framed(int size, Cell cell) {
    const double radius = size / 8.0;
    const int edge = edge_width(size);
    const auto side = static_cast<std::size_t>(size);
    std::vector<int> indices(side * side, -1);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!inside_rounded(x, y, size, radius)) {
                continue;
            }
            const bool on_edge =
                !inside_rounded(x - edge, y, size, radius) || !inside_rounded(x + edge, y, size, radius) ||
                !inside_rounded(x, y - edge, size, radius) || !inside_rounded(x, y + edge, size, radius);
            indices[static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)] =
                on_edge ? edge_colour : cell(x, y);
        }
    }
    return indices;
}

// The bloom's rings about the icon's centre, outside in, 2 pixels apart.
std::vector<int> ring_icon(int size) {
    Pixels canvas(static_cast<std::size_t>(width) * height, 0);
    const int centre = size / 2;
    const int outermost = size / 2 - edge_width(size) - 2;
    std::size_t colour = 0;
    for (int radius = outermost; radius >= 1; radius -= 2) {
        korvel::write_outline(canvas.data(), korvel::Outline{centre, centre, radius, ring_colours.at(colour),
                                                             korvel::ScaledAxis::none, 65536});
        colour = (colour + 1) % ring_colours.size();
    }
    return framed(size, [&canvas](int x, int y) {
        return static_cast<int>(canvas[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)]);
    });
}

// The picture's square at a whole number of icon pixels a picture pixel.
std::vector<int> crop_icon(const Pixels& pixels, Square from, int size) {
    const int scale = size / from.side;
    return framed(size, [&pixels, from, scale](int x, int y) {
        const std::size_t at =
            static_cast<std::size_t>(from.y + y / scale) * width + static_cast<std::size_t>(from.x + x / scale);
        return static_cast<int>(pixels[at] & 15U);
    });
}

// RGBA rows of an icon's indices through the palette.
std::vector<png_byte> rgba_of(const std::vector<int>& indices) {
    std::vector<png_byte> rgba(indices.size() * 4, 0);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0) {
            continue;
        }
        const korvel::PaletteEntry entry = korvel::default_palette.at(static_cast<std::size_t>(indices[i]));
        rgba[i * 4] = korvel::level_8bit(entry.red);
        rgba[i * 4 + 1] = korvel::level_8bit(entry.green);
        rgba[i * 4 + 2] = korvel::level_8bit(entry.blue);
        rgba[i * 4 + 3] = 255;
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

// The window's icon as a C++ source: for each size its width, its height
// and its pixels as 0xAARRGGBB, row by row, as _NET_WM_ICON holds them.
bool write_window_icon(const std::string& path, const std::vector<std::pair<int, std::vector<png_byte>>>& icons) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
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
            const std::uint32_t argb = (static_cast<std::uint32_t>(rgba[i + 3]) << 24U) |
                                       (static_cast<std::uint32_t>(rgba[i]) << 16U) |
                                       (static_cast<std::uint32_t>(rgba[i + 1]) << 8U) | rgba[i + 2];
            std::fprintf(file, "%s0x%08X,", (i / 4) % 8 == 0 ? "\n    " : " ", static_cast<unsigned>(argb));
            ++length;
        }
        std::fputs("\n", file);
    }
    std::fprintf(file, "};\n\nconst std::size_t window_icon_length = %zu;\n\n}  // namespace korvel::platform\n",
                 length);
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
    const DrawnSums sums = drawn_sums(pixels);
    std::vector<std::pair<int, std::vector<png_byte>>> icons;
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        // Above the largest square, each picture pixel a block of `scale`.
        const int scale = (size + largest_crop - 1) / largest_crop;
        if (size < 16 || size > 1024 || size % scale != 0) {
            std::fprintf(stderr, "korvel-make-icons: bad size %s\n", argv[i]);
            return 2;
        }
        const std::vector<int> indices =
            size < smallest_crop ? ring_icon(size)
                                 : crop_icon(pixels, whole_figures_square(pixels, sums, size / scale), size);
        icons.emplace_back(size, rgba_of(indices));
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
