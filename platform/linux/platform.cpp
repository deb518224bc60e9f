// The real program's platform: the SDL window for the picture and keys, the
// terminal for keys and the report, POSIX for time, signals and exit.
#include "platform/platform.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/frames/frame_clock.h"
#include "platform/linux/command_line.h"
#include "platform/linux/display_choice.h"
#include "platform/linux/given_window/given_window.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal/terminal.h"
#include "platform/linux/terminal/terminal_display.h"
#include "platform/linux/wayland/wayland_display.h"
#include "platform/linux/window/presenting.h"
#include "platform/linux/window/window.h"
#include "platform/linux/window/window_state.h"
#include "platform/linux/window/x_errors.h"

namespace korvel::platform {
namespace {

FrameClock frame_clock;

// How long a wait for a key sleeps before it looks again, when nothing wakes
// it sooner: a window event SDL queued without the connection stirring.
constexpr int wait_slice_ms = 250;

std::int64_t monotonic_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Sleeps until `wake_us` on the monotonic clock, or until a termination
// signal arrives.
void sleep_until(std::int64_t wake_us) {
    const timespec wake{static_cast<time_t>(wake_us / 1000000), static_cast<long>(wake_us % 1000000) * 1000};
    while (termination_signal() == 0) {
        const int result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
        if (result != EINTR) {
            return;
        }
    }
}

// What happened outside the show, the gravest first.
Happening current_happening() {
    if (termination_signal() != 0) {
        return Happening::terminate_signal;
    }
    const ProtocolFault fault = protocol_fault();
    const WaylandState& wayland = wayland_state();
    if (display_watch().lost != 0 || fault == ProtocolFault::other || terminal_display_lost() || wayland.lost) {
        return Happening::display_lost;
    }
    // A given window that goes is the end of the run, as closing ours is.
    if (window_state().closed || fault == ProtocolFault::window_lost || foreign_window_gone() || wayland.closed) {
        return Happening::window_closed;
    }
    return Happening::nothing;
}

bool take_window_key(Key& key) {
    WaylandState& wayland = wayland_state();
    if (!wayland.keys.empty()) {
        key = wayland.keys.front();
        wayland.keys.pop_front();
        return true;
    }
    WindowState& window = window_state();
    if (window.keys.empty()) {
        return false;
    }
    key = window.keys.front();
    window.keys.pop_front();
    return true;
}

// Sleeps until standard input or the window's connection stirs, a signal
// arrives, or `timeout_ms` passes.
void wait_for_input(bool with_terminal, int timeout_ms) {
    std::array<pollfd, 3> watched{};
    nfds_t count = 0;
    if (with_terminal) {
        watched[count++] = pollfd{STDIN_FILENO, POLLIN, 0};
    }
    const DisplayWatch& watch = display_watch();
    if (window_open(window_state()) && watch.lost == 0 && watch.connection_fd >= 0) {
        watched[count++] = pollfd{watch.connection_fd, POLLIN, 0};
    }
    if (wayland_fd() >= 0) {
        watched[count++] = pollfd{wayland_fd(), POLLIN, 0};
    }
    ::poll(watched.data(), count, timeout_ms);
}

}  // namespace

// --- console and start-up -------------------------------------------------

// With keys from the window alone, and in a given window, which has none,
// standard input is never read: the console is the window. A given window
// belongs to a screen locker, which shows no report and takes no key for it.
bool input_is_console() {
    const LaunchOptions& options = launch_options();
    return options.window_keys || into_given_window(options) || isatty(STDIN_FILENO) == 1;
}
bool output_is_console() { return !into_given_window(launch_options()) && isatty(STDOUT_FILENO) == 1; }

void quiet_interrupt_keys() {
    quiet_signals();
    const LaunchOptions& options = launch_options();
    if (!options.window_keys && !into_given_window(options)) {
        quiet_terminal();
    }
}

void restore_system_settings() {
    restore_terminal();
    restore_signals();
}

// --- the picture ----------------------------------------------------------

bool open_picture(const std::uint8_t* pixels, const Rgb6* palette) {
    // A window given by a screen locker; else the window on a display
    // server, else (or with --terminal) the terminal's own graphics.
    const LaunchOptions& options = launch_options();
    bool opened = false;
    if (into_given_window(options)) {
        opened = open_foreign_window(options.window_id, pixels, palette);
    } else {
        const bool native = wants_native_wayland(std::getenv("WAYLAND_DISPLAY"), std::getenv("SDL_VIDEODRIVER"));
        opened = (!options.terminal && native && open_wayland(pixels, palette)) ||
                 (!options.terminal && open_window(pixels, palette)) || open_terminal_display(pixels, palette);
    }
    if (!opened) {
        return false;
    }
    if (protocol_fault() == ProtocolFault::other) {
        close_window();  // the server refused the window's setting up
        return false;
    }
    frame_clock = FrameClock{monotonic_us(), 0};
    return true;
}

void mark_changed(int x0, int y0, int x1, int y1) {
    mark_drawn(window_state().changes, x0, y0, x1, y1);
    if (wayland_state().open) {
        mark_drawn(wayland_state().changes, x0, y0, x1, y1);
    }
    mark_terminal_changed(x0, y0, x1, y1);
    mark_foreign_changed(x0, y0, x1, y1);
}

// Only one display is open at a time; before one is, drawing tells boxes.
std::uint8_t* drawn_tiles() {
    if (window_open(window_state())) {
        return window_state().changes.marked.data();
    }
    if (wayland_state().open) {
        return wayland_state().changes.marked.data();
    }
    std::uint8_t* const terminal_tiles = terminal_drawn_tiles();
    return terminal_tiles != nullptr ? terminal_tiles : foreign_drawn_tiles();
}

Happening reach_time(std::int64_t virtual_us) {
    const FrameStep step = step_frame_clock(frame_clock, virtual_us, monotonic_us());
    if (step.present) {
        if (step.wake_us != 0) {
            sleep_until(step.wake_us);
        }
        refresh_window();
        refresh_wayland();
        refresh_foreign_window();
        take_terminal_in_foreground();
        present_terminal_frame();
    }
    return current_happening();
}

void draw_text(int row, int column, std::string_view text) {
    if (output_is_console()) {
        show_window_text(row, column, text);
        show_wayland_text(row, column, text);
        show_terminal_text(row, column, text);
    }
}

void close_picture() {
    close_window();
    close_wayland();
    close_terminal_display();
    close_foreign_window();
}

// --- keys and standard input ----------------------------------------------

bool take_key(Key& key, Happening& happening) {
    take_terminal_in_foreground();
    pump_window();
    pump_wayland();
    happening = current_happening();
    return take_window_key(key) || take_terminal_key(key);
}

int read_input_byte() {
    // Waits for the byte with the window still answering, and gives up when
    // something outside the show ends the run (the caller asks what).
    for (;;) {
        const bool window_shown = (window_open(window_state()) && display_watch().lost == 0) || wayland_fd() >= 0;
        if (window_shown) {
            pollfd watched{STDIN_FILENO, POLLIN, 0};
            if (::poll(&watched, 1, 0) <= 0) {
                wait_for_input(true, wait_slice_ms);
                refresh_window();
                refresh_wayland();
                if (current_happening() != Happening::nothing) {
                    return -1;
                }
                continue;
            }
        }
        std::uint8_t byte = 0;
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 1) {
            return byte;
        }
        if (got < 0 && errno == EINTR && current_happening() == Happening::nothing) {
            continue;
        }
        return -1;
    }
}

