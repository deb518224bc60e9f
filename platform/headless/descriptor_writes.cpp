/*
 * Repeats write() from where the last call stopped until the count is reached; a failure can leave
 * the first part written, and a count of 0 succeeds without writing.
 */
#include "platform/headless/descriptor_writes.h"

#include <unistd.h>

#include <cerrno>

namespace korvel::headless {

int write_all(int fd, const std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t wrote = ::write(fd, bytes + done, count - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return wrote < 0 ? errno : EIO;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

}  // namespace korvel::headless
