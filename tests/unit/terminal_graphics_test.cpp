// The terminal display's pure parts: answers told from keys, the picture's
// place in a text area, changed parts grown to cells and joined, and the
// encodings' levels, base64 and edit sizes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/terminal/kitty_image.h"
#include "platform/linux/terminal/sixel_image.h"
#include "platform/linux/terminal/terminal_geometry.h"
#include "platform/linux/terminal/terminal_replies.h"
#include "services/screen.h"

namespace korvel::platform {
namespace {

// Feeds literal bytes, small geometries and made-up pictures to the terminal code and compares the
// results with values worked out by hand, so no real terminal takes part. The reply tests go
// through one helper that passes the byte count explicitly. The geometry tests place the picture
// first and then use that placement to map changed rects to cells. The encoding tests append to a
// string: short outputs are compared whole, while the kitty output is parsed back and its edits
// counted over the rect.
TerminalReply reply_of(std::string_view bytes) {
    return match_reply(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The length is that of the answer alone, not of the input: the graphics OK case has 13 bytes but
// expects 12, leaving the trailing x for whatever follows. Sizes arrive height first, so 4;544;720
// must come back as width 720 and height 544.
struct ReplyCase {
    std::string_view bytes;
    ReplyKind kind;
    std::size_t length;
    bool sixel;
    int width;
    int height;
};

TEST(TerminalReplies, AnswersAreToldFromKeys) {
    const std::array<ReplyCase, 12> cases{{
        {"\x1b[?63;1;2;4;6;9;15;16;22;28c", ReplyKind::device_attributes, 28, true, 0, 0},
        {"\x1b[?62;c", ReplyKind::device_attributes, 7, false, 0, 0},
        {"\x1b[?1;2cq", ReplyKind::device_attributes, 7, false, 0, 0},
        {"\x1b[?64;14;44c", ReplyKind::device_attributes, 12, false, 0, 0},  // 14 and 44 are not 4
        {"\x1b_Gi=31;OK\x1b\\x", ReplyKind::graphics_ok, 12, false, 0, 0},
        {"\x1b_Gi=31;ENOENT:no such\x1b\\", ReplyKind::graphics_refused, 24, false, 0, 0},
        {"\x1b[4;544;720t", ReplyKind::text_area_size, 12, false, 720, 544},
        {"\x1b[6;16;8t", ReplyKind::cell_size, 9, false, 8, 16},
        {"\x1b[A", ReplyKind::none, 0, false, 0, 0},     // cursor up
        {"\x1b[4~", ReplyKind::none, 0, false, 0, 0},    // End
        {"\x1b[6;5~", ReplyKind::none, 0, false, 0, 0},  // Ctrl+Page Down
        {"\x1b_x", ReplyKind::none, 0, false, 0, 0},     // Alt+_ then x
    }};
    for (const ReplyCase& c : cases) {
        const TerminalReply reply = reply_of(c.bytes);
        // Drops the leading escape byte, so that a failure message does not send a live escape
        // sequence to the terminal showing it.
        SCOPED_TRACE(std::string(c.bytes.substr(1)));
        EXPECT_EQ(reply.kind, c.kind);
        // When nothing matched, only the kind is compared; the other fields are left unchecked.
        if (c.kind != ReplyKind::none) {
            EXPECT_EQ(reply.length, c.length);
            EXPECT_EQ(reply.sixel, c.sixel);
            EXPECT_EQ(reply.width, c.width);
            EXPECT_EQ(reply.height, c.height);
        }
    }
}

TEST(TerminalReplies, EveryBeginningOfAnAnswerWaitsForTheRest) {
    for (const std::string_view whole : {std::string_view("\x1b[?63;1;4c"), std::string_view("\x1b_Gi=31;OK\x1b\\"),
                                         std::string_view("\x1b[4;544;720t"), std::string_view("\x1b[6;16;8t")}) {
        // Stops one byte short of the whole, since the full answer has a kind of its own.
        for (std::size_t length = 1; length < whole.size(); ++length) {
            EXPECT_EQ(reply_of(whole.substr(0, length)).kind, ReplyKind::incomplete)
                << std::string(whole.substr(1)) << " cut at " << length;
        }
    }
    // The Escape key sends this same single byte, so an incomplete result does not by itself prove
    // that an answer is on its way.
    EXPECT_EQ(reply_of("\x1b").kind, ReplyKind::incomplete);
    // What never ends is no answer.
    EXPECT_EQ(reply_of("\x1b_G" + std::string(200, 'a')).kind, ReplyKind::none);
}

TEST(TerminalGeometry, LargestWholeScaleAboveOneSpareRowOnCellBounds) {
    struct Case {
        TerminalCells cells;
        bool fits = false;
        int scale = 0;
        int column = 0;
        int row = 0;
    };
    // In the first case 34 rows of 16 less the spare one leave 528. The column is (720-640)/2/8 =
    // 5, and the row (528-480)/2/16 = 1.5, rounded down to 1 so the picture starts on a cell
    // bound.
    const std::array<Case, 6> cases{{
        {{90, 34, 8, 16}, true, 1, 5, 1},   // 720 x 528 usable
        {{80, 31, 8, 16}, true, 1, 0, 0},   // exactly 640 x 480 above the spare row
        {{80, 30, 8, 16}, false, 0, 0, 0},  // no spare row
        {{80, 24, 8, 16}, false, 0, 0, 0},
        {{200, 60, 10, 20}, true, 2, 36, 5},  // 2000 x 1180: (2000-1280)/2/10, (1180-960)/2/20
        {{100, 40, 0, 0}, false, 0, 0, 0},    // cell size unknown
    }};
    // Cases that do not fit are checked too: their scale and position must all be zero.
    for (const Case& c : cases) {
        const TerminalPlacement place = place_in_terminal(c.cells);
        EXPECT_EQ(place.fits, c.fits) << c.cells.columns << " x " << c.cells.rows;
        EXPECT_EQ(place.scale, c.scale);
        EXPECT_EQ(place.column, c.column);
        EXPECT_EQ(place.row, c.row);
        EXPECT_EQ(place.x, c.column * c.cells.cell_width);
        EXPECT_EQ(place.y, c.row * c.cells.cell_height);
    }
}

TEST(TerminalGeometry, ChangedPartsGrowToCellsWithinThePicture) {
    // Cells of 9 x 18 at scale 1, the picture at column 0, row 1 (18 px).
    const TerminalCells cells{72, 30, 9, 18};
    const TerminalPlacement place = place_in_terminal(cells);
    ASSERT_TRUE(place.fits);
    ASSERT_EQ(place.x, 0);
    ASSERT_EQ(place.y, 18);
    // Pixels 8..15 of rows 8..15 lie in the text area at 8..15, 26..33:
    // columns 0 and 1, rows 1 and 2 of cells, so the picture's 0..17, 0..17.
    const ChangeRect grown = grow_to_cells(ChangeRect{8, 8, 8, 8}, cells, place);
    EXPECT_EQ(grown.x, 0);
    EXPECT_EQ(grown.y, 0);
    EXPECT_EQ(grown.width, 18);
    EXPECT_EQ(grown.height, 18);
    // At the right edge the last cell is cut at the picture's edge.
    const ChangeRect edge = grow_to_cells(ChangeRect{632, 472, 8, 8}, cells, place);
    // Columns 632 to 639 touch cells 70 and 71, which span 630 to 647, so the cut leaves 630 to
    // 639. Rows 472 to 479 lie at 490 to 497 in the text area, in cell row 27 starting at 486,
    // which is picture row 468.
    EXPECT_EQ(edge.x + edge.width, 640);
    EXPECT_EQ(edge.y + edge.height, 480);
    // Plain remainders work here because the picture itself starts on a cell corner.
    EXPECT_EQ(edge.x % 9, 0);
    EXPECT_EQ(edge.y % 18, 0);
}

TEST(TerminalGeometry, NearAndOverlappingRectsJoinFarOnesStay) {
    // The first two share a side and the third overlaps both, so their union is 16 x 24 at the
    // origin. The last two are far from it and from each other, which leaves three rects.
    std::vector<ChangeRect> rects{{0, 0, 8, 16}, {8, 0, 8, 16}, {4, 8, 8, 16}, {400, 400, 8, 16}, {600, 0, 8, 16}};
    join_near_rects(rects, 3 * 8 * 16);
    ASSERT_EQ(rects.size(), 3U);
    EXPECT_EQ(rects[0].x, 0);
    EXPECT_EQ(rects[0].width, 16);
    EXPECT_EQ(rects[0].height, 24);
}

TEST(TerminalEncodings, SixelLevelsAreTheNearestPerCent) {
    EXPECT_EQ(per_cent_of(0), 0);
    // 21 of 63 is 33.3 and 42 of 63 is 66.7, so cutting off the fraction would wrongly give 66 for
    // the second.
    EXPECT_EQ(per_cent_of(21), 33);
    EXPECT_EQ(per_cent_of(42), 67);
    EXPECT_EQ(per_cent_of(63), 100);
}

TEST(TerminalEncodings, SixelImageHasItsSizeAndOnlyTheColoursItUses) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(picture_width) * picture_height, 0);
    pixels[static_cast<std::size_t>(3) * picture_width + 2] = 6;  // one brown pixel
    const auto& palette = korvel::default_palette;
    std::string out;
    append_sixel_image(out, pixels.data(), palette.data(), 2, ChangeRect{0, 0, 16, 8});
    // At scale 2 the pixel covers shown columns 4 and 5, rows 6 and 7: the
    // second band's first two rows.
    EXPECT_EQ(out,
              "\x1bP0;1;0q\"1;1;16;8#0;2;0;0;0#6;2;67;33;0#0!16~-#0!4B?"
              "?!10B$#6!4?BB\x1b\\");
}

TEST(TerminalEncodings, Base64) {
    std::string out;
    const std::array<std::uint8_t, 3> man{'M', 'a', 'n'};
    // All three calls append to one string, and each pads its own end: three bytes need no
    // padding, two need one = and one needs two.
    append_base64(out, man.data(), 3);
    append_base64(out, man.data(), 2);
    append_base64(out, man.data(), 1);
    EXPECT_EQ(out, "TWFuTWE=TQ==");
}

// Every edit of a picture that does not compress stays within kitty's
// limit, and together the edits cover the rect exactly once.
TEST(TerminalEncodings, KittyEditsStayShortAndCoverTheRect) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(picture_width) * picture_height);
    // The fixed seed and wrapping unsigned arithmetic give the same picture on every run, so a
    // failure can be repeated.
    std::uint32_t noise = 12345;
    for (std::uint8_t& pixel : pixels) {
        noise = noise * 1103515245U + 12345U;
        pixel = static_cast<std::uint8_t>(noise >> 27U);
    }
    std::array<Rgb6, 16> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = Rgb6{static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(63 - i * 4), 7};
    }
    // As 24-bit colour this is 300 x 40 x 3 = 36000 bytes, or 48000 base64 characters before any
    // compression.
    const ChangeRect rect{6, 10, 300, 40};
    std::string out;
    append_kitty_edits(out, pixels.data(), palette.data(), 2, rect);
    const auto width_of_rect = static_cast<std::size_t>(rect.width);
    std::vector<int> covered(width_of_rect * static_cast<std::size_t>(rect.height), 0);
    std::size_t consumed = 0;
    while (consumed < out.size()) {
        // ESC _ G a=f,...,x=X,y=Y,s=W,v=H ; base64 ESC backslash
        ASSERT_EQ(out.compare(consumed, 3, "\x1b_G"), 0) << "at " << consumed;
        const std::size_t keys_end = out.find(';', consumed);
        // Base64 has neither a semicolon nor an escape byte, so the first of each after the start
        // marks the end of the keys and of the edit.
        const std::size_t end = out.find("\x1b\\", consumed);
        ASSERT_NE(keys_end, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        const std::string keys = out.substr(consumed + 3, keys_end - consumed - 3);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(keys.rfind("a=f,r=1,i=1,f=24,", 0), 0U) << keys;
        EXPECT_LE(end - keys_end - 1, most_edit_characters);
        // The comma in the search keeps a key from matching inside other text. A missing key gives
        // -1, which the size or bounds assertions below then reject.
        const auto value = [&keys](const std::string& key) {
            const std::size_t at = keys.find("," + key + "=");
            return at == std::string::npos ? -1 : std::stoi(keys.substr(at + key.size() + 2));
        };
        const int x = value("x");
        const int y = value("y");
        const int width = value("s");
        const int height = value("v");
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);
        for (int row = y; row < y + height; ++row) {
            for (int column = x; column < x + width; ++column) {
                // Must come before the count: a pixel outside the rect would index the wrong
                // counter or run past the vector.
                ASSERT_TRUE(row >= rect.y && row < rect.y + rect.height && column >= rect.x &&
                            column < rect.x + rect.width);
                ++covered[static_cast<std::size_t>(row - rect.y) * width_of_rect +
                          static_cast<std::size_t>(column - rect.x)];
            }
        }
        consumed = end + 2;
    }
    // Empty output would pass this check, but the counts below would then still be 0 and fail.
    EXPECT_EQ(consumed, out.size());
    // A 0 is a gap between edits and a 2 or more is an overlap.
    for (const int times : covered) {
        ASSERT_EQ(times, 1);
    }
}

}  // namespace
}  // namespace korvel::platform