void discard_keys() {
    pump_window();
    pump_wayland();
    wayland_state().keys.clear();
    wayland_state().compose = KeyCompose{};
    window_state().keys.clear();
    window_state().compose = KeyCompose{};
    discard_terminal_keys();
}

Happening wait_for_key() {
    for (;;) {
        refresh_window();  // the report stays drawn through exposes and resizes
        refresh_wayland();
        present_terminal_frame();  // and in the terminal through stops and resizes
        take_terminal_in_foreground();
        // A display that has gone ends nothing here: the report it caused
        // waits for its key in the terminal. Without terminal keys nothing
        // could answer it, and the wait ends.
        if (const Happening happening = current_happening();
            happening != Happening::nothing && (happening != Happening::display_lost || !terminal_can_answer())) {
            return happening;
        }
        Key key{};
        if (take_window_key(key) || take_terminal_key(key)) {
            return Happening::nothing;
        }
        wait_for_input(terminal_is_quiet(), wait_slice_ms);
    }
}

// --- time, output, traces, exit -------------------------------------------

TimeOfDay time_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

void write_output(std::string_view bytes) {
    if (terminal_display_open()) {
        keep_for_after(bytes);  // the terminal shows the picture now
        return;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;  // a closed or full output: the report is lost quietly
        }
        done += static_cast<std::size_t>(written);
    }
}

void note_drawing_call(const DrawingCall& /*call*/) {}

void exit_process(int exit_code) {
    close_picture();
    std::_Exit(exit_code);
}

void exit_by_signal() {
    close_picture();
    const int signal_number = termination_signal();
    die_by_signal(signal_number != 0 ? signal_number : SIGTERM);
}

}  // namespace korvel::platform
