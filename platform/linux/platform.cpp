// The real program's platform: one display chosen when the picture opens
// (wayland/, window/, terminal/ or given_window/) for the picture, the terminal for
// keys and the report, POSIX for time, signals and exit. Every call that
// reaches a display goes to the chosen one alone, through one switch on it.
#include "platform/platform.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "platform/faults/sigaction_fault.h"
#include "platform/frames/frame_clock.h"
#include "platform/frames/monotonic_clock.h"
#include "platform/linux/chosen_display.h"
#include "platform/linux/command_line.h"
#include "platform/linux/display_choice.h"
#include "platform/linux/given_window/given_window.h"
#include "platform/linux/output_writes.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal/terminal.h"
#include "platform/linux/terminal/terminal_display.h"
#include "platform/linux/wayland/wayland_display.h"
#include "platform/linux/window/window.h"

namespace korvel::platform {
namespace {

volatile std::sig_atomic_t chosen = static_cast<std::sig_atomic_t>(ChosenDisplay::none);
FrameClock frame_clock;
SigactionFault divide_fault_handler;

// How long a wait for a key sleeps before it looks again, when nothing wakes
// it sooner: a window event SDL queued without the connection stirring.
constexpr int wait_slice_ms = 250;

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

// --- the chosen display -----------------------------------------------------
// Each function below is one switch on the display open_picture chose; a
// new display is a new case in each (the compiler names any it lacks).

// Opens the first display that can show the picture, in the order the
// options allow: a window given by a screen locker; else the Wayland window
// on the compositor WAYLAND_DISPLAY names (unless SDL_VIDEODRIVER chooses
// another driver), else the SDL window on the X server DISPLAY names; else
// (or with --terminal) the terminal's own graphics. A compositor that does
// not work gives way as a missing one does; a termination signal while one
// is tried ends the choice.
ChosenDisplay open_display(const LaunchOptions& options, const std::uint8_t* pixels, const Rgb6* palette) {
    if (into_given_window(options)) {
        return open_given_window(options.window_id, pixels, palette) ? ChosenDisplay::given_window
                                                                     : ChosenDisplay::none;
    }
    if (!options.terminal && wants_native_wayland(std::getenv("WAYLAND_DISPLAY"), std::getenv("SDL_VIDEODRIVER"))) {
        if (open_wayland(pixels, palette)) {
            return ChosenDisplay::wayland;
        }
        if (termination_signal() != 0) {
            return ChosenDisplay::none;
        }
    }
    if (!options.terminal && open_window(pixels, palette)) {
        if (window_refused()) {
            close_window();
            return ChosenDisplay::none;
        }
        return ChosenDisplay::window;
    }
    return open_terminal_display(pixels, palette) ? ChosenDisplay::terminal : ChosenDisplay::none;
}

void mark_display(int x0, int y0, int x1, int y1) {
    switch (chosen_display()) {
    case ChosenDisplay::window: mark_window_changed(x0, y0, x1, y1); return;
    case ChosenDisplay::wayland: mark_wayland_changed(x0, y0, x1, y1); return;
    case ChosenDisplay::terminal: mark_terminal_changed(x0, y0, x1, y1); return;
    case ChosenDisplay::given_window: mark_given_window_changed(x0, y0, x1, y1); return;
    case ChosenDisplay::none: return;
    }
}

// At a frame boundary: shows what changed, and handles the display's events.
void present_display() {
    switch (chosen_display()) {
    case ChosenDisplay::window: refresh_window(); return;
    case ChosenDisplay::wayland: refresh_wayland(); return;
    case ChosenDisplay::terminal: present_terminal_frame(); return;
    case ChosenDisplay::given_window: refresh_given_window(); return;
    case ChosenDisplay::none: return;
    }
}

// Handles the display's events (keys among them) without presenting.
void pump_display() {
    switch (chosen_display()) {
    case ChosenDisplay::window: pump_window(); return;
    case ChosenDisplay::wayland: pump_wayland(); return;
    case ChosenDisplay::terminal:
    case ChosenDisplay::given_window:
    case ChosenDisplay::none: return;
    }
}

void show_display_text(int row, int column, std::string_view text) {
    switch (chosen_display()) {
    case ChosenDisplay::window: show_window_text(row, column, text); return;
    case ChosenDisplay::wayland: show_wayland_text(row, column, text); return;
    case ChosenDisplay::terminal: show_terminal_text(row, column, text); return;
    case ChosenDisplay::given_window:  // a screen locker shows no report
    case ChosenDisplay::none: return;
    }
}

void close_display() {
    switch (chosen_display()) {
    case ChosenDisplay::window: close_window(); break;
    case ChosenDisplay::wayland: close_wayland(); break;
    case ChosenDisplay::terminal: close_terminal_display(); break;
    case ChosenDisplay::given_window: close_given_window(); break;
    case ChosenDisplay::none: break;
    }
    chosen = static_cast<std::sig_atomic_t>(ChosenDisplay::none);
}

// What became of the display. A given window that goes is the end of the
// run, as closing ours is.
Happening display_happening() {
    switch (chosen_display()) {
    case ChosenDisplay::window: return window_happening();
    case ChosenDisplay::wayland: return wayland_happening();
    case ChosenDisplay::terminal: return terminal_display_lost() ? Happening::display_lost : Happening::nothing;
    case ChosenDisplay::given_window: return given_window_gone() ? Happening::window_closed : Happening::nothing;
    case ChosenDisplay::none: return Happening::nothing;
    }
    return Happening::nothing;
}

// Keys typed into the display itself (the terminal's are read apart, since
// they count whatever shows the picture).
bool take_display_key(Key& key) {
    switch (chosen_display()) {
    case ChosenDisplay::window: return take_window_key(key);
    case ChosenDisplay::wayland: return take_wayland_key(key);
    case ChosenDisplay::terminal:
    case ChosenDisplay::given_window:
    case ChosenDisplay::none: return false;
    }
    return false;
}

void discard_display_keys() {
    switch (chosen_display()) {
    case ChosenDisplay::window: discard_window_keys(); return;
    case ChosenDisplay::wayland: discard_wayland_keys(); return;
    case ChosenDisplay::terminal:
    case ChosenDisplay::given_window:
    case ChosenDisplay::none: return;
    }
}

// The connection whose stirring means the display has events (-1: none
// beyond standard input).
int display_connection_fd() {
    switch (chosen_display()) {
    case ChosenDisplay::window: return window_connection_fd();
    case ChosenDisplay::wayland: return wayland_fd();
    case ChosenDisplay::terminal:
    case ChosenDisplay::given_window:
    case ChosenDisplay::none: return -1;
    }
    return -1;
}

// Whether the display must go on being presented while standard input is
// waited for: a window that is shown answers its server meanwhile.
bool display_answers_while_reading() {
    switch (chosen_display()) {
    case ChosenDisplay::window: return window_shown();
    case ChosenDisplay::wayland: return wayland_fd() >= 0;
    case ChosenDisplay::terminal:
    case ChosenDisplay::given_window:
    case ChosenDisplay::none: return false;
    }
    return false;
}

// Standard output goes to the terminal's own screen, unless the picture
// covers it (then it waits for the screen to be given back).
bool display_covers_output() {
    switch (chosen_display()) {
    case ChosenDisplay::terminal: return true;
    case ChosenDisplay::wayland:
    case ChosenDisplay::window:
    case ChosenDisplay::given_window:
    case ChosenDisplay::none: return false;
    }
    return false;
}

// --- the process --------------------------------------------------------------

// What happened outside the show, the gravest first.
Happening current_happening() {
    if (termination_signal() != 0) {
        return Happening::terminate_signal;
    }
    return display_happening();
}

// Sleeps until standard input or the display's connection stirs, a signal
// arrives, or `timeout_ms` passes.
void wait_for_input(bool with_terminal, int timeout_ms) {
    std::array<pollfd, 2> watched{};
    nfds_t count = 0;
    if (with_terminal) {
        watched[count++] = pollfd{STDIN_FILENO, POLLIN, 0};
    }
    if (const int connection = display_connection_fd(); connection >= 0) {
        watched[count++] = pollfd{connection, POLLIN, 0};
    }
    ::poll(watched.data(), count, timeout_ms);
}

}  // namespace

ChosenDisplay chosen_display() { return static_cast<ChosenDisplay>(chosen); }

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

void catch_divide_fault(SignalHandler handler) { catch_by_sigaction(divide_fault_handler, handler); }
void release_divide_fault() { release_by_sigaction(divide_fault_handler); }

// --- the picture ----------------------------------------------------------

bool open_picture(const std::uint8_t* pixels, const Rgb6* palette) {
    // A divide fault sent from outside while the display opens waits until
    // the choice is recorded: the report it brings then finds the display.
    sigset_t divide_fault{};
    sigemptyset(&divide_fault);
    sigaddset(&divide_fault, SIGFPE);
    sigset_t outside{};
    sigprocmask(SIG_BLOCK, &divide_fault, &outside);
    const ChosenDisplay display = open_display(launch_options(), pixels, palette);
    chosen = static_cast<std::sig_atomic_t>(display);
    frame_clock = FrameClock{monotonic_us(), 0};
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    return display != ChosenDisplay::none;
}

void mark_changed(int x0, int y0, int x1, int y1) { mark_display(x0, y0, x1, y1); }

// Before a display opens, and after it closes, drawing tells boxes.
std::uint8_t* drawn_tiles() {
    switch (chosen_display()) {
    case ChosenDisplay::window: return window_drawn_tiles();
    case ChosenDisplay::wayland: return wayland_drawn_tiles();
    case ChosenDisplay::terminal: return terminal_drawn_tiles();
    case ChosenDisplay::given_window: return given_window_drawn_tiles();
    case ChosenDisplay::none: return nullptr;
    }
    return nullptr;
}

Happening reach_time(std::int64_t virtual_us) {
    const FrameStep step = step_frame_clock(frame_clock, virtual_us, monotonic_us());
    if (step.present) {
        if (step.wake_us != 0) {
            sleep_until(step.wake_us);
        }
        take_terminal_in_foreground();
        present_display();
    }
    return current_happening();
}

void draw_text(int row, int column, std::string_view text) {
    if (output_is_console()) {
        show_display_text(row, column, text);
    }
}

void close_picture() { close_display(); }

// --- keys and standard input ----------------------------------------------

bool take_key(Key& key, Happening& happening) {
    take_terminal_in_foreground();
    pump_display();
    happening = current_happening();
    return take_display_key(key) || take_terminal_key(key);
}

int read_input_byte() {
    // Waits for the byte with the window still answering, and gives up when
    // something outside the show ends the run (the caller asks what).
    for (;;) {
        if (display_answers_while_reading()) {
            pollfd watched{STDIN_FILENO, POLLIN, 0};
            if (::poll(&watched, 1, 0) <= 0) {
                wait_for_input(true, wait_slice_ms);
                present_display();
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
    discard_display_keys();
    discard_terminal_keys();
}

Happening wait_for_key() {
    for (;;) {
        // The report stays drawn through exposes, stops and resizes.
        take_terminal_in_foreground();
        present_display();
        // A display that has gone ends nothing here: the report it caused
        // waits for its key in the terminal. Without terminal keys nothing
        // could answer it, and the wait ends.
        if (const Happening happening = current_happening();
            happening != Happening::nothing && (happening != Happening::display_lost || !terminal_can_answer())) {
            return happening;
        }
        Key key{};
        if (take_display_key(key) || take_terminal_key(key)) {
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
    if (display_covers_output()) {
        keep_for_after(bytes);  // the terminal shows the picture now
        return;
    }
    // A closed or full output loses the report quietly; one that takes
    // nothing holds the run only until a termination signal.
    static_cast<void>(write_bounded(STDOUT_FILENO, bytes, WriteBounds{}));
}

void note_drawing_call(const DrawingCall& /*call*/) {}

void exit_process(int exit_code) {
    close_picture();
    // A termination signal that came on the way out (cutting the report
    // short, say) ends the process, as it would have ended the run.
    if (const int signal_number = termination_signal(); signal_number != 0) {
        die_by_signal(signal_number);
    }
    std::_Exit(exit_code);
}

void exit_by_signal() {
    close_picture();
    const int signal_number = termination_signal();
    die_by_signal(signal_number != 0 ? signal_number : SIGTERM);
}

}  // namespace korvel::platform
