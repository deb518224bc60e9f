// A platform's type-ahead queue: keys typed and not yet taken, oldest first.
#pragma once

#include <cstddef>
#include <deque>

#include "platform/platform.h"

namespace korvel::platform {

// Takes the oldest key from `keys`; false when none waits.
inline bool take_oldest_key(std::deque<Key>& keys, Key& key) {
    if (keys.empty()) {
        return false;
    }
    key = keys.front();
    keys.pop_front();
    return true;
}

// Adds a key typed; a full queue is full, as a PC's type-ahead buffer is, and
// the key is dropped.
inline void add_key(std::deque<Key>& keys, Key key, std::size_t capacity) {
    if (keys.size() < capacity) {
        keys.push_back(key);
    }
}

}  // namespace korvel::platform
