// The window's buffer in physical pixels for a logical size and an output
// scale, and how the compositor is told to map it: pure arithmetic.
#pragma once

namespace korvel::platform {

// How a buffer covers the window: at a whole scale the surface is told that
// scale; at a fractional one (with a viewporter) the buffer has the output's
// pixels and a viewport maps it to the logical size, so that the compositor
// copies it one to one. Without a viewporter a fractional scale gets the
// next whole one, which the compositor shrinks.
struct SurfaceScale {
    int buffer_scale;  // for wl_surface.set_buffer_scale
    bool viewport;     // the viewport's destination is the logical size
    int width;         // the buffer's size in pixels
    int height;
};

SurfaceScale scale_surface(int logical_width, int logical_height, int scale_120, bool has_viewporter);

// An output's scale in 120ths: its pixels across over its logical width where
// both are known (a compositor without the fractional-scale protocol tells a
// fractional scale only so), else its whole scale.
int output_scale_120(int whole_scale, int mode_width, int logical_width);

// The smallest logical size whose buffer still holds the picture at 1.
int smallest_logical(int picture_pixels, int scale_120);

}  // namespace korvel::platform
