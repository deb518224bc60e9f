// Painting the picture on an X window with filled rectangles: at a frame,
// each run of changed pixels of one colour along a row (as the change
// finder gives them) becomes one rectangle, scaled to the picture's place,
// and each colour's rectangles go to the server as one fill request. No
// image is kept on either side: the cost follows the pixels that change,
// not the window's size (the server touches only the changed pixels'
// blocks, and nothing is copied through memory it shares with us). Nothing
// waits for the server: the requests queue in order behind one another.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/changes/picture_changes.h"
#include "platform/placement/picture_placement.h"
#include "platform/platform.h"
#include "platform/report/report_colours.h"

namespace korvel::platform {

struct XPainting {
    Display* display = nullptr;
    Drawable window = 0;
    GC gc = nullptr;
    bool shrinks = false;  // a window smaller than the picture shows it shrunk, not its middle
    int width = 0;         // the window's size
    int height = 0;
    Placement place{};                                         // where the picture sits in it
    std::array<unsigned long, paint_colours> colours{};        // as the window's visual has them
    std::array<std::vector<XRectangle>, paint_colours> fills;  // one frame's, by colour
};

// Gets ready to paint on `window` with `palette` (16 entries): its visual's
// colours and a graphics context. False when the server will not tell the
// window's attributes.
bool start_painting(XPainting& painting, Display* display, Window window, const Rgb6* palette);
// Lets go of the graphics context (the connection stays).
void stop_painting(XPainting& painting);

// The window is `width` x `height` now: the picture is placed again and
// black painted round it.
void place_painting(XPainting& painting, int width, int height);
// Paints black round the picture (after an expose).
void paint_borders(XPainting& painting);

// Paints the runs, in the colours their values stand for. Queued, not
// flushed.
void paint_runs(XPainting& painting, const std::vector<ChangeRun>& runs, bool with_text);

}  // namespace korvel::platform
