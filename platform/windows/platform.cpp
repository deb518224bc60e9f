// The Windows program's platform: the picture in GDI windows (windows_display),
// keys from those windows alone, the console it was started from for the
// report, the performance counter and a waitable timer for pacing.
#include "platform/platform.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>

#include "platform/faults/sigaction_fault.h"
#include "platform/frames/frame_clock.h"
#include "platform/keys/key_queue.h"
#include "platform/linux/command_line.h"
#include "platform/windows/console_output.h"
#include "platform/windows/local_clock.h"
#include "platform/windows/windows_display.h"
#include "platform/windows/windows_launch.h"

namespace korvel::platform {
namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which older SDK headers lack.
constexpr DWORD high_resolution_timer = 0x2;
// How long a wait for a key sleeps before it looks again, when no message
// wakes it sooner.
constexpr DWORD wait_slice_ms = 250;

WindowsLaunch the_launch;
WindowsDisplay the_display;
bool picture_open = false;
FrameClock frame_clock;
HANDLE frame_timer = nullptr;
SigactionFault divide_fault_handler;

HANDLE timer() {
    if (frame_timer == nullptr) {
        frame_timer = CreateWaitableTimerExW(nullptr, nullptr, high_resolution_timer, TIMER_ALL_ACCESS);
    }
    if (frame_timer == nullptr) {
        frame_timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }
    return frame_timer;
}

// Sleeps until `wake_us` on the monotonic clock, handling the windows'
// messages as they come; never spins.
void sleep_until(std::int64_t wake_us) {
    const HANDLE waker = timer();
    for (;;) {
        const std::int64_t left_us = wake_us - monotonic_us();
        if (left_us <= 0) {
            return;
        }
        if (waker == nullptr) {
            Sleep(static_cast<DWORD>((left_us + 999) / 1000));
            return;
        }
        LARGE_INTEGER due{};
        due.QuadPart = -left_us * 10;  // relative, in 100 ns
        SetWaitableTimer(waker, &due, 0, nullptr, nullptr, FALSE);
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &waker, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) {
            return;
        }
        pump_windows(the_display);
    }
}

Happening current_happening() {
    return picture_open && windows_closed(the_display) ? Happening::window_closed : Happening::nothing;
}

}  // namespace

WindowsLaunch& windows_launch() { return the_launch; }

std::int64_t monotonic_us() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER ticks{};
        QueryPerformanceFrequency(&ticks);
        return static_cast<std::int64_t>(ticks.QuadPart);
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const std::int64_t ticks = now.QuadPart;
    return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

// --- console and start-up -------------------------------------------------

// Keys come from the window alone: a program started from Explorer has no
// terminal, and its standard input is nothing to read.
bool input_is_console() { return true; }
bool output_is_console() { return the_launch.role == WindowsRole::window && output_is_terminal(); }

// Ctrl+C and Ctrl+Break in the console are keys of the window, not the
// console's to end the program with.
void quiet_interrupt_keys() { SetConsoleCtrlHandler(nullptr, TRUE); }
void restore_system_settings() { SetConsoleCtrlHandler(nullptr, FALSE); }

// The C library's signal(SIGFPE), raised for an integer division by zero,
// through the sigaction the compatibility header makes of it.
void catch_divide_fault(SignalHandler handler) { catch_by_sigaction(divide_fault_handler, handler); }
void release_divide_fault() { release_by_sigaction(divide_fault_handler); }

// --- the picture ----------------------------------------------------------

bool open_picture(const std::uint8_t* pixels, const Rgb6* palette) {
    the_display.role = the_launch.role;
    the_display.preview_parent = the_launch.preview_parent;
    the_display.most_scale = launch_options().most_scale;
    the_display.start_full_screen = launch_options().full_screen;
    picture_open = open_windows(the_display, pixels, palette);
    frame_clock = FrameClock{monotonic_us(), 0};
    return picture_open;
}

void mark_changed(int x0, int y0, int x1, int y1) {
    if (picture_open) {
        mark_drawn(the_display.changes, x0, y0, x1, y1);
    }
}

std::uint8_t* drawn_tiles() { return picture_open ? the_display.changes.marked.data() : nullptr; }

Happening reach_time(std::int64_t virtual_us) {
    const FrameStep step = step_frame_clock(frame_clock, virtual_us, monotonic_us());
    if (step.present && picture_open) {
        if (step.wake_us != 0) {
            sleep_until(step.wake_us);
        }
        present_windows(the_display);
        note_frame_presented(monotonic_us());
    }
    return current_happening();
}

void draw_text(int row, int column, std::string_view text) {
    if (picture_open && output_is_console()) {
        show_windows_text(the_display, row, column, text);
    }
}

void close_picture() {
    if (picture_open) {
        close_windows(the_display);
        picture_open = false;
    }
}

// --- keys and standard input ----------------------------------------------

bool take_key(Key& key, Happening& happening) {
    if (picture_open) {
        pump_windows(the_display);
    }
    happening = current_happening();
    return take_oldest_key(the_display.keys, key);
}

int read_input_byte() { return -1; }

void discard_keys() { the_display.keys.clear(); }

Happening wait_for_key() {
    for (;;) {
        if (!picture_open) {
            return Happening::window_closed;  // nothing could answer
        }
        present_windows(the_display);
        if (const Happening happening = current_happening(); happening != Happening::nothing) {
            return happening;
        }
        Key key{};
        if (take_oldest_key(the_display.keys, key)) {
            return Happening::nothing;
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, wait_slice_ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// --- time, output, traces, exit -------------------------------------------

TimeOfDay time_of_day() { return local_time_of_day(); }

void write_output(std::string_view bytes) { write_standard_output(bytes); }

void note_drawing_call(const DrawingCall& /*call*/) {}

void exit_process(int exit_code) {
    close_picture();
    show_kept_output();
    std::_Exit(exit_code);
}

// No termination signal reaches a Windows program this way; should one be
// reported, the run ends as SIGTERM's default would.
void exit_by_signal() { exit_process(128 + SIGTERM); }

}  // namespace korvel::platform
