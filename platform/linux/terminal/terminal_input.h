// Standard input while the terminal also answers the display's queries: the
// answers are taken out and noted, every other byte is kept, in order, for
// the key reader. Until the display first asks, input is read as it is.
#pragma once

#include <cstdint>

namespace korvel::platform {

struct TerminalAnswers {
    bool expecting = false;     // the display has asked: input holds answers too
    int device_attributes = 0;  // answers to ESC [ c so far (the probe's and each frame's)
    bool sixel = false;         // the last such answer listed sixel graphics
    bool graphics_ok = false;   // the graphics protocol's query was answered OK
    bool graphics_refused = false;
    int area_width = 0;  // the text area in pixels, 0 when not told
    int area_height = 0;
    int cell_width = 0;  // one cell in pixels, 0 when not told
    int cell_height = 0;
};

TerminalAnswers& terminal_answers();

// Reads what standard input holds, waiting at most `wait_ms` for the first
// byte (0: not at all), and sorts it into answers and typed bytes. A reply
// cut short is completed by bytes that follow at once; what stays
// incomplete counts as typed. False when the terminal has gone (a read
// error or hang-up).
bool gather_terminal_input(int wait_ms);
// The oldest typed byte not yet taken.
bool take_typed_byte(std::uint8_t& byte);
bool typed_bytes_waiting();
void forget_typed_bytes();
// Puts the typed bytes nobody took back into the terminal, for whoever
// reads it next (the shell), as far as the system allows.
void give_back_typed_bytes();

}  // namespace korvel::platform
