// A plain, point-by-point outline drawer used to check the fast one: it
// converts the call's arguments, walks one octant and tests every one of the
// eight mirrored points against the picture before writing it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace korvel::reference {

// Draws `call` into a 640 x 480 picture. `foreground_colour` stands for a
// colour of -1, `default_aspect` for a call without an aspect. Returns the
// error number of the first argument check that fails (nothing is drawn
// then), or 0 after drawing.
int draw_reference(std::uint8_t* pixels, const platform::DrawingCall& call, int foreground_colour,
                   float default_aspect);

}  // namespace korvel::reference
