// The program's icon, built into the executable as its first icon resource.
#pragma once

#include <windows.h>

namespace korvel::platform {

// The icon at `size` pixels a side (null when the program has none).
inline HICON program_icon(int size) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
}

}  // namespace korvel::platform
