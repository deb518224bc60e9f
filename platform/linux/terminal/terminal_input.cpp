#include "platform/linux/terminal/terminal_input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/frames/monotonic_clock.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal/terminal_replies.h"

namespace korvel::platform {
namespace {

// What a terminal's own input buffer holds: bytes nobody takes beyond this
// push out the oldest.
constexpr std::size_t kept_typed_bytes = 4096;
// Reads of one gathering at most, so that a flood of input cannot hold up
// a frame.
constexpr int most_reads_at_once = 16;
// The longest a give-back of typed bytes may take.
constexpr std::int64_t most_give_back_ms = 100;
constexpr std::uint8_t escape = 0x1B;

// A typed byte, and whether it may go back to the shell at the end: never
// what was part of an answer or of a control string.
struct TypedByte {
    std::uint8_t byte = 0;
    bool held_back = false;
};

struct TypedBytes {
    std::array<TypedByte, kept_typed_bytes> bytes{};
    std::size_t first = 0;
    std::size_t count = 0;
};

struct InputRecord {
    TerminalAnswers answers;
    std::vector<std::uint8_t> unsorted;  // read, not yet sorted (an incomplete reply)
    std::int64_t reply_began_ms = -1;    // when the incomplete reply first showed, -1: none
    bool in_string = false;              // inside a control string (DCS, OSC, APC, PM, SOS)
    TypedBytes typed;
};

InputRecord input;

// What a stop's handler read while waiting for the answers in flight.
struct HeldInput {
    std::array<std::uint8_t, 4096> bytes{};
    volatile std::sig_atomic_t count = 0;
};

HeldInput held;

void keep_typed(std::uint8_t byte, bool held_back) {
    TypedBytes& typed = input.typed;
    if (typed.count == typed.bytes.size()) {
        typed.first = (typed.first + 1) % typed.bytes.size();
        --typed.count;
    }
    typed.bytes[(typed.first + typed.count) % typed.bytes.size()] = TypedByte{byte, held_back};
    ++typed.count;
}

int held_answers() {
    int answers = 0;
    const auto count = static_cast<std::size_t>(held.count);
    for (std::size_t at = 0; at < count;) {
        const TerminalReply reply = match_reply(held.bytes.data() + at, count - at);
        if (reply.kind == ReplyKind::device_attributes) {
            ++answers;
            at += reply.length;
        } else {
            ++at;
        }
    }
    return answers;
}

// Takes what a stop's handler held into the bytes to sort, with stops
// held back meanwhile.
bool take_held() {
    if (held.count == 0) {
        return false;
    }
    sigset_t stop{};
    sigset_t before{};
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_BLOCK, &stop, &before);
    const auto count = static_cast<std::ptrdiff_t>(held.count);
    input.unsorted.insert(input.unsorted.end(), held.bytes.begin(), held.bytes.begin() + count);
    held.count = 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return true;
}

void note(const TerminalReply& reply) {
    TerminalAnswers& answers = input.answers;
    switch (reply.kind) {
    case ReplyKind::device_attributes:
        ++answers.device_attributes;
        answers.sixel = reply.sixel;
        break;
    case ReplyKind::graphics_ok:
        answers.graphics_ok = answers.graphics_ok || reply.image == query_image;
        answers.edit_ok = answers.edit_ok || reply.image == edit_test_image;
        break;
    case ReplyKind::graphics_refused: answers.graphics_refused = true; break;
    case ReplyKind::text_area_size:
        answers.area_width = reply.width;
        answers.area_height = reply.height;
        break;
    case ReplyKind::cell_size:
        answers.cell_width = reply.width;
        answers.cell_height = reply.height;
        break;
    case ReplyKind::graphics_geometry:
        answers.graphics_width = reply.width;
        answers.graphics_height = reply.height;
        break;
    case ReplyKind::unusable:
    case ReplyKind::none:
    case ReplyKind::incomplete: break;
    }
}

// The introducers of the control strings a terminal may send: DCS, SOS,
// OSC, PM, APC (after ESC).
bool begins_string(std::uint8_t byte) {
    return byte == 'P' || byte == 'X' || byte == ']' || byte == '^' || byte == '_';
}

// Sorts bytes inside a control string from `at`: keys still, never given
// back. The string ends at its terminator (ESC \\, or BEL) or is cut off
// (CAN, SUB, or ESC and anything else, which begins what follows). Returns
// where sorting goes on; at the end when the string goes on, or ends in an
// ESC whose next byte is still to come.
std::size_t sort_string(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    constexpr std::uint8_t bell = 0x07;
    constexpr std::uint8_t cancel = 0x18;
    constexpr std::uint8_t substitute = 0x1A;
    for (; at < bytes.size(); ++at) {
        const std::uint8_t byte = bytes[at];
        if (byte == escape) {
            if (at + 1 == bytes.size()) {
                return at;
            }
            input.in_string = false;
            if (bytes[at + 1] != '\\') {
                return at;
            }
            keep_typed(byte, true);
            keep_typed(bytes[at + 1], true);
            return at + 2;
        }
        keep_typed(byte, true);
        if (byte == bell || byte == cancel || byte == substitute) {
            input.in_string = false;
            return at + 1;
        }
    }
    return at;
}

// Sorts the unsorted bytes; leaves an incomplete reply at the end unsorted
// until it has taken as long as a whole query's answers may, unless
// `give_up` says it is complete as it will ever be. Its bytes are then
// keys, never given back.
void sort_bytes(bool give_up) {
    std::vector<std::uint8_t>& bytes = input.unsorted;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (input.in_string) {
            const std::size_t next = sort_string(bytes, at);
            if (next == at && input.in_string) {
                break;  // an ESC, and what follows it still to come
            }
            at = next;
            continue;
        }
        const TerminalReply reply = match_reply(bytes.data() + at, bytes.size() - at);
        if (reply.kind == ReplyKind::incomplete) {
            const std::int64_t now = monotonic_ms();
            if (input.reply_began_ms < 0) {
                input.reply_began_ms = now;
            }
            if (!give_up && now - input.reply_began_ms < query_window_ms) {
                break;
            }
            for (; at < bytes.size(); ++at) {
                keep_typed(bytes[at], true);
            }
            input.reply_began_ms = -1;
            break;
        }
        input.reply_began_ms = -1;
        if (reply.kind != ReplyKind::none) {
            note(reply);
            at += reply.length;
            continue;
        }
        if (bytes[at] == escape && at + 1 < bytes.size() && begins_string(bytes[at + 1])) {
            input.in_string = true;
            keep_typed(bytes[at], true);
            ++at;
            continue;
        }
        keep_typed(bytes[at], false);
        ++at;
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// How long a wait for input may last so that a reply begun but not
// finished is given up on time.
int wait_for_reply(int wait_ms) {
    if (input.reply_began_ms < 0 || input.unsorted.empty()) {
        return wait_ms;
    }
    const std::int64_t left = input.reply_began_ms + query_window_ms - monotonic_ms();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, wait_ms));
}

