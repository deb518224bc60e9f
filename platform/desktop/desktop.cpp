// The real program's platform: an SDL2 window for the picture, the terminal
// for keys and the report, POSIX for time, signals and exit.
#include <SDL.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "platform/platform.h"

namespace korvel::platform {
namespace {

// The terminal's settings as they were before quiet_interrupt_keys changed them. While `saved` is
// true, take_key and discard_keys also use standard input, and restore_system_settings has
// something to put back.
struct TerminalRecord {
    bool saved = false;
    termios settings{};
};

struct SignalRecord {
    bool saved = false;
    struct sigaction interrupt {};
    struct sigaction quit {};
    struct sigaction pipe {};
    struct sigaction terminate {};
    struct sigaction hangup {};
};

// Everything present needs for one frame. A null `window` means no picture is open, and present
// and pump_events then do nothing.
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // Borrowed, as is `palette`: both are read again at every present, so they must stay valid
    // until close_picture.
    const std::uint8_t* pixels = nullptr;
    const Rgb6* palette = nullptr;
    std::vector<std::uint32_t> argb;
    // Number of the last frame shown; -1 makes the first reach_time present even at time 0.
    std::int64_t last_frame = -1;
    timespec start{};
};

TerminalRecord terminal;
SignalRecord signals;
Window picture;
std::deque<Key> window_keys;
// Written inside a signal handler, hence volatile sig_atomic_t. 0 means no signal has come.
volatile std::sig_atomic_t termination_signal = 0;
bool window_closed = false;

void on_termination(int signal_number) { termination_signal = signal_number; }

// Microseconds on a clock that does not jump when the time of day is set, so the pacing in
// reach_time stays even.
std::int64_t monotonic_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

std::int64_t start_us = 0;

void present() {
    if (picture.window == nullptr) {
        return;
    }
    // The palette is converted afresh at each frame, so a changed entry shows at the next present
    // without the pixels being redrawn.
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb6 entry = picture.palette[i];
        // Stretches a level of 0 to 63 over 0 to 255: 63 gives 255, and 32 gives 8160 / 63 = 129.
        const auto scale = [](std::uint8_t level) { return static_cast<std::uint32_t>(level * 255 / 63); };
        colours[i] = 0xFF000000U | scale(entry.red) << 16U | scale(entry.green) << 8U | scale(entry.blue);
    }
    for (std::size_t i = 0; i < picture.argb.size(); ++i) {
        // The mask keeps the index inside the 16 colours whatever the upper bits of the pixel
        // hold.
        picture.argb[i] = colours[picture.pixels[i] & 15U];
    }
    SDL_UpdateTexture(picture.texture, nullptr, picture.argb.data(), picture_width * 4);
    SDL_SetRenderDrawColor(picture.renderer, 0, 0, 0, 255);
    // Blackens the bars that are left around the picture when the window is not an exact multiple
    // of its size.
    SDL_RenderClear(picture.renderer);
    SDL_RenderCopy(picture.renderer, picture.texture, nullptr, nullptr);
    SDL_RenderPresent(picture.renderer);
}

// Codes for keys that have no ASCII value. 0 means the key has none, and pump_events then drops
// it.
std::uint8_t scan_code_for(SDL_Scancode code) {
    switch (code) {
    case SDL_SCANCODE_F1: return 59;
    case SDL_SCANCODE_F2: return 60;
    case SDL_SCANCODE_F3: return 61;
    case SDL_SCANCODE_F4: return 62;
    case SDL_SCANCODE_F5: return 63;
    case SDL_SCANCODE_F6: return 64;
    case SDL_SCANCODE_F7: return 65;
    case SDL_SCANCODE_F8: return 66;
    case SDL_SCANCODE_F9: return 67;
    case SDL_SCANCODE_F10: return 68;
    case SDL_SCANCODE_F11: return 133;
    case SDL_SCANCODE_F12: return 134;
    case SDL_SCANCODE_UP: return 72;
    case SDL_SCANCODE_DOWN: return 80;
    case SDL_SCANCODE_LEFT: return 75;
    case SDL_SCANCODE_RIGHT: return 77;
    default: return 0;
    }
}

