// Turns the bytes a terminal sends for one key press into the key a PC
// keyboard would report: plain bytes, UTF-8 characters, and the escape
// sequences of cursor, editing and function keys (xterm, the Linux console,
// rxvt and VT100 forms).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace korvel::platform {

struct DecodedKey {
    Key key;
    std::size_t length;  // bytes the key takes, 1 to count
};

// The first key in bytes[0 .. count). Needs count >= 1; never reads past
// count. Every byte belongs to exactly one key: a sequence that is cut short
// or unknown still gives a key and is never dropped.
DecodedKey decode_terminal_key(const std::uint8_t* bytes, std::size_t count);

// True when bytes[0 .. count) is the proper beginning of a longer sequence
// that decode_terminal_key would read as one key: the reader should wait a
// moment for the rest before decoding.
bool terminal_key_incomplete(const std::uint8_t* bytes, std::size_t count);

}  // namespace korvel::platform
