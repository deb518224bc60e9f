// Whole writes to a file descriptor, for the encoders that write their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel::headless {

// Writes all `count` bytes, again after a signal and after a short write.
// 0 when done, else the errno of the failure (EIO when nothing was taken).
int write_all(int fd, const std::uint8_t* bytes, std::size_t count);

}  // namespace korvel::headless
