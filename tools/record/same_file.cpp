#include "tools/record/same_file.h"

#include <sys/stat.h>

#include <cstdlib>

namespace korvel::record {
namespace {

// Where a file that does not exist yet would be made: its folder resolved
// (links, "." and ".." followed), then its own name. The name as given when
// the folder cannot be resolved.
std::string place_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string place = resolved;
    std::free(resolved);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own buffer
    if (!place.ends_with('/')) {
        place += '/';
    }
    return place + name;
}

}  // namespace

bool same_output_file(const std::string& a, const std::string& b) {
    if (a == b) {
        struct stat status {};
        return ::stat(a.c_str(), &status) != 0 || !S_ISCHR(status.st_mode);
    }
    struct stat status_a {};
    struct stat status_b {};
    const bool a_exists = ::stat(a.c_str(), &status_a) == 0;
    const bool b_exists = ::stat(b.c_str(), &status_b) == 0;
    if (a_exists && b_exists) {
        return status_a.st_dev == status_b.st_dev && status_a.st_ino == status_b.st_ino && !S_ISCHR(status_a.st_mode);
    }
    return !a_exists && !b_exists && place_of(a) == place_of(b);
}

}  // namespace korvel::record
