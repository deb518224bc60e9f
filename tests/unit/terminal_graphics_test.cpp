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
#include "platform/linux/terminal/terminal_choice.h"
#include "platform/linux/terminal/terminal_geometry.h"
#include "platform/linux/terminal/terminal_replies.h"
#include "services/screen.h"

namespace korvel::platform {
namespace {

// The view's own length is passed on, so nothing depends on a closing zero byte; the cast gives
// the matcher unsigned bytes.
TerminalReply reply_of(std::string_view bytes) {
    return match_reply(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The length is what the answer itself takes up, without bytes that follow it. The image number
// has a default, so rows for answers without one leave it out.
struct ReplyCase {
    std::string_view bytes;
    ReplyKind kind;
    std::size_t length;
    bool sixel;
    int width;
    int height;
    int image = 0;
};

TEST(TerminalReplies, AnswersAreToldFromKeys) {
    // Two failures are kept apart: unusable is a whole answer that has a length to skip but tells
    // nothing of use, while none means the bytes are not an answer and may be keys. A byte after
    // the answer is not counted: the second row is 18 bytes long with length 17. Geometry tells
    // width before height, but the sizes starting with 4 and 6 tell height first, so 4;544;720 is
    // 720 wide.
    const std::array<ReplyCase, 24> cases{{
        {"\x1b[?2;0;1000;1000S", ReplyKind::graphics_geometry, 17, false, 1000, 1000},
        {"\x1b[?2;0;2560;1440Sk", ReplyKind::graphics_geometry, 17, false, 2560, 1440},
        {"\x1b[?2;3;0S", ReplyKind::unusable, 9, false, 0, 0},      // failure status
        {"\x1b[?2;0;1000S", ReplyKind::unusable, 12, false, 0, 0},  // no height
        // Another item than the one asked for, as some terminals answer.
        {"\x1b[?1;0;256S", ReplyKind::unusable, 11, false, 0, 0},
        {"\x1b[?1;3;0Sk", ReplyKind::unusable, 9, false, 0, 0},
        {"\x1b[?63;1;2;4;6;9;15;16;22;28c", ReplyKind::device_attributes, 28, true, 0, 0},
        {"\x1b[?62;c", ReplyKind::device_attributes, 7, false, 0, 0},
        {"\x1b[?1;2cq", ReplyKind::device_attributes, 7, false, 0, 0},
        {"\x1b[?64;14;44c", ReplyKind::device_attributes, 12, false, 0, 0},  // 14 and 44 are not 4
        {"\x1b_Gi=31;OK\x1b\\x", ReplyKind::graphics_ok, 12, false, 0, 0, 31},
        {"\x1b_Gi=32,r=1;OK\x1b\\", ReplyKind::graphics_ok, 16, false, 0, 0, 32},
        {"\x1b_Gr=1,i=7;OK\x1b\\", ReplyKind::graphics_ok, 15, false, 0, 0, 7},
        {"\x1b_G;OK\x1b\\", ReplyKind::graphics_ok, 8, false, 0, 0, 0},
        {"\x1b_Gi=31;ENOENT:no such\x1b\\", ReplyKind::graphics_refused, 24, false, 0, 0, 31},
        {"\x1b[4;544;720t", ReplyKind::text_area_size, 12, false, 720, 544},
        {"\x1b[6;16;8t", ReplyKind::cell_size, 9, false, 8, 16},
        {"\x1b[8;24;80t", ReplyKind::unusable, 10, false, 0, 0},  // another shape of size
        {"\x1b[4;544t", ReplyKind::unusable, 8, false, 0, 0},
        {"\x1b[A", ReplyKind::none, 0, false, 0, 0},     // cursor up
        {"\x1b[4~", ReplyKind::none, 0, false, 0, 0},    // End
        {"\x1b[6;5~", ReplyKind::none, 0, false, 0, 0},  // Ctrl+Page Down
        {"\x1b[1;2S", ReplyKind::none, 0, false, 0, 0},  // Shift+F4
        {"\x1b_x", ReplyKind::none, 0, false, 0, 0},     // Alt+_ then x
    }};
    for (const ReplyCase& c : cases) {
        const TerminalReply reply = reply_of(c.bytes);
        // The leading ESC is dropped so that the trace prints as plain text.
        SCOPED_TRACE(std::string(c.bytes.substr(1)));
        EXPECT_EQ(reply.kind, c.kind);
        // With no answer found there is nothing to skip or read, so the other fields are left
        // unchecked.
        if (c.kind != ReplyKind::none) {
            EXPECT_EQ(reply.length, c.length);
            EXPECT_EQ(reply.sixel, c.sixel);
            EXPECT_EQ(reply.width, c.width);
            EXPECT_EQ(reply.height, c.height);
            EXPECT_EQ(reply.image, c.image);
        }
    }
}

// Bytes may arrive in parts, so every cut must ask for more rather than be taken for a key. Only
// the ending decides in some cases: after ESC [ 4 there may come the rest of a size or the ~ of
// the End key. The terminator of a graphics answer is itself two bytes, and a cut between them has
// to wait too.
TEST(TerminalReplies, EveryBeginningOfAnAnswerWaitsForTheRest) {
    for (const std::string_view whole : {std::string_view("\x1b[?63;1;4c"), std::string_view("\x1b_Gi=31;OK\x1b\\"),
                                         std::string_view("\x1b[4;544;720t"), std::string_view("\x1b[6;16;8t"),
                                         std::string_view("\x1b[?2;0;1000;1000S"), std::string_view("\x1b[?1;3;0S"),
                                         std::string_view("\x1b[8;24;80t")}) {
        for (std::size_t length = 1; length < whole.size(); ++length) {
            EXPECT_EQ(reply_of(whole.substr(0, length)).kind, ReplyKind::incomplete)
                << std::string(whole.substr(1)) << " cut at " << length;
        }
    }
    // The Escape key sends this same byte, so the bytes alone cannot settle which it is.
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
    // One row is taken off the height before the scale is chosen. For 90 x 34 cells, 720 x 528
    // pixels hold scale 1; the column is (720 - 640) / 2 / 8 = 5, and the row is (528 - 480) / 2 /
    // 16 = 1, rounded down from 1.5.
    const std::array<Case, 6> cases{{
        {{90, 34, 8, 16}, true, 1, 5, 1},   // 720 x 528 usable
        {{80, 31, 8, 16}, true, 1, 0, 0},   // exactly 640 x 480 above the spare row
        {{80, 30, 8, 16}, false, 0, 0, 0},  // no spare row
        {{80, 24, 8, 16}, false, 0, 0, 0},
        {{200, 60, 10, 20}, true, 2, 36, 5},  // 2000 x 1180: (2000-1280)/2/10, (1180-960)/2/20
        {{100, 40, 0, 0}, false, 0, 0, 0},    // cell size unknown
    }};
    for (const Case& c : cases) {
        const TerminalPlacement place = place_in_terminal(c.cells, TerminalBounds{});
        EXPECT_EQ(place.fits, c.fits) << c.cells.columns << " x " << c.cells.rows;
        EXPECT_EQ(place.scale, c.scale);
        EXPECT_EQ(place.column, c.column);
        EXPECT_EQ(place.row, c.row);
        // The picture starts on a cell's corner, so it can lie off the exact centre: in the first
        // case at y = 16, not 24.
        EXPECT_EQ(place.x, c.column * c.cells.cell_width);
        EXPECT_EQ(place.y, c.row * c.cells.cell_height);
    }
}

TEST(TerminalGeometry, ScaleStaysWithinTheLargestImageAndTheScaleAsked) {
    struct Case {
        TerminalCells cells;
        TerminalBounds bounds;
        bool fits = false;
        int scale = 0;
        int column = 0;
        int row = 0;
    };
    // A zero in the bounds sets no limit. The usable 1600 x 1104 give scale 1 the column (1600 -
    // 640) / 2 / 8 = 60 and the row (1104 - 480) / 2 / 16 = 19, and scale 2 gives 20 and 4. An
    // image limit of 600 is below the picture's 640, so even scale 1 fails. With the huge cells
    // the bound of 4 makes a picture of 2560 x 1920, at column (60000 - 2560) / 2 / 300 = 95.
    const std::array<Case, 6> cases{{
        // 1600 x 1104 holds scale 2, but no image over 1000 x 1000 shows.
        {{200, 70, 8, 16}, {1000, 1000, 0}, true, 1, 60, 19},
        {{200, 70, 8, 16}, {1600, 1200, 0}, true, 2, 20, 4},
        {{200, 70, 8, 16}, {0, 0, 1}, true, 1, 60, 19},
        {{200, 70, 8, 16}, {600, 1000, 0}, false, 0, 0, 0},
        // Cells of 300 x 600 would give scale 73.
        {{200, 60, 300, 600}, {0, 0, 4}, true, 4, 95, 27},
        {{200, 60, 5000, 600}, {0, 0, 4}, false, 0, 0, 0},  // no believable cell
    }};
    for (const Case& c : cases) {
        const TerminalPlacement place = place_in_terminal(c.cells, c.bounds);
        SCOPED_TRACE(std::to_string(c.bounds.graphics_width) + " x " + std::to_string(c.bounds.graphics_height) +
                     ", at most " + std::to_string(c.bounds.most_scale));
        EXPECT_EQ(place.fits, c.fits);
        EXPECT_EQ(place.scale, c.scale);
        EXPECT_EQ(place.column, c.column);
        EXPECT_EQ(place.row, c.row);
    }
}

// The choice weighs what the terminal answered against what was asked for. Without a request kitty
// comes before sixel. A request for a protocol that is missing gives no graphics and a reason,
// with one exception: kitty asked of a terminal that ignores edits falls back to sixel if there is
// any, and then a message comes along with working graphics.
TEST(TerminalChoice, GraphicsAsAskedOrWhatIsMissing) {
    struct Case {
        const char* name;
        TerminalFindings findings;
        TerminalProtocol wanted;
        int most_scale;
        Graphics graphics;
        int scale;
        std::string_view missing;
    };
    const TerminalCells xterm{200, 70, 8, 16};
    const TerminalCells large{400, 100, 10, 20};  // 4000 x 1980
    using P = TerminalProtocol;
    // Fields left out of these initialisers keep their defaults, so each row names only what its
    // terminal told.
    const TerminalFindings kitty_and_sixel{.sixel = true, .kitty = true, .cells = large};
    const TerminalFindings sixel_untold{.sixel = true, .cells = xterm};
    // Answers the kitty query but not an edit, and shows sixel: only sixel works.
    const TerminalFindings edits_ignored{.sixel = true, .kitty_without_edits = true, .cells = large};
    // The sizes in the messages count the spare row: cells 20 high make the need 480 + 20 = 500,
    // and cells 16 high make it 496. The limit on sixel images concerns the picture alone, so
    // there the need is 480. Scale 4 in the large terminal comes from 1980 / 480, rounded down.
    const std::array<Case, 20> cases{{
        {"kitty first", kitty_and_sixel, P::any, 0, Graphics::kitty, 4, ""},
        {"kitty at most 2", kitty_and_sixel, P::any, 2, Graphics::kitty, 2, ""},
        {"sixel asked", kitty_and_sixel, P::sixel, 0, Graphics::sixel, 4, ""},
        {"sixel told 4000",
         {.sixel = true, .graphics_width = 4000, .graphics_height = 4000, .cells = large},
         P::any,
         0,
         Graphics::sixel,
         4,
         ""},
        // 1600 x 1104 holds scale 2: untold, the picture goes in pieces.
        {"xterm untold", sixel_untold, P::any, 0, Graphics::sixel, 2, ""},
        {"xterm told 1000",
         {.sixel = true, .graphics_width = 1000, .graphics_height = 1000, .cells = xterm},
         P::any,
         0,
         Graphics::sixel,
         1,
         ""},
        {"edits ignored", edits_ignored, P::any, 0, Graphics::sixel, 4, ""},
        {"edits ignored, kitty asked", edits_ignored, P::kitty, 0, Graphics::sixel, 4,
         "this terminal ignores kitty image edits; showing sixel graphics"},
        {"edits ignored, no sixel, kitty asked",
         {.kitty_without_edits = true, .cells = large},
         P::kitty,
         0,
         Graphics::none,
         0,
         "this terminal ignores kitty image edits"},
        {"edits ignored, no sixel",
         {.kitty_without_edits = true, .cells = large},
         P::any,
         0,
         Graphics::none,
         0,
         "this terminal shows neither sixel nor kitty graphics"},
        {"kitty asked, sixel only", sixel_untold, P::kitty, 0, Graphics::none, 0,
         "this terminal shows no kitty graphics"},
        {"sixel asked, kitty only",
         {.kitty = true, .cells = xterm},
         P::sixel,
         0,
         Graphics::none,
         0,
         "this terminal shows no sixel graphics"},
        {"plain",
         {.cells = xterm},
         P::any,
         0,
         Graphics::none,
         0,
         "this terminal shows neither sixel nor kitty graphics"},
        {"tmux",
         {.in_tmux = true, .cells = xterm},
         P::any,
         0,
         Graphics::none,
         0,
         "tmux passes no graphics through; run korvel outside tmux"},
        {"screen",
         {.in_screen = true, .cells = xterm},
         P::any,
         0,
         Graphics::none,
         0,
         "GNU screen passes no graphics through; run korvel outside screen"},
        {"screen, sixel asked",
         {.in_screen = true, .cells = xterm},
         P::sixel,
         0,
         Graphics::none,
         0,
         "GNU screen passes no graphics through; run korvel outside screen"},
        {"small kitty",
         {.kitty = true, .cells = {50, 15, 10, 20}},
         P::any,
         0,
         Graphics::none,
         0,
         "the terminal is 500 \u00d7 300 pixels; the picture needs 640 \u00d7 500"},
        {"no spare row",
         {.sixel = true, .cells = {80, 30, 8, 16}},
         P::any,
         0,
         Graphics::none,
         0,
         "the terminal is 640 \u00d7 480 pixels; the picture needs 640 \u00d7 496"},
        {"small images",
         {.sixel = true, .graphics_width = 600, .graphics_height = 400, .cells = xterm},
         P::any,
         0,
         Graphics::none,
         0,
         "the terminal shows sixel images of at most 600 \u00d7 400 pixels; the picture needs 640 \u00d7 480"},
        {"size untold",
         {.sixel = true, .cells = {80, 30, 0, 0}},
         P::any,
         0,
         Graphics::none,
         0,
         "the terminal does not tell its size in pixels"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TerminalChoice choice = choose_terminal_graphics(c.findings, c.wanted, c.most_scale);
        EXPECT_EQ(choice.graphics, c.graphics);
        // The message is compared even when graphics were found, as the fallback to sixel has one.
        EXPECT_EQ(choice.missing, c.missing);
        // Without graphics the place means nothing, so it is not looked at.
        if (c.graphics != Graphics::none) {
            EXPECT_TRUE(choice.place.fits);
            EXPECT_EQ(choice.place.scale, c.scale);
        }
    }
}

TEST(TerminalChoice, UntoldLimitSendsPiecesNoLargerThanXtermShows) {
    // A terminal that names no image limit is not taken to have none: pieces are held to an
    // assumed size, while the scale is still chosen from the cells. Once a limit is told, the
    // pieces take that limit, even though it is larger than the picture at scale 2, 1280 x 960.
    TerminalFindings untold{.sixel = true, .cells = {200, 70, 8, 16}};
    const TerminalChoice choice = choose_terminal_graphics(untold, TerminalProtocol::any, 0);
    EXPECT_EQ(choice.piece_width, assumed_graphics_width);
    EXPECT_EQ(choice.piece_height, assumed_graphics_height);
    TerminalFindings told = untold;
    told.graphics_width = 1600;
    told.graphics_height = 1200;
    const TerminalChoice told_choice = choose_terminal_graphics(told, TerminalProtocol::any, 0);
    EXPECT_EQ(told_choice.piece_width, 1600);
    EXPECT_EQ(told_choice.piece_height, 1200);
}

TEST(TerminalGeometry, PiecesCoverTheRectOnCellBoundsWithinTheLimit) {
    struct Case {
        ChangeRect rect{};
        TerminalCells cells{};
        int most = 0;
        std::size_t count = 0;
    };
    // The count is pieces across times pieces down. In the third row 52 cells of 19 make 988, the
    // most that stays within 1000, so two across and two down give 4. In the last a single cell
    // exceeds the limit, and 2560 / 300 and 1920 / 600, rounded up, give 9 * 4 = 36.
    const std::array<Case, 4> cases{{
        {{0, 0, 1280, 960}, {200, 70, 8, 16}, 1000, 2},      // 992 wide, then the rest
        {{80, 32, 640, 480}, {200, 70, 8, 16}, 1000, 1},     // small enough already
        {{0, 0, 1280, 1920}, {200, 70, 10, 19}, 1000, 4},    // 1000 x 988 and the rest
        {{0, 0, 2560, 1920}, {200, 70, 300, 600}, 100, 36},  // cells larger than the limit: a cell a piece
    }};
    for (const Case& c : cases) {
        std::vector<ChangeRect> pieces;
        cut_into_pieces(c.rect, c.cells, c.most, c.most, pieces);
        SCOPED_TRACE(std::to_string(c.rect.width) + " x " + std::to_string(c.rect.height));
        EXPECT_EQ(pieces.size(), c.count);
        // Adding up the areas finds gaps, since no piece may reach outside the rect. The cast
        // widens the product before it is formed.
        long covered = 0;
        for (const ChangeRect& piece : pieces) {
            covered += static_cast<long>(piece.width) * piece.height;
            // The limit gives way to the cell: a piece is never cut smaller than one cell, so with
            // cells of 300 x 600 it may be larger than the 100 asked for.
            EXPECT_TRUE(piece.width <= std::max(c.most, c.cells.cell_width));
            EXPECT_TRUE(piece.height <= std::max(c.most, c.cells.cell_height));
            // Cell bounds are measured from the rect's own corner, which is why the second case
            // may start at (80, 32).
            EXPECT_EQ((piece.x - c.rect.x) % c.cells.cell_width, 0);
            EXPECT_EQ((piece.y - c.rect.y) % c.cells.cell_height, 0);
            EXPECT_TRUE(piece.x + piece.width <= c.rect.x + c.rect.width);
            EXPECT_TRUE(piece.y + piece.height <= c.rect.y + c.rect.height);
        }
        EXPECT_EQ(covered, static_cast<long>(c.rect.width) * c.rect.height);  // no overlaps, given the bounds
    }
}

TEST(TerminalGeometry, ChangedPartsGrowToCellsWithinThePicture) {
    // Cells of 9 x 18 at scale 1, the picture at column 0, row 1 (18 px).
    const TerminalCells cells{72, 30, 9, 18};
    const TerminalPlacement place = place_in_terminal(cells, TerminalBounds{});
    // The expected values below rest on this place: 72 * 9 = 648 leaves 4 pixels at the left, less
    // than a cell, so the column is 0. Of the usable 29 * 18 = 522 rows, 21 lie above the picture,
    // which gives row 1.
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
    // Worked through, the part grows to x = 630, the start of column 70, and to y = 468, where
    // cell row 27 begins at 486 in the text area. Whole cells would reach 648 and 486, so both
    // ends are cut, leaving 10 x 12 pixels.
    EXPECT_EQ(edge.x + edge.width, 640);
    EXPECT_EQ(edge.y + edge.height, 480);
    EXPECT_EQ(edge.x % 9, 0);
    EXPECT_EQ(edge.y % 18, 0);
}

TEST(TerminalGeometry, NearAndOverlappingRectsJoinFarOnesStay) {
    // The first two rects lie side by side and the third overlaps both, reaching down to 24.
    // Joined, they become the smallest rect around them, 16 x 24, while the last two are too far
    // off to be joined.
    std::vector<ChangeRect> rects{{0, 0, 8, 16}, {8, 0, 8, 16}, {4, 8, 8, 16}, {400, 400, 8, 16}, {600, 0, 8, 16}};
    join_near_rects(rects, 3 * 8 * 16);
    ASSERT_EQ(rects.size(), 3U);
    EXPECT_EQ(rects[0].x, 0);
    EXPECT_EQ(rects[0].width, 16);
    EXPECT_EQ(rects[0].height, 24);
}

// The levels are rounded, not cut off: 42 * 100 / 63 is 66.7 and has to give 67.
TEST(TerminalEncodings, SixelLevelsAreTheNearestPerCent) {
    EXPECT_EQ(per_cent_of(0), 0);
    EXPECT_EQ(per_cent_of(21), 33);
    EXPECT_EQ(per_cent_of(42), 67);
    EXPECT_EQ(per_cent_of(63), 100);
}

TEST(TerminalEncodings, SixelImageHasItsSizeAndOnlyTheColoursItUses) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(picture_width) * picture_height, 0);
    // Pixel (2, 3) is chosen so that its doubled rows fall at the start of a sixel band, rows 6
    // and 7.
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

TEST(TerminalGeometry, PiecesGrowByWholeCellsToWholeBands) {
    struct Case {
        ChangeRect piece{};
        int most_height = 0;
        ChangeRect expected{};
    };
    const TerminalCells cells{170, 64, 8, 17};
    // A piece has to be a multiple of six rows high and still begin on a cell's edge. Cells of 17
    // meet bands of 6 only every 102 rows, hence 17 grows to 102. At the bottom the last cell is
    // cut to 8 rows, and 8 + 2 * 17 = 42 is a multiple of six, so that piece grows upward by two
    // cells. With a limit of 40 those 42 rows do not fit, and the piece comes back unchanged.
    const std::array<Case, 7> cases{{
        {{0, 34, 64, 17}, 1000, {0, 34, 64, 102}},    // five cells more below
        {{0, 952, 64, 8}, 1000, {0, 918, 64, 42}},    // at the bottom: two cells higher
        {{0, 0, 64, 960}, 1000, {0, 0, 64, 960}},     // whole bands already
        {{0, 918, 64, 34}, 1000, {0, 918, 64, 42}},   // a cell more, cut at the picture's bottom
        {{0, 901, 64, 51}, 1000, {0, 850, 64, 102}},  // three cells higher
        {{0, 952, 64, 8}, 40, {0, 952, 64, 8}},       // no room to grow
        {{0, 0, 64, 17}, 17, {0, 0, 64, 17}},
    }};
    for (const Case& c : cases) {
        const ChangeRect piece = whole_bands(c.piece, cells, 960, c.most_height);
        SCOPED_TRACE(std::to_string(c.piece.y) + " + " + std::to_string(c.piece.height));
        EXPECT_EQ(piece.x, c.expected.x);
        EXPECT_EQ(piece.y, c.expected.y);
        EXPECT_EQ(piece.width, c.expected.width);
        EXPECT_EQ(piece.height, c.expected.height);
    }
}

TEST(TerminalEncodings, Base64) {
    // One string takes all three results, which also shows that the call appends. Three bytes need
    // no padding, two need one = and one needs two.
    std::string out;
    const std::array<std::uint8_t, 3> man{'M', 'a', 'n'};
    append_base64(out, man.data(), 3);
    append_base64(out, man.data(), 2);
    append_base64(out, man.data(), 1);
    EXPECT_EQ(out, "TWFuTWE=TQ==");
}

// Every edit of a picture that does not compress stays within kitty's
// limit, and together the edits cover the rect exactly once.
TEST(TerminalEncodings, KittyEditsStayShortAndCoverTheRect) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(picture_width) * picture_height);
    // The starting value is fixed, so every run gets the same noise, and the unsigned product
    // wraps around by rule.
    std::uint32_t noise = 12345;
    for (std::uint8_t& pixel : pixels) {
        noise = noise * 1103515245U + 12345U;
        pixel = static_cast<std::uint8_t>(noise >> 27U);
    }
    std::array<Rgb6, 16> palette{};
    // The levels stay within 0 to 63: red climbs from 0 to 60 while green falls from 63 to 3, so
    // no two entries are alike.
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = Rgb6{static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(63 - i * 4), 7};
    }
    const ChangeRect rect{6, 10, 300, 40};
    std::string out;
    append_kitty_edits(out, pixels.data(), palette.data(), 2, rect);
    const auto width_of_rect = static_cast<std::size_t>(rect.width);
    // One counter for each pixel of the rect; every edit adds one to those it covers.
    std::vector<int> covered(width_of_rect * static_cast<std::size_t>(rect.height), 0);
    std::size_t consumed = 0;
    while (consumed < out.size()) {
        // ESC _ G a=f,...,x=X,y=Y,s=W,v=H ; base64 ESC backslash
        ASSERT_EQ(out.compare(consumed, 3, "\x1b_G"), 0) << "at " << consumed;
        // Searching for the first ; and the first ESC backslash is enough, since base64 contains
        // neither character.
        const std::size_t keys_end = out.find(';', consumed);
        const std::size_t end = out.find("\x1b\\", consumed);
        ASSERT_NE(keys_end, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        const std::string keys = out.substr(consumed + 3, keys_end - consumed - 3);
        // Looking backwards from position 0 can match only at the very start, so this tests for a
        // prefix.
        EXPECT_EQ(keys.rfind("a=f,r=1,i=1,f=24,", 0), 0U) << keys;
        // The difference is the base64 text alone, without the semicolon and the terminator.
        EXPECT_LE(end - keys_end - 1, most_edit_characters);
        // The comma is part of the search, so that a key is matched whole, and the 2 added to its
        // length skips the comma and the equals sign. A missing key gives -1, which for a width or
        // height fails the assertions below.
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
                // This has to come before the count: a pixel outside the rect would index beyond
                // the counters.
                ASSERT_TRUE(row >= rect.y && row < rect.y + rect.height && column >= rect.x &&
                            column < rect.x + rect.width);
                ++covered[static_cast<std::size_t>(row - rect.y) * width_of_rect +
                          static_cast<std::size_t>(column - rect.x)];
            }
        }
        // Steps over the two bytes of the terminator, so the next edit must begin right there.
        consumed = end + 2;
    }
    EXPECT_EQ(consumed, out.size());
    // A count of 0 would be a gap between edits and 2 an overlap.
    for (const int times : covered) {
        ASSERT_EQ(times, 1);
    }
}

}  // namespace
}  // namespace korvel::platform
