/*
 * Resolves both names with find_output_place, then compares device and inode when both exist, or
 * the resolved paths when neither does.
 */
#include "tools/record/same_file.h"

#include <sys/stat.h>

#include "tools/record/output_place.h"

namespace korvel::record {
namespace {

// The status of what `place` leads to; false when nothing is there yet.
bool status_of(const OutputPlace& place, struct stat& status) {
    if (place.kind == PlaceKind::descriptor) {
        return ::fstat(place.descriptor, &status) == 0;
    }
    return ::stat(place.path.c_str(), &status) == 0;
}

}  // namespace

bool same_output_file(const std::string& a, const std::string& b) {
    OutputPlace place_a;
    OutputPlace place_b;
    std::string ignored;
    struct stat status_a {};
    struct stat status_b {};
    if (!find_output_place(a, place_a, ignored) || !find_output_place(b, place_b, ignored)) {
        // Opening it says what is wrong.
        return a == b && (::stat(a.c_str(), &status_a) != 0 || !S_ISCHR(status_a.st_mode));
    }
    const bool a_exists = status_of(place_a, status_a);
    const bool b_exists = status_of(place_b, status_b);
    if (a_exists && b_exists) {
        return status_a.st_dev == status_b.st_dev && status_a.st_ino == status_b.st_ino && !S_ISCHR(status_a.st_mode);
    }
    // If just one of them exists they are two files, and the result is false.
    return !a_exists && !b_exists && place_a.path == place_b.path;
}

}  // namespace korvel::record
