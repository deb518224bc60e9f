// What a display is sent: the tiles whose pixels differ from what it shows,
// never tiles that were only inside a drawing's box.
#include "platform/changes/picture_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace korvel::platform {
namespace {

using Pixels = std::vector<std::uint8_t>;

// One byte per pixel, row after row, all of colour 0. The width is widened before the
// multiplication so that the product is computed as a size.
Pixels blank() {
    Pixels pixels(static_cast<std::size_t>(picture_width) * picture_height, 0);
    return pixels;
}

// Changes the picture only. The tracker hears of it through mark_drawn, which the test must call
// itself, and nothing here checks that x and y lie inside the picture.
void set_pixel(Pixels& pixels, int x, int y, std::uint8_t colour) {
    pixels[static_cast<std::size_t>(y) * picture_width + static_cast<std::size_t>(x)] = colour;
}

bool covered(const std::vector<ChangeRect>& rects, int x, int y) {
    // The right and bottom edges are exclusive: a rect at 24 that is 24 wide covers 24 to 47.
    return std::ranges::any_of(rects, [x, y](const ChangeRect& rect) {
        return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
    });
}

// A fresh tracker that has shown `pixels` once.
PictureChanges showing(const Pixels& pixels) {
    PictureChanges changes;
    // The first collect takes the whole picture as shown, so later ones report only marked places
    // that differ from it. The last argument limits the number of rects; 256 is more than these
    // small tests need.
    EXPECT_TRUE(collect_changes(changes, pixels.data(), 256));
    return changes;
}

TEST(PictureChanges, FirstCollectAndAfterLossGiveTheWholePicture) {
    Pixels pixels = blank();
    PictureChanges changes = showing(pixels);
    ASSERT_EQ(changes.rects.size(), 1U);
    EXPECT_EQ(changes.rects[0].width, picture_width);
    EXPECT_EQ(changes.rects[0].height, picture_height);
    // Nothing was marked since the last collect, so there is nothing to send.
    EXPECT_FALSE(collect_changes(changes, pixels.data(), 256));
    show_whole_again(changes);
    ASSERT_TRUE(collect_changes(changes, pixels.data(), 256));
    EXPECT_EQ(changes.rects[0].width * changes.rects[0].height, picture_width * picture_height);
}

TEST(PictureChanges, AMarkedAreaThatKeptItsColoursSendsNothing) {
    Pixels pixels = blank();
    PictureChanges changes = showing(pixels);
    // A black figure drawn over black: the whole screen marked, nothing new.
    mark_drawn(changes, -100, -100, 2000, 2000);
    // The marked box ran past all four edges, so marks have to be limited to the picture before
    // pixels are compared.
    EXPECT_FALSE(collect_changes(changes, pixels.data(), 256));
    EXPECT_TRUE(changes.rects.empty());
}

TEST(PictureChanges, OnlyTilesWithAChangedPixelComeOut) {
    Pixels pixels = blank();
    PictureChanges changes = showing(pixels);
    set_pixel(pixels, 5, 5, 3);       // tile (0, 0)
    set_pixel(pixels, 639, 479, 15);  // the last tile
    set_pixel(pixels, 320, 240, 1);   // tile (40, 30)
    mark_drawn(changes, 0, 0, 639, 479);
    ASSERT_TRUE(collect_changes(changes, pixels.data(), 256));
    ASSERT_EQ(changes.rects.size(), 3U);
    int area = 0;
    for (const ChangeRect& rect : changes.rects) {
        area += rect.width * rect.height;
    }
    // The three tiles lie apart and cannot join. A rect grown beyond its tile, or one sent twice,
    // would make the sum larger.
    EXPECT_EQ(area, 3 * change_tile_size * change_tile_size);
    EXPECT_TRUE(covered(changes.rects, 5, 5));
    EXPECT_TRUE(covered(changes.rects, 639, 479));
    EXPECT_TRUE(covered(changes.rects, 320, 240));
    // Taken as shown: the same picture again changes nothing.
    mark_drawn(changes, 0, 0, 639, 479);
    EXPECT_FALSE(collect_changes(changes, pixels.data(), 256));
}

TEST(PictureChanges, RunsJoinAcrossAndDown) {
    Pixels pixels = blank();
    PictureChanges changes = showing(pixels);
    // A filled block of 3 x 2 tiles is one rect.
    for (int y = 16; y < 32; ++y) {
        // Columns 24 to 47 and rows 16 to 31 begin and end on tile edges, so 3 by 2 tiles of 8
        // pixels change and no others.
        for (int x = 24; x < 48; ++x) {
            set_pixel(pixels, x, y, 9);
        }
    }
    // The last two arguments name the last pixel drawn, not the one after it.
    mark_drawn(changes, 24, 16, 47, 31);
    ASSERT_TRUE(collect_changes(changes, pixels.data(), 256));
    ASSERT_EQ(changes.rects.size(), 1U);
    const ChangeRect rect = changes.rects[0];
    EXPECT_EQ(rect.x, 24);
    EXPECT_EQ(rect.y, 16);
    EXPECT_EQ(rect.width, 24);
    EXPECT_EQ(rect.height, 16);
}

TEST(PictureChanges, TooManyRunsBecomeOneRectAroundThem) {
    Pixels pixels = blank();
    PictureChanges changes = showing(pixels);
    // Every other tile of the row is touched, so no two are neighbours and the runs stay separate.
    for (int x = 0; x < 640; x += 16) {  // 40 separate tiles in one row
        set_pixel(pixels, x, 100, 4);
    }
    mark_drawn(changes, 0, 0, 639, 479);
    // 40 runs exceed the limit of 10, which makes the collector fall back to one surrounding rect
    // instead of dropping some.
    ASSERT_TRUE(collect_changes(changes, pixels.data(), 10));
    ASSERT_EQ(changes.rects.size(), 1U);
    EXPECT_EQ(changes.rects[0].x, 0);
    // Row 100 lies in tile row 12, which begins at 96. The last touched tile begins at 624, so the
    // rect ends at 632 and not at the picture's edge.
    EXPECT_EQ(changes.rects[0].y, 96);
    EXPECT_EQ(changes.rects[0].width, 632);
    EXPECT_EQ(changes.rects[0].height, 8);
}

// Whatever is drawn, a display that copies the collected rects from the
// picture ends up with the picture itself.
TEST(PictureChanges, ADisplayCopyingTheRectsNeverKeepsAStalePixel) {
    // The fixed seed makes a failing frame come back on every run.
    std::mt19937 chance(7);
    Pixels pixels = blank();
    PictureChanges changes;
    Pixels display = blank();
    for (int frame = 0; frame < 300; ++frame) {
        const int dots = static_cast<int>(chance() % 400);
        for (int i = 0; i < dots; ++i) {
            const int x = static_cast<int>(chance() % picture_width);
            const int y = static_cast<int>(chance() % picture_height);
            set_pixel(pixels, x, y, static_cast<std::uint8_t>(chance() % 16));
            mark_drawn(changes, x, y, x, y);
        }
        // True for frames 50, 147 and 244, so losses happen amid ordinary frames.
        if (frame % 97 == 50) {
            show_whole_again(changes);
            display.assign(display.size(), 0xEE);  // the display lost its contents
        }
        // Odd frames allow only 4 rects, which tries the surrounding rect as well as exact tiles.
        // The result may be ignored, because a collect that finds nothing leaves the list empty.
        collect_changes(changes, pixels.data(), frame % 2 == 0 ? 256 : 4);
        for (const ChangeRect& rect : changes.rects) {
            for (int y = rect.y; y < rect.y + rect.height; ++y) {
                for (int x = rect.x; x < rect.x + rect.width; ++x) {
                    const auto at = static_cast<std::size_t>(y) * picture_width + static_cast<std::size_t>(x);
                    display[at] = pixels[at];
                }
            }
        }
        ASSERT_EQ(display, pixels) << "frame " << frame;
    }
}

// --- the changed pixels themselves ----------------------------------------

std::size_t index_of(int x, int y) { return static_cast<std::size_t>(y) * picture_width + static_cast<std::size_t>(x); }

// Paints the runs on `display` as a display would, and checks each run: on
// the picture, of one value, not empty, and (with `only_changes`) made only
// of pixels the display showed otherwise.
void paint(Pixels& display, const Pixels& pixels, const std::vector<ChangeRun>& runs, bool only_changes) {
    for (const ChangeRun& run : runs) {
        // A failed ASSERT leaves only this helper; the calling test goes on to compare the whole
        // display.
        ASSERT_GE(run.length, 1);
        ASSERT_GE(run.x, 0);
        ASSERT_LE(run.x + run.length, picture_width);
        ASSERT_LT(run.y, picture_height);
        for (int x = run.x; x < run.x + run.length; ++x) {
            const std::size_t at = index_of(x, run.y);
            ASSERT_EQ(pixels[at], run.value) << "(" << x << ", " << run.y << ")";
            if (only_changes) {
                // Must be checked before the pixel is painted below. It also catches overlapping
                // runs, since the second would find its value already there.
                ASSERT_NE(display[at], run.value) << "(" << x << ", " << run.y << ") painted again";
            }
            display[at] = run.value;
        }
    }
}

TEST(PictureRuns, TheWholePictureComesInRunsOfOneValueEach) {
    std::mt19937 chance(3);
    Pixels pixels = blank();
    for (std::uint8_t& pixel : pixels) {
        pixel = static_cast<std::uint8_t>(chance() % 3);  // many short runs
    }
    PictureChanges changes;
    std::vector<ChangeRun> runs;
    for (int pass = 0; pass < 2; ++pass) {  // the first collect, then after a loss
        ASSERT_TRUE(collect_runs(changes, pixels.data(), runs));
        // No pixel holds 0xEE, so any place the runs miss stays visible in the comparison.
        Pixels display(pixels.size(), 0xEE);
        paint(display, pixels, runs, false);
        EXPECT_EQ(display, pixels);
        for (std::size_t i = 1; i < runs.size(); ++i) {
            if (runs[i].y == runs[i - 1].y) {  // next to each other: the runs are as long as they can be
                EXPECT_EQ(runs[i].x, runs[i - 1].x + runs[i - 1].length);
                EXPECT_NE(runs[i].value, runs[i - 1].value);
            }
        }
        EXPECT_FALSE(collect_runs(changes, pixels.data(), runs));
        show_whole_again(changes);
    }
}

TEST(PictureRuns, RunsHoldExactlyThePixelsThatChanged) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 4>> spans;  // x, y, length, value
        std::size_t runs;
    };
    // The second row covers x 5 to 16, which crosses the tile edges at 8 and 16 and must still be
    // one run. In the gap row pixel 104 keeps its colour between 100 to 103 and 105 to 108, so
    // joining them would repaint it. Spans of value 0 match the blank picture: they are marked but
    // change nothing.
    const std::vector<Case> cases{
        {"one pixel at a tile's corner", {{7, 7, 1, 4}}, 1},
        {"a span across tiles and words", {{5, 9, 12, 6}}, 1},
        {"two values side by side", {{30, 2, 3, 1}, {33, 2, 3, 2}}, 2},
        {"a whole row", {{0, 479, 640, 15}}, 1},
        {"the last pixel", {{639, 479, 1, 8}}, 1},
        {"a gap of one keeps two runs", {{100, 50, 4, 3}, {105, 50, 4, 3}}, 2},
        {"drawn over in its own colour", {{200, 200, 8, 0}}, 0},
        {"changed tiles either side of a kept one", {{0, 3, 8, 2}, {8, 3, 8, 0}, {16, 3, 8, 2}}, 2},
        {"kept tiles either side of a changed one", {{96, 60, 8, 0}, {104, 60, 3, 9}, {107, 60, 13, 0}}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Pixels pixels = blank();
        PictureChanges changes = showing(pixels);
        for (const auto& [x, y, length, value] : test.spans) {
            for (int i = 0; i < length; ++i) {
                set_pixel(pixels, x + i, y, static_cast<std::uint8_t>(value));
            }
            mark_drawn(changes, x, y, x + length - 1, y);
        }
        std::vector<ChangeRun> runs;
        // The result must agree with the list: the span drawn in its own colour expects false and
        // no runs.
        EXPECT_EQ(collect_runs(changes, pixels.data(), runs), test.runs > 0);
        EXPECT_EQ(runs.size(), test.runs);
        // Starts as the blank picture the tracker took as shown, so paint can tell whether a run
        // repeats a pixel.
        Pixels display = blank();
        paint(display, pixels, runs, true);
        EXPECT_EQ(display, pixels);
        // Taken as shown: nothing comes out again.
        mark_drawn(changes, 0, 0, 639, 479);
        EXPECT_FALSE(collect_runs(changes, pixels.data(), runs));
    }
}