enum class ReadResult : std::uint8_t { bytes, nothing, gone };

ReadResult read_some(int wait_ms) {
    if (take_held()) {
        return ReadResult::bytes;
    }
    pollfd watch{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&watch, 1, wait_ms);
    if (ready <= 0) {
        return ReadResult::nothing;  // timed out, or a signal: the caller looks again
    }
    std::array<std::uint8_t, 4096> chunk{};
    const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    if (got > 0) {
        input.unsorted.insert(input.unsorted.end(), chunk.begin(), chunk.begin() + got);
        return ReadResult::bytes;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        return ReadResult::nothing;
    }
    // End of file while in raw mode (VMIN 0) is only "nothing yet" unless
    // the terminal hung up, which poll reports.
    if (got == 0 && (watch.revents & POLLHUP) == 0) {
        return ReadResult::nothing;
    }
    return ReadResult::gone;
}

}  // namespace

TerminalAnswers& terminal_answers() { return input.answers; }

bool gather_terminal_input(int wait_ms) {
    ReadResult result = read_some(wait_for_reply(wait_ms));
    for (int reads = 1; result == ReadResult::bytes; ++reads) {
        sort_bytes(false);
        if (reads == most_reads_at_once) {
            break;
        }
        result = read_some(0);
    }
    sort_bytes(result == ReadResult::gone);
    return result != ReadResult::gone;
}

bool terminal_reply_pending() { return !input.unsorted.empty(); }

bool take_typed_byte(std::uint8_t& byte) {
    TypedBytes& typed = input.typed;
    if (typed.count == 0) {
        return false;
    }
    byte = typed.bytes[typed.first].byte;
    typed.first = (typed.first + 1) % typed.bytes.size();
    --typed.count;
    return true;
}

bool typed_bytes_waiting() { return input.typed.count > 0; }

void forget_typed_bytes() { input.typed.count = 0; }

void hold_answers_in_flight(int answers, int most_ms) {
    const std::int64_t deadline = monotonic_ms() + most_ms;
    while (held_answers() < answers && static_cast<std::size_t>(held.count) < held.bytes.size()) {
        const std::int64_t left = deadline - monotonic_ms();
        pollfd watch{STDIN_FILENO, POLLIN, 0};
        if (left <= 0 || ::poll(&watch, 1, static_cast<int>(left)) <= 0) {
            return;
        }
        const auto count = static_cast<std::size_t>(held.count);
        const ssize_t got = ::read(STDIN_FILENO, held.bytes.data() + count, held.bytes.size() - count);
        if (got <= 0) {
            return;
        }
        held.count = static_cast<std::sig_atomic_t>(count + static_cast<std::size_t>(got));
    }
}

void give_back_typed_bytes() {
    const std::int64_t deadline = monotonic_ms() + most_give_back_ms;
    TypedBytes& typed = input.typed;
    for (std::size_t at = 0; at < typed.count; ++at) {
        const TypedByte& kept = typed.bytes[(typed.first + at) % typed.bytes.size()];
        if (kept.held_back) {
            continue;
        }
        if (termination_signal() != 0 || monotonic_ms() > deadline) {
            break;
        }
        char byte = static_cast<char>(kept.byte);
        if (::ioctl(STDIN_FILENO, TIOCSTI, &byte) != 0) {
            break;
        }
    }
    typed.count = 0;
    input.unsorted.clear();
    input.in_string = false;
}

}  // namespace korvel::platform
