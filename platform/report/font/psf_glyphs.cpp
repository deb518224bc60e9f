// Build-time tool: reads a PC Screen Font (PSF 1 or 2, 8 pixels wide, 16
// high) and writes the C++ source of the report's glyphs for the printable
// ASCII characters, found through the font's Unicode table.
//
//   korvel-psf-glyphs FONT.psf OUTPUT.cpp
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t first_character = 32;
constexpr std::uint32_t last_character = 126;
constexpr std::uint32_t glyph_height = 16;

struct Font {
    std::uint32_t glyph_count = 0;
    std::uint32_t glyph_bytes = 0;
    std::size_t glyphs_at = 0;
    std::size_t table_at = 0;  // 0: no Unicode table
    bool utf8_table = false;   // PSF 2 keeps its table in UTF-8
};

std::uint32_t little_endian(const std::vector<std::uint8_t>& data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8U |
           static_cast<std::uint32_t>(data[at + 2]) << 16U | static_cast<std::uint32_t>(data[at + 3]) << 24U;
}

std::optional<Font> read_header(const std::vector<std::uint8_t>& data) {
    Font font;
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        font.glyph_count = (data[2] & 0x01U) != 0 ? 512 : 256;
        font.glyph_bytes = data[3];
        font.glyphs_at = 4;
        if ((data[2] & 0x02U) != 0) {
            font.table_at = font.glyphs_at + static_cast<std::size_t>(font.glyph_count) * font.glyph_bytes;
        }
        if (font.glyph_bytes != glyph_height) {
            return std::nullopt;
        }
    } else if (data.size() >= 32 && little_endian(data, 0) == 0x864AB572U) {
        const std::uint32_t header_size = little_endian(data, 8);
        const std::uint32_t flags = little_endian(data, 12);
        font.glyph_count = little_endian(data, 16);
        font.glyph_bytes = little_endian(data, 20);
        const std::uint32_t height = little_endian(data, 24);
        const std::uint32_t width = little_endian(data, 28);
        if (width != 8 || height != glyph_height || font.glyph_bytes != glyph_height) {
            return std::nullopt;
        }
        font.glyphs_at = header_size;
        if ((flags & 1U) != 0) {
            font.table_at = font.glyphs_at + static_cast<std::size_t>(font.glyph_count) * font.glyph_bytes;
            font.utf8_table = true;
        }
    } else {
        return std::nullopt;
    }
    if (font.glyphs_at + static_cast<std::size_t>(font.glyph_count) * font.glyph_bytes > data.size()) {
        return std::nullopt;
    }
    return font;
}

// For each character 32..126, the glyph that shows it.
std::array<std::uint32_t, last_character + 1> glyph_of_character(const std::vector<std::uint8_t>& data,
                                                                 const Font& font) {
    std::array<std::uint32_t, last_character + 1> glyph{};
    std::array<bool, last_character + 1> found{};
    if (font.table_at == 0) {
        for (std::uint32_t c = first_character; c <= last_character; ++c) {
            glyph[c] = c;
            found[c] = true;
        }
        return glyph;
    }
    std::uint32_t current = 0;
    std::size_t at = font.table_at;
    bool in_sequence = false;
    while (at < data.size() && current < font.glyph_count) {
        std::uint32_t code = 0;
        if (font.utf8_table) {
            const std::uint8_t byte = data[at];
            if (byte == 0xFF) {
                ++current;
                ++at;
                in_sequence = false;
                continue;
            }
            if (byte == 0xFE) {
                in_sequence = true;
                ++at;
                continue;
            }
            std::size_t extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
            code = extra == 0 ? byte : byte & (0x3FU >> extra);
            ++at;
            for (; extra > 0 && at < data.size(); --extra, ++at) {
                code = code << 6U | (data[at] & 0x3FU);
            }
        } else {
            if (at + 1 >= data.size()) {
                break;
            }
            code = static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8U;
            at += 2;
            if (code == 0xFFFF) {
                ++current;
                in_sequence = false;
                continue;
            }
            if (code == 0xFFFE) {
                in_sequence = true;
                continue;
            }
        }
        if (!in_sequence && code >= first_character && code <= last_character && !found[code]) {
            glyph[code] = current;
            found[code] = true;
        }
    }
    for (std::uint32_t c = first_character; c <= last_character; ++c) {
        if (!found[c]) {
            std::fprintf(stderr, "korvel-psf-glyphs: the font has no glyph for character %u\n", c);
            glyph[c] = 0;
        }
    }
    return glyph;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: korvel-psf-glyphs FONT.psf OUTPUT.cpp\n", stderr);
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    const std::optional<Font> font = read_header(data);
    if (!font) {
        std::fprintf(stderr, "korvel-psf-glyphs: %s is no 8 x 16 PSF font\n", argv[1]);
        return 1;
    }
    const auto glyph = glyph_of_character(data, *font);
    std::string out =
        "// Generated at build time from a console font; do not edit.\n"
        "#include \"platform/report/report_font.h\"\n\n"
        "namespace korvel::platform {\n\n"
        "const std::array<Glyph, report_glyph_count> report_glyphs{{\n";
    for (std::uint32_t c = first_character; c <= last_character; ++c) {
        out += "    {{";
        const std::size_t begin = font->glyphs_at + static_cast<std::size_t>(glyph[c]) * font->glyph_bytes;
        for (std::uint32_t row = 0; row < glyph_height; ++row) {
            out += std::to_string(data[begin + row]);
            out += row + 1 < glyph_height ? ", " : "";
        }
        out += "}},\n";
    }
    out += "}};\n\n}  // namespace korvel::platform\n";
    std::ofstream output(argv[2], std::ios::binary);
    output << out;
    return output ? 0 : 1;
}
