// How the Windows program was started: which windows show the picture, and
// the preview window a screensaver draws into. Set once by main, read by the
// platform.
#pragma once

#include <windows.h>

#include "platform/windows/windows_display.h"

namespace korvel::platform {

struct WindowsLaunch {
    WindowsRole role = WindowsRole::window;
    HWND preview_parent = nullptr;
};

WindowsLaunch& windows_launch();

}  // namespace korvel::platform
