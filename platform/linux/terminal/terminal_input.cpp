#include "platform/linux/terminal/terminal_input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <deque>
#include <vector>

#include "platform/frames/monotonic_clock.h"
#include "platform/linux/terminal/terminal_replies.h"

namespace korvel::platform {
namespace {

// How long the rest of a reply that has begun may take to come.
constexpr int rest_of_reply_ms = 30;

struct InputRecord {
    TerminalAnswers answers;
    std::vector<std::uint8_t> unsorted;  // read, not yet sorted (an incomplete reply)
    std::deque<std::uint8_t> typed;
};

InputRecord input;

// What a stop's handler read while waiting for the answers in flight.
struct HeldInput {
    std::array<std::uint8_t, 4096> bytes{};
    volatile std::sig_atomic_t count = 0;
};

HeldInput held;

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
    case ReplyKind::graphics_ok: answers.graphics_ok = true; break;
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
    case ReplyKind::graphics_unknown:
    case ReplyKind::none:
    case ReplyKind::incomplete: break;
    }
}

// Sorts the unsorted bytes; leaves an incomplete reply at the end unsorted
// unless `give_up` says it is complete as it will ever be.
void sort_bytes(bool give_up) {
    std::vector<std::uint8_t>& bytes = input.unsorted;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const TerminalReply reply = match_reply(bytes.data() + at, bytes.size() - at);
        if (reply.kind == ReplyKind::incomplete && !give_up) {
            break;
        }
        if (reply.kind == ReplyKind::none || reply.kind == ReplyKind::incomplete) {
            input.typed.push_back(bytes[at]);
            ++at;
            continue;
        }
        note(reply);
        at += reply.length;
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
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
    ReadResult result = read_some(wait_ms);
    while (result == ReadResult::bytes) {
        result = read_some(0);
    }
    if (result == ReadResult::gone) {
        sort_bytes(true);
        return false;
    }
    sort_bytes(false);
    while (!input.unsorted.empty()) {
        const ReadResult more = read_some(rest_of_reply_ms);
        if (more == ReadResult::gone) {
            sort_bytes(true);
            return false;
        }
        sort_bytes(more == ReadResult::nothing);
    }
    return true;
}

bool take_typed_byte(std::uint8_t& byte) {
    if (input.typed.empty()) {
        return false;
    }
    byte = input.typed.front();
    input.typed.pop_front();
    return true;
}

bool typed_bytes_waiting() { return !input.typed.empty(); }

void forget_typed_bytes() { input.typed.clear(); }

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
    for (const std::uint8_t byte : input.typed) {
        char typed = static_cast<char>(byte);
        if (::ioctl(STDIN_FILENO, TIOCSTI, &typed) != 0) {
            break;
        }
    }
    input.typed.clear();
}

}  // namespace korvel::platform
