/*
 * Turns an output name into an OutputPlace by following links itself instead of leaving that to
 * the kernel. find_output_place goes round once for each link at the end of the name, while
 * resolve_folder works through the folders before it, and both add to one link count. A name in a
 * descriptor folder ends the walk in descriptor_place. hold_closed_standard_streams must run
 * before files are opened, since it fills closed_at_start, which descriptor_place reads to tell a
 * closed stream from its filler.
 */
#include "tools/record/output_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "tools/record/trusted_path.h"

namespace korvel::record {
namespace {

// As many links as the kernel follows in one name.
constexpr int most_links = 40;

// Indexed by descriptor number, 0 to 2.
std::array<bool, 3> closed_at_start{};

// Gives "c" for "a/b/c" and an empty name for "a/b/", which find_output_place then treats as a
// directory.
std::string base_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The root already ends in a slash, so "/" and "dev" make "/dev" and not "//dev".
std::string joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// What the link `link` says; false with errno set.
bool link_text(const std::string& link, std::string& text) {
    // readlink cuts a long target short without an error and adds no NUL. The spare byte lets a
    // completely filled buffer be told from a target that fits.
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
        errno = length < 0 ? errno : ENAMETOOLONG;
        return false;
    }
    text.assign(target.data(), static_cast<std::size_t>(length));
    return true;
}

// Whether the link with `link_status` in the folder with `folder_status`
// may be followed under the rule the kernel applies with
// fs.protected_symlinks: in a sticky folder that all may write to, only a
// link of this user's or of the folder owner's. The program follows links
// itself and writes where they lead, where the kernel never sees them.
bool may_follow(const struct stat& folder_status, const struct stat& link_status) {
    // Both bits must be set: mode 1777, as /tmp commonly has, is under the rule, while 0777 and
    // 1755 are not.
    const bool shared_sticky = (folder_status.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared_sticky || link_status.st_uid == ::geteuid() || link_status.st_uid == folder_status.st_uid;
}

// Why the link `link` with `link_status` is not followed.
std::string refusal(const std::string& link, const struct stat& link_status) {
    return "the link " + link + " belongs to " + user_name(link_status.st_uid) +
           " in a sticky folder that others can write to, and is not followed";
}

// The folder the process is in, or empty with errno set.
std::string current_folder() {
    std::vector<char> path(PATH_MAX + 1);
    return ::getcwd(path.data(), path.size()) != nullptr ? std::string(path.data()) : std::string();
}

// Puts the names of the path `path`, between its slashes, before `names`.
void put_first(std::deque<std::string>& names, const std::string& path) {
    // "/a//b" gives "", "a", "" and "b"; resolve_folder skips the empty ones. Going in front of
    // the names still waiting, a link's target is walked first: when "a" in "a/b" links to "x/y",
    // the list becomes x, y, b.
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    names.insert(names.begin(), parts.begin(), parts.end());
}

// `folder` with every link, "." and ".." resolved, each link followed only
// as may_follow allows; `links` counts the links followed on the way. False
// with errno set, or with `refused` saying why a link was not followed.
bool resolve_folder(const std::string& folder, std::string& resolved, int& links, std::string& refused) {
    // From here on `resolved` is an absolute path without links, and each step below keeps it so.
    resolved = folder.starts_with('/') ? "/" : current_folder();
    if (resolved.empty()) {
        return false;
    }
    std::deque<std::string> names;
    put_first(names, folder);
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        if (name.empty() || name == ".") {
            continue;
        }
        if (name == "..") {
            // Cutting off the last name is right only because `resolved` holds no links. At the
            // root, folder_of gives "/" again, so ".." stays there.
            resolved = folder_of(resolved);
            continue;
        }
        const std::string next = joined(resolved, name);
        struct stat status {};
        if (::lstat(next.c_str(), &status) != 0) {
            return false;
        }
        if (S_ISDIR(status.st_mode)) {
            resolved = next;
            continue;
        }
        // Something that is neither a folder nor a link cannot have names below it.
        if (!S_ISLNK(status.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        struct stat folder_status {};
        if (::stat(resolved.c_str(), &folder_status) != 0) {
            return false;
        }
        if (!may_follow(folder_status, status)) {
            refused = refusal(next, status);
            return false;
        }
        std::string target;
        // `links` belongs to the caller, so the limit holds for the whole output name and not for
        // each folder in it. Without it, two links that name each other would keep the loop going.
        if (++links > most_links) {
            errno = ELOOP;
            return false;
        }
        if (!link_text(next, target)) {
            return false;
        }
        // An absolute target starts again at the root; a relative one goes on from the folder the
        // link is in, which `resolved` still names.
        if (target.starts_with('/')) {
            resolved.assign(1, '/');
        }
        put_first(names, target);
    }
    return true;
}

// Whether `folder` lists this process's descriptors: /proc/self/fd, /dev/fd,
// /proc/thread-self/fd as written, or the /proc/PID/fd and
// /proc/PID/task/TID/fd they resolve to.
bool is_descriptor_folder(const std::string& folder) {
    if (folder == "/proc/self/fd" || folder == "/dev/fd" || folder == "/proc/thread-self/fd") {
        return true;
    }
    // For process 123 this accepts /proc/123/fd, and /proc/123/task/125/fd further down.
    const std::string own = "/proc/" + std::to_string(::getpid());
    if (folder == own + "/fd") {
        return true;
    }
    const std::string tasks = own + "/task/";
    if (!folder.starts_with(tasks) || !folder.ends_with("/fd")) {
        return false;
    }
    // The 3 is the length of "/fd". In /proc/123/task/fd one slash serves both checks above, and
    // the length wraps round to the largest value; substr then gives "fd", which the digit test
    // refuses.
    const std::string_view task = std::string_view(folder).substr(tasks.size(), folder.size() - tasks.size() - 3);
    return !task.empty() && task.find_first_not_of("0123456789") == std::string_view::npos;
}

// Takes digits alone, so signs and spaces are refused. A number too large for an int is refused
// too, and the caller goes on to treat it as an ordinary name.
bool descriptor_number(const std::string& text, int& number) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc{} && end == text.data() + text.size();
}

std::string descriptor_name(int number) {
    switch (number) {
    case 0: return "standard input";
    case 1: return "standard output";
    case 2: return "standard error";
    default: return "descriptor " + std::to_string(number);
    }
}

bool descriptor_place(int number, const std::string& name, OutputPlace& place, std::string& message) {
    // A stream that was closed at the start now has a filler on its number, so fcntl would report
    // it open; the remembered state comes first.
    const bool held_closed = number >= 0 && number < 3 && closed_at_start[static_cast<std::size_t>(number)];
    const int flags = held_closed ? -1 : ::fcntl(number, F_GETFL);
    if (flags < 0) {
        message = "cannot write " + name + ": " + descriptor_name(number) + " is closed";
        return false;
    }
    // O_RDONLY is 0 and cannot be tested as a bit, hence the mask. An O_PATH descriptor refers to
    // a file but cannot be written through.
    if ((flags & O_ACCMODE) == O_RDONLY || (flags & O_PATH) != 0) {
        message = "cannot write " + name + ": " + descriptor_name(number) + " is not open for writing";
        return false;
    }
    place.kind = PlaceKind::descriptor;
    place.descriptor = number;
    return true;
}

// `reached` differs from `name` once a link at the end of the name was followed; the message then
// shows both, as the reason concerns the target.
std::string failure(const std::string& name, const std::string& reached, const std::string& why) {
    if (reached == name) {
        return "cannot write " + name + ": " + why;
    }
    return "cannot write " + name + " (a link to " + reached + "): " + why;
}

}  // namespace

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool find_output_place(const std::string& name, OutputPlace& place, std::string& message) {
    place = OutputPlace{};
    if (name == standard_output_name) {
        return descriptor_place(1, name, place, message);
    }
    std::string reached = name;  // the name the last link gave, as it gave it
    std::string here = name;     // that name from the folder it is in
    // Each `continue` below has followed one link at the end of the name, which the ++links here
    // counts; resolve_folder adds the ones it meets in the folders.
    for (int links = 0;; ++links) {
        if (links > most_links) {
            message = failure(name, reached, std::strerror(ELOOP));
            return false;
        }
        const std::string folder = folder_of(here);
        const std::string base = base_of(here);
        int number = -1;
        // Tested as written before anything is resolved, since the entries there look like links,
        // and following one would lead away from the open descriptor. With /dev/stdout a link to
        // /proc/self/fd/1, the first round follows it and the second stops here with number 1.
        if (is_descriptor_folder(folder) && descriptor_number(base, number)) {
            return descriptor_place(number, name, place, message);
        }
        std::string real_folder;
        std::string refused;
        if (!resolve_folder(folder, real_folder, links, refused)) {
            message = failure(name, reached, refused.empty() ? std::strerror(errno) : refused);
            return false;
        }
        // Tested again, as a link among the folders may lead to a descriptor folder that the
        // written name does not show.
        if (is_descriptor_folder(real_folder) && descriptor_number(base, number)) {
            return descriptor_place(number, name, place, message);
        }
        here = joined(real_folder, base);
        struct stat status {};
        if (::lstat(here.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                message = failure(name, reached, std::strerror(errno));
                return false;
            }
            // The name is free. `kind` is still new_file from the reset at the top.
            place.path = here;
            return true;
        }
        if (S_ISLNK(status.st_mode)) {
            struct stat folder_status {};
            if (::stat(real_folder.c_str(), &folder_status) != 0) {
                message = failure(name, reached, std::strerror(errno));
                return false;
            }
            if (!may_follow(folder_status, status)) {
                message = failure(name, reached, refusal(here, status));
                return false;
            }
            std::string text;
            if (!link_text(here, text)) {
                message = failure(name, reached, std::strerror(errno));
                return false;
            }
            reached = text;
            // A relative target counts from the folder that holds the link: /srv/out linking to
            // new/last.png leads to /srv/new/last.png.
            here = text.starts_with('/') ? text : joined(real_folder, text);
            continue;
        }
        if (S_ISDIR(status.st_mode) || base.empty()) {
            message = failure(name, reached, "it is a directory");
            return false;
        }
        place.kind = S_ISREG(status.st_mode) ? PlaceKind::new_file : PlaceKind::in_place;
        place.path = here;
        return true;
    }
}

void hold_closed_standard_streams() {
    for (int number = 0; number < 3; ++number) {
        if (::fcntl(number, F_GETFD) >= 0) {
            continue;
        }
        closed_at_start[static_cast<std::size_t>(number)] = true;
        // open takes the lowest free number, and lower streams have been filled by earlier rounds,
        // so the filler normally lands on `number` itself. Being read-only, it makes a stray write
        // fail.
        const int filler = ::open("/dev/null", O_RDONLY);
        if (filler >= 0 && filler != number) {
            ::dup2(filler, number);
            ::close(filler);
        }
    }
}

}  // namespace korvel::record
