/*
 * Recognises one terminal reply at the very start of a run of bytes. The second and third bytes
 * choose a parser, which yields a complete reply with its length, asks for more bytes, or finds no
 * reply. Nothing is kept between calls, so an incomplete reply is parsed again from its first byte
 * once more has arrived, and the caller steps on by the length.
 */
#include "platform/linux/terminal/terminal_replies.h"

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

// ESC [ ? Ps ; ... c
TerminalReply device_attributes(const std::uint8_t* bytes, std::size_t count) {
    bool sixel = false;
    int value = 0;
    bool digits = false;
    for (std::size_t at = 3; at < count; ++at) {
        const std::uint8_t byte = bytes[at];
        if (is_digit(byte)) {
            // Stops growing past 9999, so a long run of digits can't overflow.
            value = value > 9999 ? value : value * 10 + (byte - '0');
            digits = true;
            continue;
        }
        if (byte == ';' || byte == 'c') {
            // Compares whole parameters: ESC [ ? 62 ; 4 c lists sixel, while ESC [ ? 64 c does
            // not.
            sixel = sixel || (digits && value == 4);
            value = 0;
            digits = false;
            if (byte == 'c') {
                TerminalReply reply;
                reply.kind = ReplyKind::device_attributes;
                reply.length = at + 1;
                reply.sixel = sixel;
                return reply;
            }
            continue;
        }
        return TerminalReply{};
    }
    return incomplete_or_none(count);
}

// ESC [ 4 ; height ; width t and ESC [ 6 ; height ; width t
TerminalReply window_report(const std::uint8_t* bytes, std::size_t count) {
    if (count < 3) {
        return incomplete_or_none(count);
    }
    if ((bytes[2] != '4' && bytes[2] != '6')) {
        return TerminalReply{};
    }
    std::array<int, 2> values{};
    int index = -1;  // before the first ';'
    bool digits = false;
    for (std::size_t at = 3; at < count; ++at) {
        const std::uint8_t byte = bytes[at];
        if (index >= 0 && is_digit(byte)) {
            int& value = values[static_cast<std::size_t>(index)];
            value = value > 99999 ? value : value * 10 + (byte - '0');
            digits = true;
            continue;
        }
        // The first ';' must directly follow the report's number, the second needs a height before
        // it, and a third is refused.
        if (byte == ';' && index < 1 && (index < 0 || digits)) {
            ++index;
            digits = false;
            continue;
        }
        if (byte == 't' && index == 1 && digits) {
            TerminalReply reply;
            reply.kind = bytes[2] == '4' ? ReplyKind::text_area_size : ReplyKind::cell_size;
            reply.length = at + 1;
            // Height comes first: ESC [ 6 ; 16 ; 8 t is a cell 8 wide and 16 high.
            reply.height = values[0];
            reply.width = values[1];
            return reply;
        }
        return TerminalReply{};
    }
    return incomplete_or_none(count);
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
    // Stops one byte early because an escape is judged with the byte after it; an escape at the
    // very end leaves the reply incomplete.
    for (std::size_t at = 3; at + 1 < count; ++at) {
        if (bytes[at] == ';' && message == 0) {
            message = at + 1;
        }
        if (bytes[at] == escape) {
            if (bytes[at + 1] != '\\') {
                return TerminalReply{};
            }
            TerminalReply reply;
            // The message must be exactly OK. In ESC _ G i=31;OK ESC backslash it starts at 8 and
            // the escape is at 10; other text, or no ';' at all, counts as refused.
            const bool ok = message != 0 && at - message == 2 && bytes[message] == 'O' && bytes[message + 1] == 'K';
            reply.kind = ok ? ReplyKind::graphics_ok : ReplyKind::graphics_refused;
            reply.length = at + 2;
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
    // A lone escape may be a key or the start of a reply; the caller's short wait decides.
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
        return device_attributes(bytes, count);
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
