// The show's only input, and its normal way out of the run.
#pragma once

#include <array>
#include <compare>
#include <cstdint>

#include "platform/platform.h"
#include "services/call_site.h"

namespace korvel {

// A key as the show sees it: no bytes (no key), one byte (a character code)
// or two (0, then a scan code). Held by value: polling never allocates.
struct KeyString {
    std::uint8_t length = 0;
    std::array<std::uint8_t, 2> bytes{};
};

inline constexpr KeyString empty_key_string{};

bool operator==(const KeyString& left, const KeyString& right);
// Bytes compare unsigned; a string that begins the other is the smaller.
std::strong_ordering operator<=>(const KeyString& left, const KeyString& right);

// The key string for a key the keyboard reported.
KeyString key_string_for(platform::Key key);

// The oldest waiting key, or the empty string; never waits at the console.
// With standard input redirected, reads one byte, and its end ends the run.
KeyString poll_key(CallSite where);

[[noreturn]] void end_run(CallSite where);

}  // namespace korvel
