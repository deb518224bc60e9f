// Feeds arbitrary bytes to the reader of the terminal's answers: it never
// reads past what it is given, an answer never claims more bytes than there
// are, and more bytes never change an answer already complete (nor make a
// beginning that was no answer into one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/linux/terminal/terminal_replies.h"

using korvel::platform::match_reply;
using korvel::platform::ReplyKind;
using korvel::platform::TerminalReply;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t count = 1; count <= size; ++count) {
        // Exactly `count` bytes on the heap: the sanitizer sees any read past them.
        const std::vector<std::uint8_t> bytes(data, data + count);
        const TerminalReply reply = match_reply(bytes.data(), bytes.size());
        const bool complete = reply.kind != ReplyKind::none && reply.kind != ReplyKind::incomplete;
        if (complete && (reply.length == 0 || reply.length > count)) {
            std::abort();
        }
        if (reply.kind == ReplyKind::none || complete) {
            const TerminalReply whole = match_reply(data, size);
            if (whole.kind != reply.kind || whole.length != reply.length || whole.width != reply.width ||
                whole.height != reply.height || whole.sixel != reply.sixel || whole.image != reply.image) {
                std::abort();
            }
        }
    }
    return 0;
}
