// Whether two output names lead to one file, however they are spelt.
#pragma once

#include <string>

namespace korvel::record {

// True when `a` and `b` are one file: the same device and inode for what
// exists (through links, "-" and /dev/stdout included), the same place once
// links and folders are resolved for files that do not exist yet. Character
// devices (/dev/null) are never one file, since any number of outputs may go
// to them.
bool same_output_file(const std::string& a, const std::string& b);

}  // namespace korvel::record
