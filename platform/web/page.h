// What the page's JavaScript (page_library.js) does for the platform, and
// what the platform keeps between its calls.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "platform/changes/picture_changes.h"
#include "platform/frames/frame_clock.h"
#include "platform/platform.h"
#include "platform/web/picture_pixels.h"

namespace korvel::platform {

// Keys the PC's type-ahead buffer holds; more are dropped, as there.
inline constexpr std::size_t page_key_capacity = 15;
// Room for a KeyboardEvent.code and its terminating zero.
inline constexpr std::size_t page_code_size = 32;

struct PageState {
    const std::uint8_t* pixels = nullptr;
    const Rgb6* palette = nullptr;
    bool picture_open = false;
    PictureChanges changes{};
    RgbaPicture rgba{};
    FrameClock clock{};
    std::deque<Key> keys{};
    std::array<char, page_code_size> code{};  // the code of the key event being handled
    std::int64_t last_poll_us = 0;            // when the show last asked for a key, on the page's clock
    bool key_wait_told = false;               // the page has been told a key waits for the bouncer
};

PageState& page_state();

// Starts listening to the page's keys and visibility.
void listen_to_page();

}  // namespace korvel::platform

// A key the show has not asked for in this long waits for the bouncing
// circle, which asks every frame.
inline constexpr std::int64_t page_key_wait_us = 100000;

// The page's side, in page_library.js.
extern "C" {
void korvel_page_listen();
int korvel_page_open(std::uint8_t* rgba);
void korvel_page_put(int x, int y, int width, int height);
void korvel_page_close();
double korvel_page_now_us();
void korvel_page_time(int* parts);
void korvel_page_write(const char* bytes, int size);
void korvel_page_ended(int exit_code);
// A key is waiting for the bouncing circle, which ends the show.
void korvel_page_key_waits();
// Asyncify: sleep until the next animation frame at or after `wake_us` on
// the page's clock; until a key is waiting.
void korvel_wait_frame(double wake_us);
void korvel_wait_key();
// Where the page writes a key event's code (a KeyboardEvent.code, zero
// ended) before it calls one of the two below.
char* korvel_key_code();
// What the key in the buffer is: 0 nothing for the show (left to the
// browser), 1 a key for the show, 2 the full-screen key.
int korvel_key_kind(std::uint32_t modifiers);
// The same for a key pressed on the page, a key for the show joining the
// type-ahead.
int korvel_key_pressed(std::uint32_t modifiers);
}
