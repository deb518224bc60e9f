#include "tools/record/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace korvel::record {
namespace {

// The temporary files a signal handler must remove, copied into fixed
// slots, since the handler may not allocate.
constexpr std::size_t max_partial_files = 8;
struct PartialFile {
    volatile std::sig_atomic_t in_use = 0;
    std::array<char, PATH_MAX> path{};
};
std::array<PartialFile, max_partial_files> partial_files{};

void remember_partial(const std::string& temp_path) {
    if (temp_path.size() >= PATH_MAX) {
        return;
    }
    for (PartialFile& slot : partial_files) {
        if (slot.in_use == 0) {
            std::memcpy(slot.path.data(), temp_path.c_str(), temp_path.size() + 1);
            slot.in_use = 1;
            return;
        }
    }
}

void forget_partial(const std::string& temp_path) {
    for (PartialFile& slot : partial_files) {
        if (slot.in_use != 0 && temp_path == slot.path.data()) {
            slot.in_use = 0;
        }
    }
}

void on_ending_signal(int signal_number) {
    for (const PartialFile& slot : partial_files) {
        if (slot.in_use != 0) {
            ::unlink(slot.path.data());
        }
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

std::string system_message(const std::string& path) { return "cannot write " + path + ": " + std::strerror(errno); }

// 0666 less the umask, as open() would give a new file.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666U & ~static_cast<unsigned>(mask));
}

}  // namespace

bool open_output(OutputFile& file, const std::string& path, std::string& message) {
    file = OutputFile{};
    file.path = path;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            message = "cannot write " + path + ": it is a directory";
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            file.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (file.fd < 0) {
                message = system_message(path);
                return false;
            }
            return true;
        }
    }
    // A symbolic link is followed, so that the file it names is replaced.
    std::string target = path;
    struct stat link_status {};
    if (::lstat(path.c_str(), &link_status) == 0 && S_ISLNK(link_status.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved != nullptr) {
            target = resolved;
            std::free(resolved);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own buffer
        }
    }
    std::vector<char> name(target.begin(), target.end());
    const std::string suffix = ".partial-XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    file.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (file.fd < 0) {
        message = system_message(path);
        return false;
    }
    ::fchmod(file.fd, new_file_mode());
    file.temp_path = name.data();
    file.path = target;
    remember_partial(file.temp_path);
    return true;
}

bool commit_output(OutputFile& file, std::string& message) {
    if (file.fd >= 0) {
        if (::close(file.fd) != 0) {
            file.fd = -1;
            message = system_message(file.path);
            return false;
        }
        file.fd = -1;
    }
    if (file.temp_path.empty()) {
        return true;
    }
    if (::rename(file.temp_path.c_str(), file.path.c_str()) != 0) {
        message = system_message(file.path);
        return false;
    }
    forget_partial(file.temp_path);
    file.temp_path.clear();
    return true;
}

void discard_output(OutputFile& file) {
    if (file.fd >= 0) {
        ::close(file.fd);
        file.fd = -1;
    }
    if (!file.temp_path.empty()) {
        ::unlink(file.temp_path.c_str());
        forget_partial(file.temp_path);
        file.temp_path.clear();
    }
}

void remove_partial_files_on_signals() {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = on_ending_signal;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace korvel::record
