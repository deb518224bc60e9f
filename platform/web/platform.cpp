// The page's platform: the picture on a canvas, the page's keys and clock,
// one frame per animation frame of the browser. The show's loops stay as
// they are: reach_time and wait_for_key sleep through Asyncify.
#include "platform/platform.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "platform/faults/sigaction_fault.h"
#include "platform/keys/key_queue.h"
#include "platform/web/page.h"
#include "platform/web/page_keys.h"

namespace korvel::platform {
namespace {

PageState the_page;
SigactionFault divide_fault_handler;

// Most runs of changed tiles put into the canvas one by one in a frame;
// more are put as one rectangle around them all.
constexpr std::size_t most_rects = 64;

std::int64_t page_now_us() { return static_cast<std::int64_t>(korvel_page_now_us()); }

void present_changes() {
    PageState& page = the_page;
    if (!page.picture_open || !collect_changes(page.changes, page.pixels, most_rects)) {
        return;
    }
    for (const ChangeRect& rect : page.changes.rects) {
        convert_rect(page.rgba, page.pixels, page.palette, rect);
        korvel_page_put(rect.x, rect.y, rect.width, rect.height);
    }
}

bool take_page_key(Key& key) { return take_oldest_key(the_page.keys, key); }

// Tells the page, once, that a key waits through a phase that asks for none.
void tell_of_waiting_key(std::int64_t now_us) {
    PageState& page = the_page;
    if (!page.key_wait_told && !page.keys.empty() && now_us - page.last_poll_us > page_key_wait_us) {
        page.key_wait_told = true;
        korvel_page_key_waits();
    }
}

}  // namespace

PageState& page_state() { return the_page; }

void listen_to_page() { korvel_page_listen(); }

// --- console and start-up -------------------------------------------------
// A person watches the page and types on it.
bool input_is_console() { return true; }
bool output_is_console() { return true; }

// The page has no signal keys: Ctrl+C is a key like any other.
void quiet_interrupt_keys() {}
void restore_system_settings() {}

void catch_divide_fault(SignalHandler handler) { catch_by_sigaction(divide_fault_handler, handler); }
void release_divide_fault() { release_by_sigaction(divide_fault_handler); }

// --- the picture ----------------------------------------------------------

bool open_picture(const std::uint8_t* pixels, const Rgb6* palette) {
    if (korvel_page_open(the_page.rgba.data()) == 0) {
        return false;
    }
    the_page.pixels = pixels;
    the_page.palette = palette;
    the_page.picture_open = true;
    show_whole_again(the_page.changes);
    the_page.clock = FrameClock{page_now_us(), 0};
    return true;
}

void mark_changed(int x0, int y0, int x1, int y1) { mark_drawn(the_page.changes, x0, y0, x1, y1); }

std::uint8_t* drawn_tiles() { return the_page.changes.marked.data(); }

Happening reach_time(std::int64_t virtual_us) {
    const std::int64_t now_us = page_now_us();
    const FrameStep step = step_frame_clock(the_page.clock, virtual_us, now_us);
    if (step.present) {
        present_changes();
        tell_of_waiting_key(now_us);
        korvel_wait_frame(static_cast<double>(step.wake_us));
    }
    return Happening::nothing;
}

void draw_text(int row, int column, std::string_view text) {
    if (!the_page.picture_open) {
        return;
    }
    present_changes();  // the text goes over what is drawn so far
    const ChangeRect rect = draw_text_cells(the_page.rgba, row, column, text);
    if (rect.width > 0) {
        korvel_page_put(rect.x, rect.y, rect.width, rect.height);
    }
}

void close_picture() {
    if (the_page.picture_open) {
        present_changes();
        the_page.picture_open = false;
        korvel_page_close();
    }
}

// --- keys and standard input ----------------------------------------------

bool take_key(Key& key, Happening& happening) {
    happening = Happening::nothing;
    the_page.last_poll_us = page_now_us();
    return take_page_key(key);
}

// Standard input is the page's keyboard: there is no redirected input.
int read_input_byte() { return -1; }

void discard_keys() { the_page.keys.clear(); }

Happening wait_for_key() {
    Key key{};
    while (!take_page_key(key)) {
        korvel_wait_key();
    }
    return Happening::nothing;
}

// --- time, output, traces, exit -------------------------------------------

TimeOfDay time_of_day() {
    std::array<int, 4> parts{};
    korvel_page_time(parts.data());
    return TimeOfDay{parts[0], parts[1], parts[2], parts[3]};
}

void write_output(std::string_view bytes) { korvel_page_write(bytes.data(), static_cast<int>(bytes.size())); }

void note_drawing_call(const DrawingCall& /*call*/) {}

void exit_process(int exit_code) {
    close_picture();
    korvel_page_ended(exit_code);
    emscripten_force_exit(exit_code);
    std::abort();  // not reached: the runtime has stopped
}

// No signal reaches a page; should one be reported, the run ends normally.
void exit_by_signal() { exit_process(0); }

}  // namespace korvel::platform

namespace {

// What the key in the page's buffer is (see korvel_key_kind), and for a key
// for the show, its PC key.
int page_key_kind(std::uint32_t modifiers, korvel::platform::Key& key) {
    using namespace korvel::platform;
    PageState& page = page_state();
    page.code.back() = '\0';
    const std::string_view code(page.code.data());
    if (is_browser_key(code, modifiers)) {
        return 0;
    }
    if (is_page_full_screen_toggle(code, modifiers)) {
        return 2;
    }
    return page_key_for(code, modifiers, key) ? 1 : 0;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* korvel_key_code() { return korvel::platform::page_state().code.data(); }

extern "C" EMSCRIPTEN_KEEPALIVE int korvel_key_kind(std::uint32_t modifiers) {
    korvel::platform::Key key{};
    return page_key_kind(modifiers, key);
}

extern "C" EMSCRIPTEN_KEEPALIVE int korvel_key_pressed(std::uint32_t modifiers) {
    using namespace korvel::platform;
    Key key{};
    const int kind = page_key_kind(modifiers, key);
    PageState& page = page_state();
    if (kind == 1 && page.keys.size() < page_key_capacity) {
        page.keys.push_back(key);
    }
    return kind;
}
