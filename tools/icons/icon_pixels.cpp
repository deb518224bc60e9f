#include "tools/icons/icon_pixels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "services/ellipse.h"
#include "services/screen.h"

namespace korvel::icons {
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

struct Square {
    int x;
    int y;
    int side;
};

// Above the largest square, each picture pixel a block of this many.
int scale_of(int size) { return (size + largest_crop - 1) / largest_crop; }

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

// RGBA rows of an icon's indices through the palette; a negative index is a
// wholly transparent pixel.
std::vector<std::uint8_t> rgba_of(const std::vector<int>& indices) {
    std::vector<std::uint8_t> rgba(indices.size() * 4, 0);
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

}  // namespace

bool read_picture(const char* path, Pixels& picture) {
    picture.assign(static_cast<std::size_t>(width) * height, 0);
    std::FILE* raw = std::fopen(path, "rb");
    const bool read = raw != nullptr && std::fread(picture.data(), 1, picture.size(), raw) == picture.size();
    if (raw != nullptr) {
        std::fclose(raw);
    }
    return read;
}

bool icon_size_allowed(int size) { return size >= 16 && size <= 1024 && size % scale_of(size) == 0; }

std::vector<std::uint8_t> icon_rgba(const Pixels& picture, int size) {
    if (size < smallest_crop) {
        return rgba_of(ring_icon(size));
    }
    const int scale = scale_of(size);
    return rgba_of(crop_icon(picture, whole_figures_square(picture, drawn_sums(picture), size / scale), size));
}

std::vector<std::uint8_t> picture_rgba(const Pixels& picture) {
    std::vector<int> indices(picture.size());
    std::transform(picture.begin(), picture.end(), indices.begin(),
                   [](std::uint8_t index) { return static_cast<int>(index & 15U); });
    return rgba_of(indices);
}

}  // namespace korvel::icons
