/*
 * Gives a regular output file its final name only when commit_output is called. open_output asks
 * find_output_place what a name leads to, then duplicates a held descriptor, opens a device as it
 * is, or makes a new file: unnamed where possible, under a temporary name where not. Writers work
 * on descriptors from writer_fd, and commit_output or discard_output ends the file's life.
 * Temporary names also go into partial_files, the table shared with the signal handler that
 * remove_partial_files_on_signals installs.
 */
#include "tools/record/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/record/output_place.h"

namespace korvel::record {
namespace {

// The temporary names a signal handler must remove, copied into fixed
// slots, since the handler may not allocate.
constexpr std::size_t max_partial_files = 8;
struct PartialFile {
    volatile std::sig_atomic_t in_use = 0;
    std::array<char, PATH_MAX> path{};
};
std::array<PartialFile, max_partial_files> partial_files{};

// The signals whose default action ends the process and that a handler may
// catch.
constexpr std::array<int, 13> ending_signals{SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM, SIGUSR1,
                                             SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO};

void remember_partial(const std::string& temp_path) {
    // The slot must hold the terminating NUL too, so a path of exactly PATH_MAX characters is
    // already too long.
    if (temp_path.size() >= PATH_MAX) {
        return;
    }
    for (PartialFile& slot : partial_files) {
        if (slot.in_use == 0) {
            std::memcpy(slot.path.data(), temp_path.c_str(), temp_path.size() + 1);
            // Set after the copy, because the handler takes a set in_use to mean a complete path.
            slot.in_use = 1;
            return;
        }
    }
}

// Frees the slot without touching the file. An empty path matches nothing, so commit_output may
// pass the temp_path of a file that never had one.
void forget_partial(const std::string& temp_path) {
    for (PartialFile& slot : partial_files) {
        if (slot.in_use != 0 && temp_path == slot.path.data()) {
            slot.in_use = 0;
        }
    }
}

// Runs as a signal handler, so it keeps to calls that are allowed there: unlink, signal and raise.
void on_ending_signal(int signal_number) {
    for (const PartialFile& slot : partial_files) {
        if (slot.in_use != 0) {
            ::unlink(slot.path.data());
        }
    }
    // With the default action back, the raised signal ends the process with the status its parent
    // expects. The signal is blocked while its handler runs, so it takes effect on return.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

std::string system_message(const std::string& path, int error) {
    return "cannot write " + path + ": " + std::strerror(error);
}

// 0666 less the umask, as open() would give a new file.
mode_t new_file_mode() {
    // The mask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 022 gives 0644.
    return static_cast<mode_t>(0666U & ~static_cast<unsigned>(mask));
}

// The name through which the process reaches its descriptor `fd`.
std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Six letters or digits that nobody can guess.
std::string random_suffix() {
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, 6> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        bytes.fill(0);
    }
    std::string suffix;
    for (const unsigned char byte : bytes) {
        suffix += letters[byte % letters.size()];
    }
    return suffix;
}

// An unnamed file in `folder`: its descriptor, or -1 with errno set. Also -1
// (errno EOPNOTSUPP) when the process cannot reach the file to give it a
// name later, which it does through /proc.
int open_unnamed(const std::string& folder) {
    // O_EXCL is left out, since with O_TMPFILE it would forbid giving the file a name later.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat link_status {};
    // lstat looks at the /proc entry itself, so this fails when /proc is not there to link
    // through.
    if (::lstat(descriptor_path(fd).c_str(), &link_status) != 0) {
        ::close(fd);
        // Set after close, which may change errno. open_output reads this value as the cue to use
        // a temporary name instead.
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

// Gives the unnamed file `fd` the name `path`, replacing what is there. A
// link cannot replace a name, so an existing file is replaced by a link
// under a temporary name renamed over it.
bool link_into_place(int fd, const std::string& path, int& error) {
    const std::string source = descriptor_path(fd);
    // AT_SYMLINK_FOLLOW makes the link point to the open file and not to the /proc entry. A free
    // name is taken here in one step.
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    if (errno != EEXIST) {
        error = errno;
        return false;
    }
    constexpr int tries = 100;
    for (int attempt = 0; attempt < tries; ++attempt) {
        // The temporary name is in the same folder as `path`, since rename cannot cross file
        // systems.
        const std::string temp = path + ".partial-" + random_suffix();
        // Remembered before the link is made, so that a signal arriving just after linkat already
        // finds the name in the table.
        remember_partial(temp);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            error = errno;
            forget_partial(temp);
            if (error == EEXIST) {
                continue;
            }
            return false;
        }
        const bool renamed = ::rename(temp.c_str(), path.c_str()) == 0;
        // Kept before unlink and forget_partial run, as they may change errno.
        error = errno;
        if (!renamed) {
            ::unlink(temp.c_str());
        }
        forget_partial(temp);
        return renamed;
    }
    // Reached when every try met a taken name; `error` is then EEXIST from the last one.
    return false;
}

}  // namespace

bool open_output(OutputFile& file, const std::string& path, std::string& message,
                 std::string_view regular_file_needed) {
    file = OutputFile{};
    file.name = path;
    file.path = path;
    OutputPlace place;
    if (!find_output_place(path, place, message)) {
        return false;
    }
    if (place.kind == PlaceKind::descriptor) {
        // A duplicate shares the offset and append mode of the original, and closing it leaves the
        // process's own descriptor open. Starting at 3 keeps it off the standard streams.
        file.fd = ::fcntl(place.descriptor, F_DUPFD_CLOEXEC, 3);
        if (file.fd < 0) {
            message = system_message(path, errno);
            return false;
        }
        return true;
    }
    if (place.kind == PlaceKind::in_place && !regular_file_needed.empty()) {
        message = "cannot write " + path + ": " + std::string(regular_file_needed);
        return false;
    }
    if (place.kind == PlaceKind::in_place) {
        // No O_CREAT, as the device or FIFO exists already. O_NOCTTY keeps a terminal from
        // becoming the controlling one.
        file.fd = ::open(place.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (file.fd < 0) {
            message = system_message(path, errno);
            return false;
        }
        return true;
    }
    const std::string& target = place.path;
    file.fd = open_unnamed(folder_of(target));
    if (file.fd >= 0) {
        file.path = target;
        file.unnamed = true;
        return true;
    }
    // EISDIR: a kernel without unnamed files.
    if (errno != EOPNOTSUPP && errno != EISDIR) {
        message = system_message(path, errno);
        return false;
    }
    // mkostemp writes the chosen letters over the X's, so it needs a writable buffer that ends in
    // NUL.
    std::vector<char> name(target.begin(), target.end());
    const std::string suffix = ".partial-XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    // mkostemp makes the file readable and writable by its owner alone, which is why the mode is
    // widened to new_file_mode afterwards.
    file.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (file.fd < 0) {
        message = system_message(path, errno);
        return false;
    }
    ::fchmod(file.fd, new_file_mode());
    file.temp_path = name.data();
    file.path = target;
    remember_partial(file.temp_path);
    return true;
}

int writer_fd(const OutputFile& file) { return file.fd < 0 ? -1 : ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0); }

bool commit_output(OutputFile& file, std::string& message) {
    int error = 0;
    bool placed = true;
    if (file.unnamed && file.fd >= 0) {
        // Linked before the close below, because an unnamed file is gone once its last descriptor
        // is closed.
        placed = link_into_place(file.fd, file.path, error);
    }
    if (file.fd >= 0) {
        // close can report a write error that was held back until now; a file with a temporary
        // name is then not renamed over the old one.
        if (::close(file.fd) != 0 && placed) {
            placed = false;
            error = errno;
        }
        file.fd = -1;
    }
    if (placed && !file.temp_path.empty()) {
        placed = ::rename(file.temp_path.c_str(), file.path.c_str()) == 0;
        error = errno;
    }
    if (!placed) {
        // temp_path stays set on failure, so a following discard_output still removes the
        // temporary file.
        message = system_message(file.name, error);
        return false;
    }
    forget_partial(file.temp_path);
    file.temp_path.clear();
    return true;
}

// Closing is enough to drop an unnamed file. After a successful commit_output there is no
// descriptor and no temporary name left, so the call does nothing.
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
    for (const int signal_number : ending_signals) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = on_ending_signal;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace korvel::record
