// A platform's type-ahead queue: keys typed and not yet taken, oldest first.
#pragma once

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

}  // namespace korvel::platform
