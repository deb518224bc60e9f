// Standard input while the terminal also answers the display's queries: the
// answers are taken out and noted, every other byte is kept, in order, for
// the key reader. Until the display first asks, input is read as it is.
#pragma once

#include <cstdint>

namespace korvel::platform {

// The longest the answers to the display's questions may take, from the
// asking; and the longest one answer may take from its first byte (a slow
// link splits them).
inline constexpr int query_window_ms = 200;
// The image of the graphics protocol's query, and the one an edit is tried
// on: an answer for another image answers neither.
inline constexpr int query_image = 31;
inline constexpr int edit_test_image = 32;

struct TerminalAnswers {
    bool expecting = false;     // the display has asked: input holds answers too
    int device_attributes = 0;  // answers to ESC [ c so far (the probe's and each frame's)
    bool sixel = false;         // the last such answer listed sixel graphics
    bool graphics_ok = false;   // the graphics protocol's query was answered OK
    bool graphics_refused = false;
    bool edit_ok = false;  // an edit of the test image was answered OK
    int area_width = 0;    // the text area in pixels, 0 when not told
    int area_height = 0;
    int cell_width = 0;  // one cell in pixels, 0 when not told
    int cell_height = 0;
    int graphics_width = 0;  // the largest sixel image, 0 when not told
    int graphics_height = 0;
};

TerminalAnswers& terminal_answers();

// Reads what standard input holds, waiting at most `wait_ms` for the first
// byte (0: not at all), and sorts it into answers and typed bytes. A reply
// cut short waits, unsorted, for the rest as long as query_window_ms from
// its first byte; what stays incomplete then counts as typed. At most the
// last 4096 typed bytes are kept. False when the terminal has gone (a read
// error or hang-up).
bool gather_terminal_input(int wait_ms);
// A reply has begun and not yet ended (nor been given up).
bool terminal_reply_pending();
// The oldest typed byte not yet taken.
bool take_typed_byte(std::uint8_t& byte);
bool typed_bytes_waiting();
void forget_typed_bytes();
// Puts the typed bytes nobody took back into the terminal, for whoever
// reads it next (the shell), as far as the system allows, within 100 ms
// and until a termination signal: never what began like an answer or was
// part of a control string.
void give_back_typed_bytes();

// From a stop's signal handler, before the terminal goes back to the shell:
// reads what the terminal sends until `answers` more device attributes
// answers have come (the frames' tokens in flight) or `most_ms` have
// passed, and holds it for the next gathering, so that no answer lands in
// the shell. Safe in a signal handler.
void hold_answers_in_flight(int answers, int most_ms);

}  // namespace korvel::platform
