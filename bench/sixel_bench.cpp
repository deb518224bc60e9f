// The hand-written sixel encoder against libsixel's, on the images the
// terminal display sends: the whole picture, and small changed parts of it.
// Both encode 16 indexed colours; libsixel is handed the part's pixels and
// the palette, as it would be in the display's place.
#include <benchmark/benchmark.h>
#include <sixel/sixel.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/terminal/sixel_image.h"
#include "platform/platform.h"
#include "services/screen.h"

namespace {

using korvel::platform::ChangeRect;
using korvel::platform::picture_height;
using korvel::platform::picture_width;
using korvel::platform::Rgb6;

// Both encoders take their colours from this one table.
constexpr const auto& palette = korvel::default_palette;

// Rings of every colour about two centres, black between them: a picture
// like the bloom phase's.
std::vector<std::uint8_t> ringed_picture() {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(picture_width) * picture_height);
    for (int y = 0; y < picture_height; ++y) {
        for (int x = 0; x < picture_width; ++x) {
            const int dx = x - 220;
            const int dy = y - 240;
            const int ex = x - 460;
            const int d = (dx * dx + dy * dy) / 700 % 23;
            const int e = (ex * ex + dy * dy * 2) / 900 % 19;
            // A ring number serves directly as the colour, so it must be below 16. The first
            // centre wins with multiples of 3; otherwise the second may give 1, 5, 9 or 13. At
            // (290, 240) d is 7, which fails, and e is 32 % 19 = 13, so the pixel gets 13.
            const int colour = d < 16 && d % 3 == 0 ? d : (e < 16 && e % 4 == 1 ? e : 0);
            pixels[static_cast<std::size_t>(y) * picture_width + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(colour);
        }
    }
    return pixels;
}

// Built on the first call and kept, so both encoders work on the same pixels.
const std::vector<std::uint8_t>& picture() {
    static const std::vector<std::uint8_t> pixels = ringed_picture();
    return pixels;
}

// Argument 0 selects the whole picture. Any other size is a square with its corner at (200, 176),
// so 64 covers x 200 to 263 and y 176 to 239.
ChangeRect rect_of(const benchmark::State& state) {
    const auto size = static_cast<int>(state.range(0));
    const int width = size == 0 ? picture_width : size;
    const int height = size == 0 ? picture_height : size;
    return ChangeRect{size == 0 ? 0 : 200, size == 0 ? 0 : 176, width, height};
}

void by_hand(benchmark::State& state) {
    const ChangeRect rect = rect_of(state);
    // Declared outside the loop so that clearing it can leave its storage to be used again by the
    // next iteration.
    std::string out;
    for (auto _ : state) {
        out.clear();
        korvel::platform::append_sixel_image(out, picture().data(), palette.data(), 1, rect);
        benchmark::DoNotOptimize(out.data());
    }
    // The size of the last image alone, as the string is cleared at the start of each iteration.
    // It lets the two encoders be compared by output as well as by time.
    state.counters["bytes"] = static_cast<double>(out.size());
    state.SetItemsProcessed(state.iterations());
}

// The callback libsixel hands its output to, piece by piece. The pointer given to sixel_output_new
// comes back as the last argument, here the string to append to.
int collect(char* data, int size, void* into) {
    static_cast<std::string*>(into)->append(data, static_cast<std::size_t>(size));
    return 0;
}

void with_libsixel(benchmark::State& state) {
    const ChangeRect rect = rect_of(state);
    // libsixel wants the palette as red, green, blue bytes in a row, so colour i starts at i * 3
    // and each level is first widened to 8 bits.
    std::array<unsigned char, std::size_t{16} * 3> levels{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        levels[i * 3] = korvel::platform::level_8bit(palette[i].red);
        levels[i * 3 + 1] = korvel::platform::level_8bit(palette[i].green);
        levels[i * 3 + 2] = korvel::platform::level_8bit(palette[i].blue);
    }
    std::string out;
    sixel_output_t* output = nullptr;
    sixel_dither_t* dither = nullptr;
    if (SIXEL_FAILED(sixel_output_new(&output, collect, &out, nullptr)) ||
        SIXEL_FAILED(sixel_dither_new(&dither, 16, nullptr))) {
        state.SkipWithError("libsixel would not start");
        return;
    }
    sixel_dither_set_palette(dither, levels.data());
    // PAL8 means one byte a pixel, holding a palette index, which is how the picture is already
    // stored.
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    std::vector<unsigned char> part(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
    for (auto _ : state) {
        out.clear();
        for (int y = 0; y < rect.height; ++y) {
            // sixel_encode is given no row stride, so the part has to be packed without gaps. The
            // copy sits inside the timed loop and counts towards libsixel's time, while the other
            // encoder reads the part straight from the whole picture. For the small parts the
            // first row starts at byte 176 * 640 + 200 = 112840.
            const auto* row = picture().data() + static_cast<std::size_t>(rect.y + y) * picture_width;
            for (int x = 0; x < rect.width; ++x) {
                part[static_cast<std::size_t>(y) * static_cast<std::size_t>(rect.width) + static_cast<std::size_t>(x)] =
                    row[rect.x + x];
            }
        }
        sixel_encode(part.data(), rect.width, rect.height, 8, dither, output);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    state.SetItemsProcessed(state.iterations());
    // Both objects are needed by every sixel_encode call, so they are released only after the
    // loop.
    sixel_dither_unref(dither);
    sixel_output_unref(output);
}

// 0: the whole picture; otherwise a square part of that many pixels a side.
BENCHMARK(by_hand)->Arg(0)->Arg(16)->Arg(64);
BENCHMARK(with_libsixel)->Arg(0)->Arg(16)->Arg(64);

}  // namespace
