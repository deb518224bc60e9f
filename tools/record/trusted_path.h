// Whether a program may be run from a path: nobody but root and the user
// running this process can have put it there or can change it.
#pragma once

#include <sys/types.h>

#include <string>

namespace korvel::record {

// Resolves every link of `path` and walks the real path from "/": each folder
// and the file itself must belong to root or to this process's user and be
// writable by nobody else (a sticky folder, where others cannot rename or
// remove what is not theirs, may be written by all; a group that holds the
// owner alone may write). True with `real_path`
// set when it passes; false with `why` (without the program's name) for the
// first that does not, or errno set and `why` empty when the path cannot be
// resolved at all.
bool only_trusted_can_change(const std::string& path, std::string& real_path, std::string& why);

// The name of the user `user`, or "user N" when it has none.
std::string user_name(uid_t user);

}  // namespace korvel::record