void pump_events() {
    if (picture.window == nullptr) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            window_closed = true;
        } else if (event.type == SDL_KEYDOWN) {
            const SDL_Keycode sym = event.key.keysym.sym;
            // SDL gives keys such as F1 and the arrows symbols far above 127, so they fall through
            // to the scan code. The symbol ignores Shift: Shift+A still queues 'a'.
            if (sym > 0 && sym < 128) {
                window_keys.push_back(Key{static_cast<std::uint8_t>(sym), 0});
            } else if (const std::uint8_t scan = scan_code_for(event.key.keysym.scancode); scan != 0) {
                window_keys.push_back(Key{0, scan});
            }
        }
    }
}

Happening current_happening() {
    // A signal outranks a closed window. Neither state is cleared here, so the same answer comes
    // back on each later call.
    if (termination_signal != 0) {
        return Happening::terminate_signal;
    }
    if (window_closed) {
        return Happening::window_closed;
    }
    return Happening::nothing;
}

bool real_display_present() {
    if (std::getenv("SDL_VIDEODRIVER") != nullptr) {
        return true;
    }
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

}  // namespace

bool input_is_console() { return isatty(STDIN_FILENO) == 1; }
bool output_is_console() { return isatty(STDOUT_FILENO) == 1; }

void quiet_interrupt_keys() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction stop {};
    stop.sa_handler = on_termination;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &ignore, &signals.interrupt);
    sigaction(SIGQUIT, &ignore, &signals.quit);
    sigaction(SIGPIPE, &ignore, &signals.pipe);
    sigaction(SIGTERM, &stop, &signals.terminate);
    sigaction(SIGHUP, &stop, &signals.hangup);
    signals.saved = true;
    // Only a terminal whose settings could be read is changed; piped input is left alone.
    if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &terminal.settings) == 0) {
        terminal.saved = true;
        termios quiet = terminal.settings;
        // Without ISIG, Ctrl-C arrives as byte 3 instead of raising a signal; without ICANON,
        // bytes arrive without waiting for Enter.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
        // Ctrl-S and Ctrl-Q arrive as bytes too, and Enter stays 13, the value the window's Enter
        // key also gives.
        quiet.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
        // With both at 0, a read returns at once even when no byte waits, which lets take_key
        // poll.
        quiet.c_cc[VMIN] = 0;
        quiet.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
}

// Clearing each `saved` flag makes a second call harmless and stops take_key from reading the
// terminal afterwards.
void restore_system_settings() {
    if (terminal.saved) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal.settings);
        terminal.saved = false;
    }
    if (signals.saved) {
        sigaction(SIGINT, &signals.interrupt, nullptr);
        sigaction(SIGQUIT, &signals.quit, nullptr);
        sigaction(SIGPIPE, &signals.pipe, nullptr);
        sigaction(SIGTERM, &signals.terminate, nullptr);
        sigaction(SIGHUP, &signals.hangup, nullptr);
        signals.saved = false;
    }
}

bool open_picture(const std::uint8_t* pixels, const Rgb6* palette) {
    if (!real_display_present()) {
        return false;
    }
    // Must come before SDL starts, or SDL would install its own handlers for SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL may settle on a driver that shows nothing. That counts as no display, unless the
    // environment asked for a driver by name.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    picture.window = SDL_CreateWindow("korvel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, picture_width,
                                      picture_height, SDL_WINDOW_RESIZABLE);
    if (picture.window == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    picture.renderer = SDL_CreateRenderer(picture.window, -1, 0);
    if (picture.renderer == nullptr) {
        picture.renderer = SDL_CreateRenderer(picture.window, -1, SDL_RENDERER_SOFTWARE);
    }
    SDL_RenderSetLogicalSize(picture.renderer, picture_width, picture_height);
    // Only whole multiples are used: a window 1.9 times the picture's size shows it at 1, with
    // black around it.
    SDL_RenderSetIntegerScale(picture.renderer, SDL_TRUE);
    picture.texture = SDL_CreateTexture(picture.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        picture_width, picture_height);
    picture.pixels = pixels;
    picture.palette = palette;
    picture.argb.assign(static_cast<std::size_t>(picture_width) * picture_height, 0xFF000000U);
    SDL_ShowCursor(SDL_DISABLE);
    // Virtual time 0 is this moment; reach_time measures its delays from here.
    start_us = monotonic_us();
    present();
    return true;
}

