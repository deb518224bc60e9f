#include "platform/keys/terminal_keys.h"

#include <array>

#include "platform/keys/pc_scan_codes.h"

namespace korvel::platform {
namespace {

using pc::Modifier;
using pc::Movement;

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t question_mark = '?';

// Unicode code points of the PC character set's upper half, 128 to 255.
constexpr std::array<std::uint16_t, 128> pc_upper_half{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

DecodedKey character(std::uint8_t code, std::size_t length) { return DecodedKey{Key{code, 0}, length}; }
DecodedKey scan(std::uint8_t code, std::size_t length) { return DecodedKey{Key{0, code}, length}; }

// The PC character for a code point, '?' when the PC set has none.
std::uint8_t pc_character(std::uint32_t code_point) {
    if (code_point < 0x80) {
        return static_cast<std::uint8_t>(code_point);
    }
    for (std::size_t i = 0; i < pc_upper_half.size(); ++i) {
        if (pc_upper_half[i] == code_point) {
            return static_cast<std::uint8_t>(0x80 + i);
        }
    }
    return question_mark;
}

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0U) == 0x80U; }

// Continuation bytes a UTF-8 lead byte announces; 0 for a byte that leads
// nothing (ASCII, a stray continuation byte, or an invalid lead).
std::size_t continuation_count(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 3;
    }
    return 0;
}

// Continuation bytes present after the lead, up to `needed`.
std::size_t continuations_present(const std::uint8_t* bytes, std::size_t count, std::size_t needed) {
    std::size_t present = 0;
    while (present < needed && 1 + present < count && is_continuation(bytes[1 + present])) {
        ++present;
    }
    return present;
}

DecodedKey decode_plain(const std::uint8_t* bytes, std::size_t count) {
    const std::uint8_t byte = bytes[0];
    if (byte == 0x7F) {
        return character(8, 1);  // the Backspace key
    }
    if (byte == 0) {
        return scan(3, 1);  // Ctrl+2 (Ctrl+@)
    }
    const std::size_t needed = continuation_count(byte);
    if (needed == 0 || continuations_present(bytes, count, needed) < needed) {
        return character(byte, 1);
    }
    std::uint32_t code_point = byte & (0x3FU >> needed);
    for (std::size_t i = 1; i <= needed; ++i) {
        code_point = (code_point << 6U) | (bytes[i] & 0x3FU);
    }
    return character(pc_character(code_point), 1 + needed);
}

// xterm's modifier parameter: 1 + (shift 1, alt 2, control 4).
Modifier modifier_from(unsigned parameter) {
    if (parameter < 2) {
        return Modifier::none;
    }
    const unsigned bits = parameter - 1;
    if ((bits & 4U) != 0) {
        return Modifier::control;
    }
    if ((bits & 2U) != 0) {
        return Modifier::alt;
    }
    if ((bits & 1U) != 0) {
        return Modifier::shift;
    }
    return Modifier::none;
}

// A final letter that names a cursor key (CSI and SS3 forms alike).
bool movement_for_letter(std::uint8_t final_byte, Movement& movement) {
    switch (final_byte) {
    case 'A': movement = Movement::up; return true;
    case 'B': movement = Movement::down; return true;
    case 'C': movement = Movement::right; return true;
    case 'D': movement = Movement::left; return true;
    case 'H': movement = Movement::home; return true;
    case 'F': movement = Movement::end; return true;
    case 'E': movement = Movement::centre; return true;
    default: return false;
    }
}

// The number of the ESC [ n ~ forms: editing keys and F1 to F12.
bool tilde_key(unsigned number, Modifier modifier, std::uint8_t& code) {
    switch (number) {
    case 1:
    case 7: code = pc::movement_scan(Movement::home, modifier); return true;
    case 2: code = pc::movement_scan(Movement::insert, modifier); return true;
    case 3: code = pc::movement_scan(Movement::erase, modifier); return true;
    case 4:
    case 8: code = pc::movement_scan(Movement::end, modifier); return true;
    case 5: code = pc::movement_scan(Movement::page_up, modifier); return true;
    case 6: code = pc::movement_scan(Movement::page_down, modifier); return true;
    default: break;
    }
    int function = 0;
    if (number >= 11 && number <= 15) {
        function = static_cast<int>(number) - 10;
    } else if (number >= 17 && number <= 21) {
        function = static_cast<int>(number) - 11;
    } else if (number == 23 || number == 24) {
        function = static_cast<int>(number) - 12;
    } else {
        return false;
    }
    code = pc::function_scan(function, modifier);
    return true;
}

