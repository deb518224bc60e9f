#include "platform/linux/x_painting/x_painting.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>

#include "platform/linux/command_line.h"

namespace korvel::platform {
namespace {

// A colour as the window's visual has it: straight from the visual's masks
// where each takes 8 bits and they map straight (a true-colour visual, or
// a direct-colour one whose colour map holds no cell to allocate: SDL's,
// which it fills with straight ramps), else as the server allocates it.
unsigned long window_colour(Display* display, const XWindowAttributes& attributes, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue) {
    const Visual* visual = attributes.visual;
    const auto eight_bits = [](unsigned long mask) { return std::popcount(mask) == 8; };
    const bool by_masks =
        eight_bits(visual->red_mask) && eight_bits(visual->green_mask) && eight_bits(visual->blue_mask);
    const auto from_masks = [&] {
        const auto place = [](std::uint8_t level, unsigned long mask) {
            return static_cast<unsigned long>(level) << static_cast<unsigned>(std::countr_zero(mask));
        };
        return place(red, visual->red_mask) | place(green, visual->green_mask) | place(blue, visual->blue_mask);
    };
    if (visual->c_class == TrueColor && by_masks) {
        return from_masks();
    }
    XColor colour{};
    colour.red = static_cast<unsigned short>(red * 257);
    colour.green = static_cast<unsigned short>(green * 257);
    colour.blue = static_cast<unsigned short>(blue * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(display, attributes.colormap, &colour) != 0) {
        return colour.pixel;
    }
    if (visual->c_class == DirectColor && by_masks) {
        return from_masks();
    }
    return BlackPixel(display, DefaultScreen(display));
}

XRectangle window_rect(int x, int y, int width, int height) {
    return XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
                      static_cast<unsigned short>(height)};
}

}  // namespace

bool start_painting(XPainting& painting, Display* display, Window window, const Rgb6* palette) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return false;
    }
    painting.display = display;
    painting.window = window;
    for (std::size_t i = 0; i < 16; ++i) {
        painting.colours.at(i) = window_colour(display, attributes, level_8bit(palette[i].red),
                                               level_8bit(palette[i].green), level_8bit(palette[i].blue));
    }
    painting.colours[ink_paint] = window_colour(display, attributes, ink_level, ink_level, ink_level);
    painting.colours[text_black_paint] = window_colour(display, attributes, 0, 0, 0);
    painting.gc = XCreateGC(display, window, 0, nullptr);
    place_painting(painting, attributes.width, attributes.height);
    return painting.gc != nullptr;
}

void stop_painting(XPainting& painting) {
    if (painting.gc != nullptr) {
        XFreeGC(painting.display, painting.gc);
    }
    painting = XPainting{};
}

void place_painting(XPainting& painting, int width, int height) {
    painting.width = width;
    painting.height = height;
    const int most_scale = launch_options().most_scale;
    painting.place =
        painting.shrinks ? fit_picture(width, height, most_scale) : place_picture(width, height, most_scale);
    paint_borders(painting);
}

void paint_borders(XPainting& painting) {
    const Placement& place = painting.place;
    const int right = place.x + place.width;
    const int bottom = place.y + place.height;
    std::array<XRectangle, 4> borders{};
    int count = 0;
    const auto add = [&](int x, int y, int width, int height) {
        if (width > 0 && height > 0) {
            borders.at(static_cast<std::size_t>(count++)) = window_rect(x, y, width, height);
        }
    };
    add(0, 0, painting.width, place.y);
    add(0, bottom, painting.width, painting.height - bottom);
    add(0, place.y, place.x, place.height);
    add(right, place.y, painting.width - right, place.height);
    if (count > 0) {
        XSetForeground(painting.display, painting.gc, painting.colours[text_black_paint]);
        XFillRectangles(painting.display, painting.window, painting.gc, borders.data(), count);
    }
}

void paint_runs(XPainting& painting, const std::vector<ChangeRun>& runs, bool with_text) {
    const Placement& place = painting.place;
    for (const ChangeRun& run : runs) {
        const int left = first_placed(run.x, place.width, picture_width);
        const int right = first_placed(run.x + run.length, place.width, picture_width);
        const int top = first_placed(run.y, place.height, picture_height);
        const int bottom = first_placed(run.y + 1, place.height, picture_height);
        if (left < right && top < bottom) {
            painting.fills.at(paint_colour(run.value, with_text))
                .push_back(window_rect(place.x + left, place.y + top, right - left, bottom - top));
        }
    }
    for (std::size_t colour = 0; colour < paint_colours; ++colour) {
        std::vector<XRectangle>& fills = painting.fills.at(colour);
        if (fills.empty()) {
            continue;
        }
        XSetForeground(painting.display, painting.gc, painting.colours.at(colour));
        XFillRectangles(painting.display, painting.window, painting.gc, fills.data(), static_cast<int>(fills.size()));
        fills.clear();
    }
}

}  // namespace korvel::platform
