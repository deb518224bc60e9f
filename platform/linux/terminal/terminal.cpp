#include "platform/linux/terminal/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/keys/terminal_keys.h"
#include "platform/linux/terminal/terminal_input.h"

namespace korvel::platform {
namespace {

// How long the reader waits for the rest of a sequence that has begun: the
// terminal sends one key's bytes at once, so a short wait is plenty.
constexpr int rest_of_sequence_ms = 30;
constexpr std::size_t longest_sequence = 16;

struct TerminalRecord {
    volatile bool console = false;    // standard input is a terminal the run may take
    volatile bool saved = false;      // taken: its settings are noted for the end
    volatile bool quiet_now = false;  // the quiet settings are in force
    termios settings{};
    termios quiet{};
    // Bytes read for a key but not part of it, taken before new ones.
    std::array<std::uint8_t, longest_sequence> pending{};
    std::size_t pending_count = 0;
    bool gone = false;  // the terminal hung up or failed
};

TerminalRecord terminal;

// One byte of what the terminal typed, with its answers to the display's
// queries taken out.
bool read_typed_byte(std::uint8_t& byte, int wait_ms) {
    if (take_typed_byte(byte)) {
        return true;
    }
    if (!gather_terminal_input(wait_ms)) {
        terminal.gone = true;
    }
    return take_typed_byte(byte);
}

// Whether the terminal's other side has gone (its window closed, its
// connection dropped) without a hang-up signal for this process: reads then
// return nothing at once, for ever.
bool hung_up() {
    pollfd watch{STDIN_FILENO, POLLIN, 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// One byte, waiting at most `wait_ms` (0: not at all). False when none came.
bool read_byte(std::uint8_t& byte, int wait_ms) {
    if (terminal_answers().expecting) {
        return read_typed_byte(byte, wait_ms);
    }
    for (;;) {
        if (wait_ms > 0) {
            pollfd watch{STDIN_FILENO, POLLIN, 0};
            const int ready = ::poll(&watch, 1, wait_ms);
            if (ready < 0 && errno == EINTR) {
                return false;
            }
            if (ready <= 0) {
                return false;
            }
        }
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 1) {
            return true;
        }
        if (got < 0 && errno == EINTR) {
            return false;
        }
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            terminal.gone = true;  // EIO: the terminal hung up
        }
        if (got == 0 && hung_up()) {
            terminal.gone = true;  // no byte, and none will ever come
        }
        return false;
    }
}

// Whether the process's group is the terminal's foreground group, so that
// it may change the terminal's settings and read it without being stopped.
// A terminal that is not the process's controlling one stops nobody.
bool in_foreground() {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground == -1 || foreground == getpgrp();
}

// Sets the terminal with SIGTTOU held back, so that putting settings back
// never stops the process, even from the background. Safe in a signal
// handler.
void set_terminal(const termios& settings) {
    sigset_t output_stop{};
    sigset_t before{};
    sigemptyset(&output_stop);
    sigaddset(&output_stop, SIGTTOU);
    sigprocmask(SIG_BLOCK, &output_stop, &before);
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Makes the terminal quiet when the process is in its foreground; noting
// the settings first, the first time. Safe in a signal handler.
void quiet_if_foreground() {
    if (!terminal.console || terminal.quiet_now || !in_foreground()) {
        return;
    }
    if (!terminal.saved) {
        if (tcgetattr(STDIN_FILENO, &terminal.settings) != 0) {
            terminal.console = false;
            return;
        }
        termios quiet = terminal.settings;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHONL | IEXTEN);
        quiet.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
        quiet.c_cc[VMIN] = 0;
        quiet.c_cc[VTIME] = 0;
        terminal.quiet = quiet;
        terminal.saved = true;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal.quiet);
    terminal.quiet_now = true;
}

}  // namespace

void quiet_terminal() {
    terminal.console = isatty(STDIN_FILENO) == 1;
    take_terminal_in_foreground();
}

void take_terminal_in_foreground() {
    if (!terminal.console || terminal.quiet_now) {
        return;
    }
    // The stop and continue handlers take and give back the terminal too:
    // not while this is halfway through noting its settings.
    sigset_t stop_and_continue{};
    sigset_t before{};
    sigemptyset(&stop_and_continue);
    sigaddset(&stop_and_continue, SIGTSTP);
    sigaddset(&stop_and_continue, SIGCONT);
    sigprocmask(SIG_BLOCK, &stop_and_continue, &before);
    quiet_if_foreground();
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void restore_terminal() {
    terminal.console = false;
    if (terminal.quiet_now) {
        set_terminal(terminal.settings);
        terminal.quiet_now = false;
    }
    terminal.saved = false;
}

bool terminal_is_quiet() { return terminal.quiet_now; }

bool terminal_can_answer() { return terminal.console; }

void relax_terminal() {
    if (terminal.quiet_now) {
        set_terminal(terminal.settings);
        terminal.quiet_now = false;
    }
}

void requiet_terminal() { quiet_if_foreground(); }

bool take_terminal_key(Key& key) {
    if (!terminal.quiet_now) {
        return false;
    }
    std::array<std::uint8_t, longest_sequence> bytes{};
    std::size_t count = terminal.pending_count;
    std::memcpy(bytes.data(), terminal.pending.data(), count);
    terminal.pending_count = 0;
    if (count == 0) {
        if (!read_byte(bytes[0], 0)) {
            if (terminal.gone) {
                // A terminal that has gone answers like a key, so that nothing
                // waits for ever on it.
                key = Key{0, 0};
                return true;
            }
            return false;
        }
        count = 1;
    }
    while (count < bytes.size() && terminal_key_incomplete(bytes.data(), count) &&
           read_byte(bytes[count], rest_of_sequence_ms)) {
        ++count;
    }
    const DecodedKey decoded = decode_terminal_key(bytes.data(), count);
    terminal.pending_count = count - decoded.length;
    std::memcpy(terminal.pending.data(), bytes.data() + decoded.length, terminal.pending_count);
    key = decoded.key;
    return true;
}

void discard_terminal_keys() {
    terminal.pending_count = 0;
    if (terminal_answers().expecting) {
        // Answers still on their way are taken out, not thrown away.
        static_cast<void>(gather_terminal_input(0));
        forget_typed_bytes();
        return;
    }
    if (terminal.quiet_now) {
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
}

bool terminal_key_ready() {
    if (!terminal.quiet_now) {
        return false;
    }
    if (terminal.pending_count > 0 || terminal.gone) {
        return true;
    }
    if (terminal_answers().expecting) {
        std::uint8_t byte = 0;
        if (!read_typed_byte(byte, 0)) {
            return terminal.gone;
        }
        terminal.pending[0] = byte;
        terminal.pending_count = 1;
        return true;
    }
    pollfd watch{STDIN_FILENO, POLLIN, 0};
    return ::poll(&watch, 1, 0) > 0;
}

}  // namespace korvel::platform