// Parameters of a control sequence: numbers separated by ';'.
struct Parameters {
    std::array<unsigned, 2> values{0, 0};
    std::size_t count = 0;
    bool private_marker = false;  // a '<', '=', '>' or '?' among them
};

Parameters parse_parameters(const std::uint8_t* bytes, std::size_t begin, std::size_t end) {
    Parameters parameters;
    bool in_number = false;
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte >= '0' && byte <= '9') {
            if (parameters.count < parameters.values.size()) {
                unsigned& value = parameters.values[parameters.count];
                value = value > 9999 ? value : value * 10 + (byte - '0');
            }
            in_number = true;
        } else if (byte == ';' || byte == ':') {
            ++parameters.count;
            in_number = false;
        } else {
            parameters.private_marker = true;
        }
    }
    if (in_number) {
        ++parameters.count;
    }
    return parameters;
}

// A whole, well-formed control sequence: ESC [ parameters intermediates final.
DecodedKey control_sequence_key(const std::uint8_t* bytes, std::size_t parameters_end, std::size_t final_at) {
    const DecodedKey unknown = character(escape, final_at + 1);
    const std::uint8_t final_byte = bytes[final_at];
    const Parameters parameters = parse_parameters(bytes, 2, parameters_end);
    if (parameters.private_marker || parameters_end != final_at) {
        return unknown;
    }
    const std::size_t length = final_at + 1;
    Movement movement{};
    if (movement_for_letter(final_byte, movement)) {
        return scan(pc::movement_scan(movement, modifier_from(parameters.values[1])), length);
    }
    if (final_byte >= 'P' && final_byte <= 'S') {
        return scan(pc::function_scan(final_byte - 'P' + 1, modifier_from(parameters.values[1])), length);
    }
    if (final_byte == 'Z') {
        return scan(pc::tab_scan, length);  // Shift+Tab
    }
    // rxvt: Shift+cursor as lower-case finals.
    if (final_byte >= 'a' && final_byte <= 'd') {
        movement_for_letter(static_cast<std::uint8_t>(final_byte - 'a' + 'A'), movement);
        return scan(pc::movement_scan(movement, Modifier::shift), length);
    }
    Modifier modifier = Modifier::none;
    if (final_byte == '~') {
        modifier = modifier_from(parameters.values[1]);
    } else if (final_byte == '^' || final_byte == '@') {
        modifier = Modifier::control;  // rxvt
    } else if (final_byte == '$') {
        modifier = Modifier::shift;  // rxvt
    } else {
        return unknown;
    }
    std::uint8_t code = 0;
    if (!tilde_key(parameters.values[0], modifier, code)) {
        return unknown;
    }
    return scan(code, length);
}

bool is_parameter_byte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate_byte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_final_byte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// Where the parameters of a control sequence starting at bytes[2] end, and
// where its final byte stands; `final_at` is count when the bytes run out
// first, and the position of the offending byte when one breaks the form.
struct SequenceShape {
    std::size_t parameters_end;
    std::size_t final_at;
    bool complete;
};

SequenceShape shape_of_control_sequence(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 2;
    while (i < count && is_parameter_byte(bytes[i])) {
        ++i;
    }
    const std::size_t parameters_end = i;
    while (i < count && is_intermediate_byte(bytes[i])) {
        ++i;
    }
    return SequenceShape{parameters_end, i, i < count && is_final_byte(bytes[i])};
}

