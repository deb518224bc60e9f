#include "tools/record/video_recorder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/record/recording.h"
#include "tools/record/trusted_path.h"

namespace korvel::record {
namespace {

// This program's own file, every link resolved; empty when it cannot be
// told.
std::string own_file() {
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    return {path.data(), static_cast<std::size_t>(length)};
}

std::string folder_of_file(const std::string& path) { return path.substr(0, path.rfind('/')); }

// `path` with every link resolved, or as it is when it cannot be.
std::string resolved(const char* path) {
    char* real = ::realpath(path, nullptr);
    if (real == nullptr) {
        return path;
    }
    std::string result(real);
    std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own buffer
    return result;
}

// The recorders with videos this program may hand over to, in the order to
// try them: only the one of its own build tree when it runs from there, else
// the one installed with it (under the prefix it was configured with, or
// under /usr where the package puts it), the one of its own install first.
// Never one found from where a copy of this program happens to be.
std::vector<std::string> recorder_places() {
    const std::string self = own_file();
    if (!self.empty() && self == resolved(KORVEL_RECORD_BUILT)) {
        return {KORVEL_VIDEO_RECORDER_BUILT};
    }
    std::vector<std::string> places{KORVEL_VIDEO_RECORDER_INSTALLED};
    if (places.front() != KORVEL_VIDEO_RECORDER_PACKAGED) {
        const bool packaged_first = !self.empty() && folder_of_file(self) == KORVEL_PACKAGED_PROGRAMS;
        places.insert(packaged_first ? places.begin() : places.end(), KORVEL_VIDEO_RECORDER_PACKAGED);
    }
    return places;
}

}  // namespace

int run_video_recorder(char** argv) {
    const std::vector<std::string> places = recorder_places();
    std::string tried = places.front();
    int cause = ENOENT;
    for (const std::string& place : places) {
        std::string real;
        std::string why;
        errno = 0;
        if (!only_trusted_can_change(place, real, why)) {
            if (!why.empty()) {
                std::fprintf(stderr, "korvel-record: refusing to run the recorder with videos %s: %s\n", place.c_str(),
                             why.c_str());
                return exit_failed;
            }
            if (errno != ENOENT) {
                cause = errno;
                tried = place;
            }
            continue;
        }
        ::execv(real.c_str(), argv);
        cause = errno;
        tried = place;
    }
    std::fprintf(stderr, "korvel-record: cannot run the recorder with videos (%s): %s\n", tried.c_str(),
                 std::strerror(cause));
    return exit_failed;
}

}  // namespace korvel::record
