// Feeds arbitrary byte streams to the terminal key decoder, key after key
// until the stream is used up: every key takes 1 to the remaining bytes, the
// keys account for every byte exactly once, and nothing past the stream is
// read (the input sits in a heap buffer of exactly its size, so the address
// sanitizer sees any read beyond it).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/desktop/terminal_keys.h"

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
        used += decoded.length;
        ++keys;
    }
    if (used != size) {
        std::fprintf(stderr, "fuzz_terminal_keys: the keys took %zu bytes of %zu\n", used, size);
        std::abort();
    }
    return 0;
}
