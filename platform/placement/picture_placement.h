// Where the 640 x 480 picture goes: the starting scale of the window, and the
// letterboxed place of the picture in a window of any size, each at most
// `most_scale` (0: as large as fits). Pure arithmetic.
#pragma once

namespace korvel::platform {

struct Placement {
    int x;
    int y;
    int width;
    int height;
};

// The largest whole scale at which the window fits comfortably (with room
// for a frame and panels) in a usable desktop area of the given size; 1 at
// least.
int starting_scale(int usable_width, int usable_height, int most_scale);

// The picture at the largest whole scale that fits an output of the given
// size, 1 at least, centred, black around it.
Placement place_picture(int output_width, int output_height, int most_scale);
// As place_picture, but an output smaller than the picture (a settings
// dialog's preview of a given window) gets all of it, shrunk to fit with its
// 4:3 shape.
Placement fit_picture(int output_width, int output_height, int most_scale);

// The first of `placed` output pixels across `whole` picture pixels that
// shows picture pixel `at` or one after it: picture pixel `at` covers the
// output pixels from first_placed(at) up to first_placed(at + 1).
inline int first_placed(int at, int placed, int whole) { return (at * placed + whole - 1) / whole; }

}  // namespace korvel::platform
