// An image to put on an X window from: in memory shared with the X server
// where it can be (nothing then goes through the connection but the
// request), else in the program's own memory.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <vector>

namespace korvel::platform {

struct XImageStore {
    XImage* image = nullptr;
    bool shared = false;
    XShmSegmentInfo segment{};
    std::vector<char> bytes;  // the image's data when not shared
};

// While the server's answer to a shared-memory attach is awaited, the
// connection's error handler must call refuse_shared_image() for an error
// instead of taking it as its own: the server cannot share memory with us.
bool awaiting_shared_image();
void refuse_shared_image();

// Makes an image of `width` x `height` (both above 0); false when none can
// be made. Shared memory is tried when `try_shared`.
bool make_x_image(Display* display, Visual* visual, int depth, int width, int height, bool try_shared,
                  XImageStore& store);
void drop_x_image(Display* display, XImageStore& store);
// Puts the part of the image at (x, y), of width x height, on `drawable`
// at (to_x, to_y).
void put_x_image(Display* display, Drawable drawable, GC gc, const XImageStore& store, int x, int y, int to_x, int to_y,
                 int width, int height);

}  // namespace korvel::platform
