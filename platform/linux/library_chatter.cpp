#include "platform/linux/library_chatter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

// The sanitizers' own call for where their reports go, present only in
// builds with one; its name and its descriptor-in-a-pointer are theirs.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" __attribute__((weak)) void __sanitizer_set_report_fd(void* fd);

namespace korvel::platform {

void divert_library_chatter() {
    static bool diverted = false;
    if (diverted) {
        return;
    }
    diverted = true;
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) {
        return;
    }
    if (__sanitizer_set_report_fd != nullptr) {
        const int original = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (original >= 0) {
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
            __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(original)));
        }
    }
    dup2(null, STDERR_FILENO);
    close(null);
}

}  // namespace korvel::platform