// Nothing to record, since present converts and uploads the whole picture each time.
void mark_changed(int /*x0*/, int /*y0*/, int /*x1*/, int /*y1*/) {}

Happening reach_time(std::int64_t virtual_us) {
    // Sixty frames a virtual second: 16666 us is still frame 0, 16667 us is frame 1. Calls within
    // one frame neither draw nor sleep.
    const std::int64_t frame = virtual_us * 60 / 1000000;
    if (frame != picture.last_frame) {
        picture.last_frame = frame;
        present();
        pump_events();
        const std::int64_t ahead = start_us + virtual_us - monotonic_us();
        // When the show runs late there is no pause, so it catches up. A signal cuts the sleep
        // short and is reported just below.
        if (ahead > 0) {
            // 1250000 us ahead becomes 1 second and 250000000 ns.
            timespec pause{static_cast<time_t>(ahead / 1000000), static_cast<long>(ahead % 1000000) * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    return current_happening();
}

void draw_text(int /*row*/, int /*column*/, std::string_view /*text*/) {}

void close_picture() {
    // The texture goes before its renderer, and the renderer before its window.
    if (picture.texture != nullptr) {
        SDL_DestroyTexture(picture.texture);
    }
    if (picture.renderer != nullptr) {
        SDL_DestroyRenderer(picture.renderer);
    }
    if (picture.window != nullptr) {
        SDL_DestroyWindow(picture.window);
    }
    // Nulls the pointers, so a later present or pump_events does nothing, and sets the frame
    // number back to -1.
    picture = Window{};
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Window keys come before terminal bytes. `happening` is set whether or not a key is found, so
// callers can get both. A terminal key that sends several bytes comes out as several keys.
bool take_key(Key& key, Happening& happening) {
    pump_events();
    happening = current_happening();
    if (!window_keys.empty()) {
        key = window_keys.front();
        window_keys.pop_front();
        return true;
    }
    if (terminal.saved) {
        unsigned char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) == 1) {
            key = Key{byte, 0};
            return true;
        }
    }
    return false;
}

// Gives 0 to 255, or -1 at end of input or on an error. Once quiet_interrupt_keys has set the
// terminal, -1 can also mean that no byte is waiting.
int read_input_byte() {
    unsigned char byte = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 1) {
            return byte;
        }
        if (got == 0 || errno != EINTR) {
            return -1;
        }
    }
}

void discard_keys() {
    // Brings pending key events into the queue first; otherwise they would turn up after the
    // clear. A close request found here is still remembered.
    pump_events();
    window_keys.clear();
    if (terminal.saved) {
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
}

Happening wait_for_key() {
    for (;;) {
        Key key{};
        Happening happening = Happening::nothing;
        // The key is used up, not handed on. It wins over a happening seen at the same time, which
        // the next poll reports again.
        if (take_key(key, happening)) {
            return Happening::nothing;
        }
        if (happening != Happening::nothing) {
            return happening;
        }
        SDL_Delay(10);
    }
}

TimeOfDay time_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // The last field is hundredths of a second: 987654321 ns gives 98.
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

// A write may take only part of the bytes, so the loop goes on from `done`. On an error other than
// an interruption the rest is dropped without notice.
void write_output(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

void note_drawing_call(const DrawingCall& /*call*/) {}

void exit_process(int exit_code) {
    SDL_Quit();
    // Skips destructors and atexit handlers. The terminal is not put back here, so
    // restore_system_settings has to run earlier.
    std::_Exit(exit_code);
}

void exit_by_signal() {
    const int signal_number = termination_signal != 0 ? static_cast<int>(termination_signal) : SIGTERM;
    SDL_Quit();
    // With the default action back in place, raising the signal ends the process as killed by it,
    // which its parent can see. The exit below is reached only if that fails: SIGTERM, 15, would
    // give 143.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    std::_Exit(128 + signal_number);
}

}  // namespace korvel::platform
