// The recorder's output files on Windows: written under a temporary name
// beside their place and moved into place once complete, so that a failed
// recording leaves the file that was there; "-" is standard output, written
// as it is. Windows has no unnamed files, nor the ending signals to clean
// up after (a process killed outright leaves its temporary file).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/record/output_file.h"
#include "tools/record/output_place.h"

namespace korvel::record {
namespace {

std::string system_message(const std::string& path, int error) {
    return "cannot write " + path + ": " + std::strerror(error);
}

}  // namespace

bool open_output(OutputFile& file, const std::string& path, std::string& message) {
    file = OutputFile{};
    file.name = path;
    if (path == standard_output_name) {
        file.fd = _dup(_fileno(stdout));
        if (file.fd < 0) {
            message = "cannot write " + path + ": standard output is closed";
            return false;
        }
        _setmode(file.fd, _O_BINARY);
        return true;
    }
    file.path = path;
    file.temp_path = path + ".partial-" + std::to_string(GetCurrentProcessId());
    file.fd = _open(file.temp_path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (file.fd < 0) {
        message = system_message(path, errno);
        file.temp_path.clear();
        return false;
    }
    return true;
}

int writer_fd(const OutputFile& file) { return file.fd < 0 ? -1 : _dup(file.fd); }

bool commit_output(OutputFile& file, std::string& message) {
    if (file.fd >= 0 && _close(file.fd) != 0) {
        message = system_message(file.name, errno);
        file.fd = -1;
        discard_output(file);
        return false;
    }
    file.fd = -1;
    if (file.temp_path.empty()) {
        return true;
    }
    if (MoveFileExA(file.temp_path.c_str(), file.path.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        message = "cannot write " + file.name + ": it cannot be put in place (Windows error " +
                  std::to_string(GetLastError()) + ")";
        discard_output(file);
        return false;
    }
    file.temp_path.clear();
    return true;
}

void discard_output(OutputFile& file) {
    if (file.fd >= 0) {
        _close(file.fd);
        file.fd = -1;
    }
    if (!file.temp_path.empty()) {
        static_cast<void>(std::remove(file.temp_path.c_str()));
        file.temp_path.clear();
    }
}

void remove_partial_files_on_signals() {}

void hold_closed_standard_streams() {}

}  // namespace korvel::record
