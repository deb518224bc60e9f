#include "platform/linux/terminal/terminal_replies.h"

#include <algorithm>
#include <array>

namespace korvel::platform {
namespace {

constexpr std::uint8_t escape = 0x1B;
// Longer than any answer a terminal gives to these queries: what runs on
// past it is no reply.
constexpr std::size_t longest_reply = 128;

bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// An unfinished sequence may wait at 127 bytes but not at 128, so it can't hold back typed input
// for ever.
TerminalReply incomplete_or_none(std::size_t count) {
    TerminalReply reply;
    reply.kind = count < longest_reply ? ReplyKind::incomplete : ReplyKind::none;
    return reply;
}

// ESC [ ? Ps ; ... c (device attributes) and ESC [ ? Pi ; Ps ; ... S (a
// graphics attribute: the largest sixel image when Pi is 2 and the status
// Ps is 0; some terminals answer another item, or a failure).
TerminalReply private_report(const std::uint8_t* bytes, std::size_t count) {
    constexpr std::size_t most_values = 4;
    std::array<int, most_values> values{};
    std::size_t index = 0;
    bool sixel = false;
    bool digits = false;
    for (std::size_t at = 3; at < count; ++at) {
        const std::uint8_t byte = bytes[at];
        if (is_digit(byte)) {
            int& value = values[std::min(index, most_values - 1)];
            value = value > 99999 ? value : value * 10 + (byte - '0');
            digits = true;
            continue;
        }
        if (byte != ';' && byte != 'c' && byte != 'S') {
            return TerminalReply{};
        }
        sixel = sixel || (digits && values[std::min(index, most_values - 1)] == 4);
        if (byte == ';') {
            ++index;
            values[std::min(index, most_values - 1)] = 0;
            digits = false;
            continue;
        }
        TerminalReply reply;
        reply.length = at + 1;
        if (byte == 'c') {
            reply.kind = ReplyKind::device_attributes;
            reply.sixel = sixel;
            return reply;
        }
        const bool told = values[0] == 2 && index == 3 && digits && values[1] == 0 && values[2] > 0 && values[3] > 0;
        reply.kind = told ? ReplyKind::graphics_geometry : ReplyKind::unusable;
        reply.width = told ? values[2] : 0;
        reply.height = told ? values[3] : 0;
        return reply;
    }
    return incomplete_or_none(count);
}

// ESC [ 4 ; height ; width t and ESC [ 6 ; height ; width t; any other
// ESC [ digits ; ... t is an answer of another shape. No key ends in t.
TerminalReply window_report(const std::uint8_t* bytes, std::size_t count) {
    if (count < 3) {
        return incomplete_or_none(count);
    }
    if (!is_digit(bytes[2])) {
        return TerminalReply{};
    }
    constexpr std::size_t most_values = 3;
    std::array<int, most_values> values{};
    std::size_t index = 0;
    bool digits = false;
    bool shaped = true;  // item ; number ; number, each with digits
    for (std::size_t at = 2; at < count; ++at) {
        const std::uint8_t byte = bytes[at];
        if (is_digit(byte)) {
            int& value = values[std::min(index, most_values - 1)];
            value = value > 99999 ? value : value * 10 + (byte - '0');
            digits = true;
            continue;
        }
        if (byte == ';') {
            shaped = shaped && digits;
            ++index;
            digits = false;
            continue;
        }
        if (byte != 't') {
            return TerminalReply{};
        }
        TerminalReply reply;
        reply.length = at + 1;
        shaped = shaped && digits && index == 2 && (values[0] == 4 || values[0] == 6);
        if (!shaped) {
            reply.kind = ReplyKind::unusable;
            return reply;
        }
        reply.kind = values[0] == 4 ? ReplyKind::text_area_size : ReplyKind::cell_size;
        reply.height = values[1];
        reply.width = values[2];
        return reply;
    }
    return incomplete_or_none(count);
}

// The number after `i=` among the keys of a graphics answer (before its
// message), 0 when there is none.
int image_of(const std::uint8_t* bytes, std::size_t end) {
    int image = 0;
    for (std::size_t at = 3; at + 1 < end; ++at) {
        const bool key_starts = bytes[at - 1] == 'G' || bytes[at - 1] == ',';
        if (!key_starts || bytes[at] != 'i' || bytes[at + 1] != '=') {
            continue;
        }
        for (std::size_t digit = at + 2; digit < end && is_digit(bytes[digit]); ++digit) {
            image = image > 99999 ? image : image * 10 + (bytes[digit] - '0');
        }
        return image;
    }
    return image;
}

// ESC _ G key=value,... ; message ESC backslash
TerminalReply graphics_answer(const std::uint8_t* bytes, std::size_t count) {
    if (count < 3) {
        return incomplete_or_none(count);
    }
    if (bytes[2] != 'G') {
        return TerminalReply{};
    }
    std::size_t message = 0;
    for (std::size_t at = 3; at + 1 < count; ++at) {
        if (bytes[at] == ';' && message == 0) {
            message = at + 1;
        }
        if (bytes[at] == escape) {
            if (bytes[at + 1] != '\\') {
                return TerminalReply{};
            }
            TerminalReply reply;
            const bool ok = message != 0 && at - message == 2 && bytes[message] == 'O' && bytes[message + 1] == 'K';
            reply.kind = ok ? ReplyKind::graphics_ok : ReplyKind::graphics_refused;
            reply.length = at + 2;
            reply.image = image_of(bytes, message != 0 ? message - 1 : at);
            return reply;
        }
    }
    return incomplete_or_none(count);
}

// The reply at the start of the bytes, of any length.
TerminalReply match_bounded(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0 || bytes[0] != escape) {
        return TerminalReply{};
    }
    if (count == 1) {
        return incomplete_or_none(count);
    }
    if (bytes[1] == '_') {
        return graphics_answer(bytes, count);
    }
    if (bytes[1] != '[') {
        return TerminalReply{};
    }
    if (count == 2) {
        return incomplete_or_none(count);
    }
    if (bytes[2] == '?') {
        return private_report(bytes, count);
    }
    return window_report(bytes, count);
}

}  // namespace

TerminalReply match_reply(const std::uint8_t* bytes, std::size_t count) {
    // A parser can complete a longer reply when all its bytes are there at once, so the limit is
    // checked here too.
    const TerminalReply reply = match_bounded(bytes, count);
    return reply.length > longest_reply ? TerminalReply{} : reply;
}

}  // namespace korvel::platform
