// The size the window really has on the display, in pixels. After a change
// of mode that no window manager carried out, SDL's idea of the size can
// differ from the window's.
#pragma once

#include <SDL_video.h>

namespace korvel::platform {

// False when the size cannot be had.
bool real_window_size(SDL_Window* window, int& width, int& height);

}  // namespace korvel::platform
