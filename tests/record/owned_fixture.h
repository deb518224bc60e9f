// Small trees of files, folders and links with the modes and owners a test
// gives them, some of them the user "nobody"'s (which takes root to make).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/record/recorder_process.h"

namespace korvel::testing {

// Whether this test can give files to "nobody": it runs as root and the
// user exists. Sets their ids.
inline bool can_give_to_nobody(uid_t& user, gid_t& group) { return ::geteuid() == 0 && nobody_ids(user, group); }

// Fills `base` from items "folder:NAME:MODE", "file:NAME:MODE" (a file that
// holds "old NAME") and "link:NAME>TARGET", each followed by ":nobody" when
// that user owns it (with the user's group), or by ":nobodys-group" when it is
// of that group alone; MODE is octal.
inline void make_owned_fixture(const std::filesystem::path& base, const std::vector<std::string>& items, uid_t nobody,
                               gid_t nobody_group) {
    for (const std::string& item : items) {
        const std::size_t colon = item.find(':');
        const std::string kind = item.substr(0, colon);
        std::string rest = item.substr(colon + 1);
        const bool nobodys = rest.ends_with(":nobody");
        const bool nobodys_group = rest.ends_with(":nobodys-group");
        if (nobodys || nobodys_group) {
            rest.resize(rest.rfind(':'));
        }
        std::filesystem::path place;
        if (kind == "link") {
            const std::size_t arrow = rest.find('>');
            place = base / rest.substr(0, arrow);
            std::filesystem::create_symlink(rest.substr(arrow + 1), place);
        } else {
            const std::size_t second = rest.find(':');
            place = base / rest.substr(0, second);
            if (kind == "folder") {
                std::filesystem::create_directory(place);
            } else if (kind == "file") {
                std::ofstream(place) << "old " << rest.substr(0, second);
            } else {
                FAIL() << "no such fixture item: " << item;
            }
            ASSERT_EQ(::chmod(place.c_str(), static_cast<mode_t>(std::stoul(rest.substr(second + 1), nullptr, 8))), 0)
                << item;
        }
        if (nobodys || nobodys_group) {
            ASSERT_EQ(::lchown(place.c_str(), nobodys ? nobody : static_cast<uid_t>(-1), nobody_group), 0) << item;
        }
    }
}

}  // namespace korvel::testing