// ESC [ ...: the Linux console's ESC [ [ A to E for F1 to F5, or a control
// sequence. A sequence that breaks off is Alt+[ and the bytes after it keys
// of their own.
DecodedKey decode_control_sequence(const std::uint8_t* bytes, std::size_t count) {
    const DecodedKey alt_bracket = scan(pc::alt_scan('['), 2);
    if (count >= 4 && bytes[2] == '[' && bytes[3] >= 'A' && bytes[3] <= 'E') {
        return scan(pc::function_scan(bytes[3] - 'A' + 1, Modifier::none), 4);
    }
    if (count == 3 && bytes[2] == '[') {
        return alt_bracket;
    }
    const SequenceShape shape = shape_of_control_sequence(bytes, count);
    if (!shape.complete) {
        return alt_bracket;
    }
    return control_sequence_key(bytes, shape.parameters_end, shape.final_at);
}

// ESC O ...: cursor keys in application mode, F1 to F4, the keypad's Enter,
// and the modified F1 to F4 of some terminals (ESC O 5 P).
DecodedKey decode_single_shift(const std::uint8_t* bytes, std::size_t count) {
    const DecodedKey alt_o = scan(pc::alt_scan('O'), 2);
    std::size_t i = 2;
    while (i < count && bytes[i] >= '0' && bytes[i] <= '9' && i < 4) {
        ++i;
    }
    if (i >= count || !is_final_byte(bytes[i])) {
        return alt_o;
    }
    const std::uint8_t final_byte = bytes[i];
    const std::size_t length = i + 1;
    const Parameters parameters = parse_parameters(bytes, 2, i);
    const Modifier modifier = modifier_from(parameters.values[0]);
    Movement movement{};
    if (movement_for_letter(final_byte, movement)) {
        return scan(pc::movement_scan(movement, modifier), length);
    }
    if (final_byte >= 'P' && final_byte <= 'S') {
        return scan(pc::function_scan(final_byte - 'P' + 1, modifier), length);
    }
    // rxvt: Ctrl+cursor as lower-case finals.
    if (final_byte >= 'a' && final_byte <= 'd') {
        movement_for_letter(static_cast<std::uint8_t>(final_byte - 'a' + 'A'), movement);
        return scan(pc::movement_scan(movement, Modifier::control), length);
    }
    if (final_byte == 'M') {
        return character(13, length);  // the keypad's Enter
    }
    return character(escape, length);
}

// ESC then one byte: Alt with that key, as terminals send it.
DecodedKey decode_alt(std::uint8_t byte) {
    if (byte == 0x7F || byte == 8) {
        return scan(pc::backspace_scan, 2);
    }
    if (byte == 13 || byte == 10) {
        return scan(pc::enter_scan, 2);
    }
    if (byte == 9) {
        return scan(pc::alt_tab_scan, 2);
    }
    if (const std::uint8_t code = pc::alt_scan(byte); code != 0) {
        return scan(code, 2);
    }
    return character(escape, 1);
}

}  // namespace

DecodedKey decode_terminal_key(const std::uint8_t* bytes, std::size_t count) {
    if (bytes[0] != escape) {
        return decode_plain(bytes, count);
    }
    if (count == 1) {
        return character(escape, 1);
    }
    switch (bytes[1]) {
    case '[': return decode_control_sequence(bytes, count);
    case 'O': return decode_single_shift(bytes, count);
    default: return decode_alt(bytes[1]);
    }
}

bool terminal_key_incomplete(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) {
        return false;
    }
    if (bytes[0] != escape) {
        const std::size_t needed = continuation_count(bytes[0]);
        const std::size_t present = continuations_present(bytes, count, needed);
        return present < needed && present + 1 == count;
    }
    if (count == 1) {
        return true;
    }
    if (bytes[1] == '[') {
        if (count == 2 || (count == 3 && bytes[2] == '[')) {
            return true;
        }
        if (bytes[2] == '[') {
            return false;
        }
        const SequenceShape shape = shape_of_control_sequence(bytes, count);
        return shape.final_at == count;
    }
    if (bytes[1] == 'O') {
        if (count == 2) {
            return true;
        }
        for (std::size_t i = 2; i < count; ++i) {
            if (bytes[i] < '0' || bytes[i] > '9' || i >= 4) {
                return false;
            }
        }
        return true;
    }
    return false;
}

}  // namespace korvel::platform
