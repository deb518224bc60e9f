#include "tools/record/trusted_path.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace korvel::record {
namespace {

// Whether the group `group_id` has one member, `owner`, as the group of a
// user's own that a umask of 002 leaves writable: no other user has it as
// theirs or is listed in it.
bool owner_alone_in(gid_t group_id, uid_t owner) {
    const passwd* owner_entry = ::getpwuid(owner);
    const group* group_entry = ::getgrgid(group_id);
    if (owner_entry == nullptr || group_entry == nullptr) {
        return false;
    }
    const std::string owner_name = owner_entry->pw_name;
    int members = 0;
    for (char** name = group_entry->gr_mem; *name != nullptr; ++name) {
        ++members;
        if (owner_name != *name) {
            return false;
        }
    }
    bool alone = true;
    ::setpwent();
    for (const passwd* user = ::getpwent(); user != nullptr && alone; user = ::getpwent()) {
        if (user->pw_gid == group_id) {
            ++members;
            alone = user->pw_uid == owner;
        }
    }
    ::endpwent();
    return alone && members > 0;
}

// Why someone else than root and this user can change `place`, which has
// `status`; empty when nobody can.
std::string others_can_change(const std::string& place, const struct stat& status) {
    if (status.st_uid != 0 && status.st_uid != ::geteuid()) {
        return place + " belongs to " + user_name(status.st_uid);
    }
    const bool sticky_folder = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
    const bool others_write = (status.st_mode & S_IWOTH) != 0;
    const bool group_writes = (status.st_mode & S_IWGRP) != 0 && !owner_alone_in(status.st_gid, status.st_uid);
    if ((others_write || group_writes) && !sticky_folder) {
        return place + " can be written by others";
    }
    return {};
}

}  // namespace

std::string user_name(uid_t user) {
    const passwd* entry = ::getpwuid(user);
    return entry != nullptr ? std::string(entry->pw_name) : "user " + std::to_string(user);
}

bool only_trusted_can_change(const std::string& path, std::string& real_path, std::string& why) {
    why.clear();
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return false;
    }
    real_path = real;
    std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own buffer
    // Each folder from the root down before what it holds, so that what was
    // checked cannot have been swapped by someone who may write above it.
    std::vector<std::string> places{"/"};
    for (std::size_t slash = real_path.find('/', 1); slash != std::string::npos;
         slash = real_path.find('/', slash + 1)) {
        places.push_back(real_path.substr(0, slash));
    }
    if (real_path != "/") {
        places.push_back(real_path);
    }
    for (const std::string& place : places) {
        struct stat status {};
        if (::stat(place.c_str(), &status) != 0) {
            why = place + ": " + std::strerror(errno);
            return false;
        }
        why = others_can_change(place, status);
        if (!why.empty()) {
            return false;
        }
    }
    return true;
}

}  // namespace korvel::record
