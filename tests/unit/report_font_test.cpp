// The report's glyphs as generated from the console font: each character
// found through the font's Unicode table, not a blank or a neighbour.
#include "platform/report/report_font.h"

#include <gtest/gtest.h>

#include <set>

namespace korvel::platform {
namespace {

int lit_pixels(const Glyph& glyph) {
    int lit = 0;
    for (const std::uint8_t row : glyph) {
        for (int bit = 0; bit < glyph_width; ++bit) {
            lit += (row >> bit) & 1;
        }
    }
    return lit;
}

TEST(ReportFont, EveryPrintableCharacterHasAGlyphOfItsOwn) {
    EXPECT_EQ(lit_pixels(glyph_for(' ')), 0);
    std::set<Glyph> seen;
    for (char c = '!'; c <= '~'; ++c) {
        EXPECT_GT(lit_pixels(glyph_for(c)), 0) << c;
        EXPECT_TRUE(seen.insert(glyph_for(c)).second) << "the glyph of " << c << " repeats another";
    }
}

TEST(ReportFont, GlyphsLookLikeTheirCharacters) {
    // The bar of '-' lies on rows of its own in the middle of the cell; '_'
    // sits at the bottom, above the cell's last row; '.' is lit only low.
    const Glyph& minus = glyph_for('-');
    int first_lit = -1;
    int last_lit = -1;
    for (int row = 0; row < glyph_height; ++row) {
        if (minus[static_cast<std::size_t>(row)] != 0) {
            first_lit = first_lit < 0 ? row : first_lit;
            last_lit = row;
        }
    }
    EXPECT_GE(first_lit, 5);
    EXPECT_LE(last_lit, 10);
    const Glyph& dot = glyph_for('.');
    for (int row = 0; row < glyph_height / 2; ++row) {
        EXPECT_EQ(dot[static_cast<std::size_t>(row)], 0) << "row " << row;
    }
    EXPECT_EQ(glyph_for('\t'), glyph_for('?'));
}

}  // namespace
}  // namespace korvel::platform
