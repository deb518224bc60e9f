/*
 * Gives the show its input one key string at a time, from the console's keys or from redirected
 * bytes. Each poll notes its call site and spends virtual time before reading. Either source may
 * end the run instead of returning.
 */
#include "services/keyboard.h"

#include <algorithm>

#include "services/call_site.h"
#include "services/pacing.h"
#include "services/run.h"

namespace korvel {

// Bytes beyond the length play no part.
bool operator==(const KeyString& left, const KeyString& right) {
    return left.length == right.length &&
           std::equal(left.bytes.begin(), left.bytes.begin() + left.length, right.bytes.begin());
}

std::strong_ordering operator<=>(const KeyString& left, const KeyString& right) {
    const std::size_t shorter = std::min(left.length, right.length);
    for (std::size_t i = 0; i < shorter; ++i) {
        if (left.bytes[i] != right.bytes[i]) {
            return left.bytes[i] <=> right.bytes[i];
        }
    }
    return left.length <=> right.length;
}

KeyString key_string_for(platform::Key key) {
    // With a scan code, 224 and 240 are only prefixes: 224 with scan code 72 gives 0, 72, while
    // 224 with scan code 0 stays a character.
    const bool cursor_block_prefix = key.char_code == 224 || key.char_code == 240;
    if (key.char_code != 0 && !(cursor_block_prefix && key.scan_code != 0)) {
        return KeyString{1, {key.char_code, 0}};
    }
    return KeyString{2, {0, key.scan_code}};
}

KeyString poll_key(CallSite where) {
    note_call_site(where);
    // Spent even when no key waits, so a polling loop moves virtual time on.
    pass_virtual_time(key_poll_us);
    if (!start_record().input_is_console) {
        const int byte = platform::read_input_byte();
        if (byte < 0) {
            // A wait for input that a signal or the window cut short ends
            // the run the way that happening does; else the input has ended.
            handle_happening(platform::reach_time(pacing_state().virtual_us));
            leave_run(0);
        }
        return KeyString{1, {static_cast<std::uint8_t>(byte), 0}};
    }
    platform::Key key{};
    platform::Happening happening = platform::Happening::nothing;
    const bool taken = platform::take_key(key, happening);
    // Handled before `taken` is looked at, so a happening counts even when no key came.
    handle_happening(happening);
    if (!taken) {
        return empty_key_string;
    }
    return key_string_for(key);
}

void end_run(CallSite where) {
    note_call_site(where);
    leave_run(0);
}

}  // namespace korvel
