#include "platform/linux/output_writes.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/frames/monotonic_clock.h"
#include "platform/linux/signals.h"

namespace korvel::platform {
namespace {

// The longest wait for room before the bounds are looked at again: a signal
// that lands just before a wait begins is seen within a frame.
constexpr int wait_slice_ms = 16;
// At most this much in one write: when poll says a terminal has room, a
// piece this small goes without blocking.
constexpr std::size_t most_piece = 512;

bool bounds_reached(const WriteBounds& bounds) {
    return (bounds.until_ending && termination_signal() != 0) ||
           (bounds.watched != nullptr && *bounds.watched != bounds.watched_value) ||
           (bounds.deadline_ms != 0 && monotonic_ms() >= bounds.deadline_ms);
}

}  // namespace

WriteEnd write_bounded(int descriptor, std::string_view bytes, const WriteBounds& bounds) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (bounds_reached(bounds)) {
            return WriteEnd::cut_short;
        }
        int wait_ms = wait_slice_ms;
        if (bounds.deadline_ms != 0) {
            wait_ms = static_cast<int>(std::clamp<std::int64_t>(bounds.deadline_ms - monotonic_ms(), 0, wait_slice_ms));
        }
        pollfd room{descriptor, POLLOUT, 0};
        const int ready = ::poll(&room, 1, wait_ms);
        if (ready < 0 && errno != EINTR) {
            return WriteEnd::failed;
        }
        if (ready <= 0) {
            continue;  // no room yet, or a signal: the bounds decide
        }
        if ((room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (room.revents & POLLOUT) == 0) {
            return WriteEnd::failed;
        }
        const std::size_t piece = std::min(most_piece, bytes.size() - done);
        const ssize_t written = ::write(descriptor, bytes.data() + done, piece);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return WriteEnd::failed;
        }
    }
    return WriteEnd::all;
}

}  // namespace korvel::platform
