// The program's outline writer against the plain reference, over many
// thousands of calls on, near and far off the screen: the same pixels every
// time, and never a byte written outside the picture.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless.h"
#include "tests/ellipse/outline_support.h"

namespace korvel::testing {
namespace {

// The cast comes first so that the product, 307200, is worked out as a size_t and mixes with
// vector sizes and indexes without a sign change.
constexpr std::size_t picture_size = static_cast<std::size_t>(screen_width) * screen_height;
// At 640 bytes a row, this catches writes that stray up to six full rows before or after the
// picture.
constexpr std::size_t guard_size = 4096;
constexpr std::uint8_t guard_byte = 0xA5;

// A picture with guard bytes before and after it.
struct GuardedPicture {
    // The whole buffer starts as guard bytes, the picture's part included, so a user must clear
    // that part before drawing into it.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(picture_size + 2 * guard_size, guard_byte);

    // The picture starts behind the front guard. Drawers get this pointer, so index -1 lands in
    // the front guard and index 307200 in the rear one.
    std::uint8_t* pixels() { return bytes.data() + guard_size; }

    // One index walks both guards in step. Colours are drawn as 0 to 15, so a stray pixel cannot
    // pass for the guard value.
    bool guards_intact() const {
        for (std::size_t i = 0; i < guard_size; ++i) {
            if (bytes[i] != guard_byte || bytes[guard_size + picture_size + i] != guard_byte) {
                return false;
            }
        }
        return true;
    }
};

// Drawing walks differently where a display marks tiles as it goes: both
// ways must write the same pixels.
enum class Marks { box, tiles };

class OutlineAgainstReference : public ::testing::TestWithParam<Marks> {
protected:
    // Only the picture's part is cleared, which leaves the guards at their value. Both pictures
    // must start equal, because they are later compared byte for byte.
    void SetUp() override {
        fresh_screen();
        headless::state().keep_tiles = GetParam() == Marks::tiles;
        std::memset(fast.pixels(), 0, picture_size);
        std::memset(plain.pixels(), 0, picture_size);
    }

    // Draws `call` both ways; false (with a failure) when they differ.
    bool same_both_ways(const platform::DrawingCall& call) {
        // The pictures are not cleared between calls, so a difference stays in them and would be
        // blamed on later calls too; callers therefore stop at the first false. Planning and
        // writing are called apart here, which gives the error number as a value and lets the
        // outline go into the guarded picture rather than the screen.
        const ScreenState& screen = screen_state();
        const OutlinePlan plan = plan_outline(call, screen);
        // The reference gets the same foreground colour and default aspect that the plan reads
        // from the screen, so a colour of -1 or a missing aspect means the same on both sides.
        const int plain_error =
            reference::draw_reference(plain.pixels(), call, screen.foreground_colour, screen.default_aspect);
        EXPECT_EQ(plan.error_number, plain_error);
        // After an error the plan's outline is not written, matching the reference, which then
        // draws nothing.
        if (plan.error_number == 0) {
            write_outline(fast.pixels(), plan.outline);
        }
        EXPECT_TRUE(fast.guards_intact());
        EXPECT_TRUE(plain.guards_intact());
        const bool same = std::memcmp(fast.pixels(), plain.pixels(), picture_size) == 0 &&
                          plan.error_number == plain_error && fast.guards_intact();
        if (!same) {
            // An aspect of -99 in this message means that the call had none.
            ADD_FAILURE() << "differs for " << (call.integer_centre ? "integer centre (" : "centre (")
                          << (call.integer_centre ? static_cast<double>(call.int_centre_x) : call.centre_x) << ", "
                          << (call.integer_centre ? static_cast<double>(call.int_centre_y) : call.centre_y)
                          << ") radius " << call.radius << " colour " << call.colour << " aspect "
                          << (call.has_aspect ? call.aspect : -99.0F);
        }
        return same;
    }

