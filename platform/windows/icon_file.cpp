// Build-time tool: the programs' icon file from the show's picture, the same
// icons as the desktop's at the sizes Windows shows (title bar, task bar,
// Explorer), each a 32-bit image with its transparency mask.
//
//   korvel_icon_file RAW OUT.ico SIZE...
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/icons/icon_pixels.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFFU));
    out.push_back(static_cast<std::uint8_t>((value >> 8U) & 0xFFU));
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFFU);
    put16(out, value >> 16U);
}

// One icon image: a BITMAPINFOHEADER twice as high as the icon (the colours,
// then the mask), the BGRA rows bottom up, then the mask's rows (a set bit
// is transparent), each padded to 32 bits.
Bytes icon_image(const std::vector<std::uint8_t>& rgba, int size) {
    const auto side = static_cast<std::size_t>(size);
    const std::size_t mask_row = (side + 31) / 32 * 4;
    Bytes out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(side * side * 4 + mask_row * side));
    for (int i = 0; i < 4; ++i) {
        put32(out, 0);
    }
    for (std::size_t y = side; y-- > 0;) {
        for (std::size_t x = 0; x < side; ++x) {
            const std::uint8_t* pixel = &rgba[(y * side + x) * 4];
            out.insert(out.end(), {pixel[2], pixel[1], pixel[0], pixel[3]});
        }
    }
    for (std::size_t y = side; y-- > 0;) {
        Bytes row(mask_row, 0);
        for (std::size_t x = 0; x < side; ++x) {
            if (rgba[(y * side + x) * 4 + 3] == 0) {
                row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80U >> (x % 8)));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: korvel_icon_file RAW OUT.ico SIZE...\n", stderr);
        return 2;
    }
    korvel::icons::Pixels picture;
    if (!korvel::icons::read_picture(argv[1], picture)) {
        std::fprintf(stderr, "korvel_icon_file: cannot read the picture %s\n", argv[1]);
        return 1;
    }
    std::vector<std::pair<int, Bytes>> images;
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size > 256 || !korvel::icons::icon_size_allowed(size)) {
            std::fprintf(stderr, "korvel_icon_file: no icon of %s pixels\n", argv[i]);
            return 2;
        }
        images.emplace_back(size, icon_image(korvel::icons::icon_rgba(picture, size), size));
    }
    Bytes file;
    put16(file, 0);
    put16(file, 1);  // an icon
    put16(file, static_cast<unsigned>(images.size()));
    auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const auto& [size, image] : images) {
        file.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));  // 0 stands for 256
        file.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
        file.push_back(0);
        file.push_back(0);
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<std::uint32_t>(image.size()));
        put32(file, offset);
        offset += static_cast<std::uint32_t>(image.size());
    }
    for (const auto& [size, image] : images) {
        file.insert(file.end(), image.begin(), image.end());
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    const bool written = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "korvel_icon_file: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
