// Feeds arbitrary byte streams to the terminal key decoder, key after key
// until the stream is used up: every key takes 1 to the remaining bytes, the
// keys account for every byte exactly once, and nothing past the stream is
// read (the input sits in a heap buffer of exactly its size, so the address
// sanitizer sees any read beyond it). A reader that gets the bytes one by
// one and decodes as soon as they stop being the start of a longer key gets
// the same keys as one that gets them all at once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/keys/terminal_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // A vector built from a range holds exactly that many bytes.
    const std::vector<std::uint8_t> stream(data, data + size);

    std::size_t used = 0;
    std::size_t keys = 0;
    while (used < size) {
        const std::size_t remaining = size - used;
        // The answer does not matter here, only that asking stays in bounds.
        static_cast<void>(korvel::platform::terminal_key_incomplete(stream.data() + used, remaining));
        const korvel::platform::DecodedKey decoded =
            korvel::platform::decode_terminal_key(stream.data() + used, remaining);
        if (decoded.length < 1 || decoded.length > remaining) {
            std::fprintf(stderr, "fuzz_terminal_keys: key %zu at byte %zu takes %zu of %zu remaining bytes\n", keys,
                         used, decoded.length, remaining);
            std::abort();
        }
        // A reader decodes as soon as the bytes so far are no longer the
        // beginning of a longer key: what it gets then must be what it would
        // have got with the rest of the stream already there.
        for (std::size_t seen = 1; seen <= remaining && seen <= 16; ++seen) {
            if (korvel::platform::terminal_key_incomplete(stream.data() + used, seen)) {
                continue;
            }
            const korvel::platform::DecodedKey early =
                korvel::platform::decode_terminal_key(stream.data() + used, seen);
            if (early.length != decoded.length || early.key.char_code != decoded.key.char_code ||
                early.key.scan_code != decoded.key.scan_code) {
                std::fprintf(stderr,
                             "fuzz_terminal_keys: key %zu at byte %zu: %zu bytes give %u,%u (%zu long), all %zu give "
                             "%u,%u (%zu long)\n",
                             keys, used, seen, early.key.char_code, early.key.scan_code, early.length, remaining,
                             decoded.key.char_code, decoded.key.scan_code, decoded.length);
                std::abort();
            }
            break;
        }
        used += decoded.length;
        ++keys;
    }
    if (used != size) {
        std::fprintf(stderr, "fuzz_terminal_keys: the keys took %zu bytes of %zu\n", used, size);
        std::abort();
    }
    return 0;
}
