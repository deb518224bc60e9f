/*
 * Asks the X server for the window's geometry when SDL shows the window on X, and takes SDL's own
 * pixel size with other video drivers.
 */
#include "platform/linux/window/output_size.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace korvel::platform {

bool real_window_size(SDL_Window* window, int& width, int& height) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version, so it is set before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        ::Window root = 0;
        int x = 0;
        int y = 0;
        unsigned int got_width = 0;
        unsigned int got_height = 0;
        unsigned int border = 0;
        unsigned int depth = 0;
        if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &got_width, &got_height, &border,
                         &depth) == 0) {
            // `width` and `height` keep what the caller put in them, which can serve as its
            // fallback.
            return false;
        }
        width = static_cast<int>(got_width);
        height = static_cast<int>(got_height);
        return true;
    }
    SDL_GetWindowSizeInPixels(window, &width, &height);
    return width > 0 && height > 0;
}

}  // namespace korvel::platform