    GuardedPicture fast;
    GuardedPicture plain;
};

// Four in ten values fall on the screen, four in ten within 300 pixels around it and two in ten
// anywhere in the 16-bit range. The far range stops at -32768 and 32767, so rounding a value still
// gives a number that fits 16 bits.
float random_coordinate(std::mt19937& random, int extent) {
    std::uniform_int_distribution<int> kind(0, 9);
    const int k = kind(random);
    if (k < 4) {  // on the screen
        return std::uniform_real_distribution<float>(0.0F, static_cast<float>(extent))(random);
    }
    if (k < 8) {  // near it
        return std::uniform_real_distribution<float>(-300.0F, static_cast<float>(extent + 300))(random);
    }
    // far off it, anywhere in the 16-bit range
    return std::uniform_real_distribution<float>(-32768.0F, 32767.0F)(random);
}

// The draws from `random` come in a fixed order, so adding, dropping or moving one changes every
// call after it for the same seed.
platform::DrawingCall random_call(std::mt19937& random) {
    std::uniform_int_distribution<int> percent(0, 99);
    platform::DrawingCall call{};
    call.centre_x = random_coordinate(random, screen_width);
    call.centre_y = random_coordinate(random, screen_height);
    if (percent(random) < 30) {
        call.integer_centre = true;
        // The narrowing cannot overflow, since random_coordinate stays inside the 16-bit range.
        // nearbyint rounds halves to even in the default rounding mode, as the drawers do for real
        // centres.
        call.int_centre_x = static_cast<std::int16_t>(std::nearbyint(call.centre_x));
        call.int_centre_y = static_cast<std::int16_t>(std::nearbyint(call.centre_y));
    }
    // Small radii get 40 of 100 draws, radii up to 1000 another 40, and the last 20 reach up to
    // 20000.
    const int size = percent(random);
    if (size < 40) {
        call.radius = std::uniform_real_distribution<float>(0.0F, 60.0F)(random);
    } else if (size < 80) {
        call.radius = std::uniform_real_distribution<float>(0.0F, 1000.0F)(random);
    } else {
        call.radius = std::uniform_real_distribution<float>(0.0F, 20000.0F)(random);
    }
    // Continuous draws hardly ever give a whole number, so a fifth of the radii are cut down to
    // one.
    if (percent(random) < 20) {
        call.radius = std::floor(call.radius);
    }
    // A quarter of the calls have no aspect, 5 in 100 get exactly 0 or 1, and 35 in 100 a value
    // between them. The final branch also takes the calls without an aspect: they carry a value in
    // `aspect` while `has_aspect` is false, so a drawer that read it regardless would show a
    // difference.
    const int shape = percent(random);
    call.has_aspect = shape >= 25;
    if (shape >= 25 && shape < 30) {
        call.aspect = std::uniform_int_distribution<int>(0, 1)(random) == 0 ? 0.0F : 1.0F;
    } else if (shape >= 30 && shape < 65) {
        call.aspect = std::uniform_real_distribution<float>(0.0F, 1.0F)(random);
    } else {
        call.aspect = std::uniform_real_distribution<float>(0.0F, 10.0F)(random);
    }
    // The range takes in -1 for the foreground, the colours 0 to 15, and 16 and 17, which lie
    // above the last colour.
    call.colour = std::uniform_int_distribution<int>(-1, 17)(random);
    return call;
}

TEST_P(OutlineAgainstReference, RandomCallsWriteTheSamePixels) {
    // The fixed seed repeats the same calls on each run with one standard library; the
    // distributions may give other values with another library.
    std::mt19937 random(20261222);
    for (int i = 0; i < 20000; ++i) {
        if (!same_both_ways(random_call(random))) {
            FAIL() << "call " << i;
        }
    }
}

// A display that compares tile by tile looks for changes only in the tiles
// drawing marks: every pixel an outline writes must lie in a marked tile,
// however the figure lies, and every marked tile must lie next to one it
// wrote in (a skipped stretch off the screen marks nothing). Elsewhere the
// platform is told one box, which holds every pixel written, and no tile.
TEST(OutlineMarks, TheMarksHoldEveryPixelWrittenAndHugTheOutline) {
    fresh_screen();
    headless::HeadlessState& platform = headless::state();
    constexpr int across = platform::change_tiles_across;
    constexpr int down = platform::change_tiles_down;
    // Turns a byte index into a tile index. The divisions run from left to right, so the pixel row
    // becomes a tile row before it is multiplied by the number of tiles across.
    const auto tile_of = [](std::size_t at) {
        return static_cast<int>(at / screen_width) / platform::change_tile_size * across +
               static_cast<int>(at % screen_width) / platform::change_tile_size;
    };
    std::mt19937 random(1222);
    // The background cannot be 0 here, because black outlines are among the calls and their pixels
    // would go unseen.
    constexpr std::uint8_t untouched = 0xEE;  // no colour an outline writes
    std::vector<std::uint8_t> pixels(picture_size);
    std::vector<std::uint8_t> written(platform.tiles.size());
    for (int i = 0; i < 4000; ++i) {
        const platform::DrawingCall call = random_call(random);
        const OutlinePlan plan = plan_outline(call, screen_state());
        if (plan.error_number != 0) {
            continue;
        }
        SCOPED_TRACE(::testing::Message()
                     << "call " << i << ": centre (" << plan.outline.centre_x << ", " << plan.outline.centre_y
                     << ") radius " << plan.outline.radius << " fraction " << plan.outline.fraction);
        // With tiles.
        std::fill(pixels.begin(), pixels.end(), untouched);
        // Marks and written tiles are reset for each call; otherwise marks left by an earlier
        // figure could hide one that this figure failed to set.
        std::fill(written.begin(), written.end(), std::uint8_t{0});
        platform.tiles.fill(0);
        platform.changed = platform::PictureArea{};
        platform.keep_tiles = true;
        write_outline(pixels.data(), plan.outline);
        // This pass must finish before the tiles are scanned, since the scan looks up in `written`
        // which tiles hold a pixel.
        for (std::size_t at = 0; at < picture_size; ++at) {
            if (pixels[at] != untouched) {
                written[static_cast<std::size_t>(tile_of(at))] = 1;
                ASSERT_EQ(platform.tiles[static_cast<std::size_t>(tile_of(at))], 1)
                    << "pixel (" << at % screen_width << ", " << at / screen_width << ") in no marked tile";
            }
        }
        EXPECT_FALSE(platform.changed.any) << "a box told as well as the tiles";
        for (int tile_y = 0; tile_y < down; ++tile_y) {
            for (int tile_x = 0; tile_x < across; ++tile_x) {
                if (platform.tiles[static_cast<std::size_t>(tile_y) * across + static_cast<std::size_t>(tile_x)] == 0) {
                    continue;
                }
                bool near_written = false;
                // The search covers the tile itself and its neighbours, diagonal ones included,
                // clamped to the grid: for tile_x 0 it looks at columns 0 and 1 only.
                for (int y = std::max(tile_y - 1, 0); y <= std::min(tile_y + 1, down - 1); ++y) {
                    for (int x = std::max(tile_x - 1, 0); x <= std::min(tile_x + 1, across - 1); ++x) {
                        near_written = near_written ||
                                       written[static_cast<std::size_t>(y) * across + static_cast<std::size_t>(x)] != 0;
                    }
                }
                ASSERT_TRUE(near_written) << "tile (" << tile_x << ", " << tile_y << ") marked far from the outline";
            }
        }
        // Without.
        std::fill(pixels.begin(), pixels.end(), untouched);
        // `changed` needs no reset, because the pass with tiles was checked to leave it empty.
        // What it holds afterwards comes from this second write alone.
        platform.tiles.fill(0);
        platform.keep_tiles = false;
        write_outline(pixels.data(), plan.outline);
        const platform::PictureArea box = platform.changed;
        for (std::size_t at = 0; at < picture_size; ++at) {
            if (pixels[at] != untouched) {
                const auto x = static_cast<int>(at % screen_width);
                const auto y = static_cast<int>(at / screen_width);
                // Both ends of the box are inclusive. Only containment is checked, so a box larger
                // than the outline passes.
                ASSERT_TRUE(box.any && x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1)
                    << "pixel (" << x << ", " << y << ") outside the box told";
            }
        }
        ASSERT_TRUE(
            std::all_of(platform.tiles.begin(), platform.tiles.end(), [](std::uint8_t tile) { return tile == 0; }));
    }
}

TEST_P(OutlineAgainstReference, FiguresTouchingTheEdgesWriteTheSamePixels) {
    // Centres from just inside to just outside each edge, so that the figure's
    // box lies wholly on the screen, touches an edge or crosses it by a pixel.
    const std::vector<float> aspects = {1.0F, 0.5F, 2.0F, 0.0F, 0.37F, 4.6F};
    // The radii cluster round 240 and 320, half the screen's height and width, where a figure in
    // the middle begins to cross two opposite edges.
    for (const int radius : {0, 1, 2, 3, 7, 20, 63, 239, 240, 241, 319, 320, 321, 400, 700}) {
        for (const float aspect : aspects) {
            for (int shift = -2; shift <= 2; ++shift) {
                // With the full radius across, the figure's left end lies at x = `shift` and its
                // right end, for `near_right`, at 639 + `shift`. For radius 20 and shift 1,
                // `near_right` is 620 and the right end falls on 640, one past the last column.
                const std::int16_t near_left = static_cast<std::int16_t>(radius + shift);
                const std::int16_t near_right = static_cast<std::int16_t>(screen_width - 1 - radius + shift);
                const std::int16_t near_top = static_cast<std::int16_t>(radius + shift);
                const std::int16_t near_bottom = static_cast<std::int16_t>(screen_height - 1 - radius + shift);
                for (const std::int16_t x : {near_left, near_right, std::int16_t{320}}) {
                    for (const std::int16_t y : {near_top, near_bottom, std::int16_t{240}}) {
                        // Adding 3 keeps the sum positive even for radius 0 and shift -2, so the
                        // colour stays within 1 to 15 and is never black.
                        const int colour = 1 + (radius + shift + 3) % 15;
                        ASSERT_TRUE(same_both_ways(
                            with_aspect(integer_centre_call(x, y, static_cast<float>(radius), colour), aspect)));
                    }
                }
            }
        }
    }
}

// Figures whose outline passes just round the screen, or just touches its
// farthest corner, are skipped only when they write nothing on it.
TEST_P(OutlineAgainstReference, FiguresJustRoundTheScreenWriteTheSamePixels) {
    // From (320, 240) the farthest corner is (0, 0), exactly 400 away, so circles up to radius 400
    // can still light a pixel and larger ones pass round the screen. The range starts below that
    // limit and goes up one radius at a time to catch the step itself.
    for (const float aspect : {1.0F, 0.9F, 1.1F, 0.5F, 2.0F}) {
        for (const auto& [x, y] : {std::pair<std::int16_t, std::int16_t>{320, 240}, {0, 0}, {-50, 500}, {700, 100}}) {
            for (int radius = 380; radius <= 1300; ++radius) {
                ASSERT_TRUE(same_both_ways(
                    with_aspect(integer_centre_call(x, y, static_cast<float>(radius), 1 + radius % 15), aspect)));
            }
        }
    }
}

TEST_P(OutlineAgainstReference, TheLargestRadiiAboutTheCornersWriteTheSamePixels) {
    for (const float radius : {16556.0F, 16557.0F, 23170.0F, 32767.0F}) {
        // The extreme aspects keep these figures in view: with radius 32767 and aspect 100 the
        // horizontal semi-axis is about 328, so about a centre at x = 0 the long side crosses the
        // screen, where a circle of that radius would miss it.
        for (const float aspect : {1.0F, 0.9F, 1.1F, 0.01F, 100.0F}) {
            for (const std::int16_t x :
                 {std::int16_t{-32768}, std::int16_t{0}, std::int16_t{639}, std::int16_t{32767}}) {
                for (const std::int16_t y :
                     {std::int16_t{-32768}, std::int16_t{0}, std::int16_t{479}, std::int16_t{32767}}) {
                    ASSERT_TRUE(same_both_ways(with_aspect(integer_centre_call(x, y, radius, 14), aspect)));
                }
            }
        }
    }
}

// Gives the two instances readable names in place of the numbers GoogleTest would use.
std::string marks_name(const ::testing::TestParamInfo<Marks>& param) {
    return param.param == Marks::box ? "box" : "tiles";
}

INSTANTIATE_TEST_SUITE_P(BothMarks, OutlineAgainstReference, ::testing::Values(Marks::box, Marks::tiles), marks_name);

}  // namespace
}  // namespace korvel::testing
