/*
 * Replaces this process with the recorder that has videos, trying two places relative to the
 * program's own folder.
 */
#include "tools/record/video_recorder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/record/recording.h"

namespace korvel::record {
namespace {

// The folder this program was started from, as the kernel tells it.
std::string own_folder() {
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path without an error, so a completely filled buffer counts as a
    // failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    std::string folder(path.data(), static_cast<std::size_t>(length));
    return folder.substr(0, folder.rfind('/'));
}

}  // namespace

int run_video_recorder(char** argv) {
    const std::string folder = own_folder();
    if (folder.empty()) {
        std::fprintf(stderr, "korvel-record: cannot find the recorder with videos: %s\n", std::strerror(errno));
        return exit_failed;
    }
    // An error other than ENOENT is kept: if the first place gives EACCES and the second ENOENT,
    // EACCES is reported.
    int cause = ENOENT;
    // execv returns only when it fails, so going on in this loop means that the place could not be
    // run.
    for (const std::string& place :
         {folder + "/" KORVEL_VIDEO_RECORDER_NAME, folder + "/" KORVEL_VIDEO_RECORDER_FROM_BINARIES}) {
        ::execv(place.c_str(), argv);
        if (errno != ENOENT) {
            cause = errno;
        }
    }
    std::fprintf(stderr, "korvel-record: cannot run the recorder with videos (%s): %s\n",
                 KORVEL_VIDEO_RECORDER_FROM_BINARIES, std::strerror(cause));
    return exit_failed;
}

}  // namespace korvel::record
