// Whether two output names lead to one file on Windows: the same file (its
// volume and index) for what exists, the same full path, letter case aside,
// for what does not. "-" is standard output; NUL is never one file.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "tools/record/output_place.h"
#include "tools/record/same_file.h"

namespace korvel::record {
namespace {

std::string full_path(const std::string& name) {
    std::array<char, MAX_PATH * 4> full{};
    const DWORD length = GetFullPathNameA(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    std::string path = length > 0 && length < full.size() ? std::string(full.data(), length) : name;
    std::ranges::transform(path, path.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    return path;
}

bool file_identity(const std::string& name, BY_HANDLE_FILE_INFORMATION& identity) {
    const HANDLE file = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool known = GetFileInformationByHandle(file, &identity) != 0;
    CloseHandle(file);
    return known;
}

}  // namespace

bool same_output_file(const std::string& a, const std::string& b) {
    if (a == standard_output_name || b == standard_output_name) {
        return a == b;
    }
    const std::string path_a = full_path(a);
    if (path_a == "\\\\.\\nul" || path_a.ends_with("\\nul")) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION identity_a{};
    BY_HANDLE_FILE_INFORMATION identity_b{};
    if (file_identity(a, identity_a) && file_identity(b, identity_b)) {
        return identity_a.dwVolumeSerialNumber == identity_b.dwVolumeSerialNumber &&
               identity_a.nFileIndexHigh == identity_b.nFileIndexHigh &&
               identity_a.nFileIndexLow == identity_b.nFileIndexLow;
    }
    return path_a == full_path(b);
}

}  // namespace korvel::record