TEST(PictureRuns, AChangeOutsideTheMarksWaitsUntilItIsMarked) {
    Pixels pixels = blank();
    PictureChanges changes = showing(pixels);
    set_pixel(pixels, 400, 300, 5);
    set_pixel(pixels, 10, 10, 7);
    // Covers only the pixel at 10, 10. The one at 400, 300 has changed too, but no mark leads the
    // collector to it.
    mark_drawn(changes, 8, 8, 12, 12);
    std::vector<ChangeRun> runs;
    ASSERT_TRUE(collect_runs(changes, pixels.data(), runs));
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].x, 10);
    // This works only if the collect before did not record the unmarked pixel as shown; otherwise
    // no difference would be left to find.
    mark_drawn(changes, 400, 300, 400, 300);
    ASSERT_TRUE(collect_runs(changes, pixels.data(), runs));
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].x, 400);
    EXPECT_EQ(runs[0].value, 5);
}

// Whatever is drawn, a display that paints the runs ends up with the
// picture itself, and paints no pixel it already showed.
TEST(PictureRuns, ADisplayPaintingTheRunsNeverKeepsAStalePixel) {
    std::mt19937 chance(11);
    Pixels pixels = blank();
    PictureChanges changes;
    // Nothing has been shown yet, so the display starts with a value that no pixel has and the
    // first collect must fill all of it.
    Pixels display(pixels.size(), 0xEE);
    std::vector<ChangeRun> runs;
    for (int frame = 0; frame < 300; ++frame) {
        const int strokes = static_cast<int>(chance() % 200);
        for (int i = 0; i < strokes; ++i) {
            const int x = static_cast<int>(chance() % picture_width);
            const int y = static_cast<int>(chance() % picture_height);
            // Keeps the stroke in its row: at x 639 the length is cut to 1. A longer one would run
            // on into the next row, as set_pixel does not check.
            const int length = std::min(static_cast<int>(chance() % 20) + 1, picture_width - x);
            const auto value = static_cast<std::uint8_t>(chance() % 4);  // often the colour already there
            for (int j = 0; j < length; ++j) {
                set_pixel(pixels, x + j, y, value);
            }
            mark_drawn(changes, x, y, x + length - 1, y);
        }
        const bool lost = frame % 97 == 50;
        if (lost) {
            show_whole_again(changes);
            display.assign(display.size(), 0xEE);
        }
        // The same list serves all frames, so each collect has to replace its contents, not add to
        // them.
        collect_runs(changes, pixels.data(), runs);
        // In frame 0 and after a loss the whole picture is due, so the check for repainted pixels
        // applies to the other frames only.
        paint(display, pixels, runs, !lost && frame > 0);
        ASSERT_EQ(display, pixels) << "frame " << frame;
    }
}

}  // namespace
}  // namespace korvel::platform
