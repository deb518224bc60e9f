#include "platform/desktop/foreign_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/changes/picture_changes.h"
#include "platform/desktop/picture_geometry.h"
#include "platform/desktop/x_image.h"

namespace korvel::platform {
namespace {

// More runs of changed tiles than this in one frame are sent as one
// rectangle around them all.
constexpr std::size_t most_rects_a_frame = 64;

struct ForeignWindow {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    int width = 0;  // the window's size
    int height = 0;
    Placement place{};
    XImageStore image;  // the picture at its placed size
    std::array<unsigned long, 16> colours{};
    unsigned long black = 0;
    const std::uint8_t* pixels = nullptr;
    const Rgb6* palette = nullptr;
    bool borders_lost = true;  // the black around the picture must be drawn again
};

ForeignWindow foreign;
PictureChanges changes;
volatile std::sig_atomic_t gone = 0;

// Every protocol error in this connection concerns the one window it
// draws in: the window is gone, or the display will not have it drawn on.
// Either way the run is over; the error has nobody to be shown to.
int on_protocol_error(Display* /*display*/, XErrorEvent* /*error*/) {
    if (awaiting_shared_image()) {
        refuse_shared_image();  // then the image is made in our own memory
        return 0;
    }
    gone = 1;
    return 0;
}

// The display has gone: so has everything the show drew on, and nobody is
// left to read a report. Nothing of the terminal or the system was changed
// in a given window, so there is nothing to put back.
int on_connection_lost(Display* /*display*/) { _exit(0); }

unsigned long allocated_colour(Colormap colour_map, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    XColor colour{};
    colour.red = static_cast<unsigned short>(red * 257);
    colour.green = static_cast<unsigned short>(green * 257);
    colour.blue = static_cast<unsigned short>(blue * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(foreign.display, colour_map, &colour) == 0) {
        return BlackPixel(foreign.display, DefaultScreen(foreign.display));
    }
    return colour.pixel;
}

void drop_image() { drop_x_image(foreign.display, foreign.image); }

// Places the picture in a window of the given size, with an image of the
// placed size to draw it in.
void place_in(int width, int height) {
    foreign.width = width;
    foreign.height = height;
    const Placement place = place_picture(width, height);
    const bool same_size =
        foreign.image.image != nullptr && place.width == foreign.place.width && place.height == foreign.place.height;
    foreign.place = place;
    foreign.borders_lost = true;
    show_whole_again(changes);
    if (same_size) {
        return;
    }
    drop_image();
    if (place.width <= 0 || place.height <= 0) {
        return;
    }
    make_x_image(foreign.display, foreign.visual, foreign.depth, place.width, place.height, true, foreign.image);
}

// Fills the image's part that shows the picture's rectangle, at a whole
// scale of 32-bit pixels: each picture pixel written `scale` times along
// its first image row, which is then copied to the rows below it.
void fill_scaled(const ChangeRect& rect, int scale) {
    XImage* image = foreign.image.image;
    const auto span = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(scale) * 4;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const std::uint8_t* source = foreign.pixels + static_cast<std::size_t>(y) * picture_width;
        char* first = image->data + static_cast<std::ptrdiff_t>(y) * scale * image->bytes_per_line +
                      static_cast<std::ptrdiff_t>(rect.x) * scale * 4;
        char* at = first;
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            const auto word = static_cast<std::uint32_t>(foreign.colours[source[x] & 15U]);
            for (int copy = 0; copy < scale; ++copy) {
                std::memcpy(at, &word, sizeof word);
                at += sizeof word;
            }
        }
        for (int row = 1; row < scale; ++row) {
            std::memcpy(first + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line, first, span);
        }
    }
}

// The same for any other size or pixel format: each image pixel takes the
// picture pixel it falls on.
void fill_sampled(int x0, int y0, int x1, int y1) {
    XImage* image = foreign.image.image;
    const Placement& place = foreign.place;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* source =
            foreign.pixels + static_cast<std::size_t>(y * picture_height / place.height) * picture_width;
        for (int x = x0; x < x1; ++x) {
            XPutPixel(image, x, y, foreign.colours[source[x * picture_width / place.width] & 15U]);
        }
    }
}

// Fills the image's part that shows the picture's rectangle and sends it.
void send_rect(const ChangeRect& rect) {
    const Placement& place = foreign.place;
    const int x0 = first_placed(rect.x, place.width, picture_width);
    const int x1 = first_placed(rect.x + rect.width, place.width, picture_width);
    const int y0 = first_placed(rect.y, place.height, picture_height);
    const int y1 = first_placed(rect.y + rect.height, place.height, picture_height);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const int scale = place.width / picture_width;
    if (scale >= 1 && foreign.image.image->bits_per_pixel == 32) {
        fill_scaled(rect, scale);
    } else {
        fill_sampled(x0, y0, x1, y1);
    }
    put_x_image(foreign.display, foreign.window, foreign.gc, foreign.image, x0, y0, place.x + x0, place.y + y0, x1 - x0,
                y1 - y0);
}

void draw_borders() {
    const Placement& place = foreign.place;
    XSetForeground(foreign.display, foreign.gc, foreign.black);
    const int right = place.x + place.width;
    const int bottom = place.y + place.height;
    std::array<XRectangle, 4> borders{};
    int count = 0;
    const auto add = [&](int x, int y, int width, int height) {
        if (width > 0 && height > 0) {
            borders.at(static_cast<std::size_t>(count++)) =
                XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
                           static_cast<unsigned short>(height)};
        }
    };
    add(0, 0, foreign.width, place.y);
    add(0, bottom, foreign.width, foreign.height - bottom);
    add(0, place.y, place.x, place.height);
    add(right, place.y, foreign.width - right, place.height);
    if (count > 0) {
        XFillRectangles(foreign.display, foreign.window, foreign.gc, borders.data(), count);
    }
    foreign.borders_lost = false;
}

void handle_events() {
    while (gone == 0 && XPending(foreign.display) > 0) {
        XEvent event{};
        XNextEvent(foreign.display, &event);
        switch (event.type) {
        case ConfigureNotify:
            if (event.xconfigure.window == foreign.window &&
                (event.xconfigure.width != foreign.width || event.xconfigure.height != foreign.height)) {
                place_in(event.xconfigure.width, event.xconfigure.height);
            }
            break;
        case Expose:
            foreign.borders_lost = true;
            show_whole_again(changes);
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == foreign.window) {
                gone = 1;
            }
            break;
        default: break;
        }
    }
}

}  // namespace

bool open_foreign_window(std::uint64_t window, const std::uint8_t* pixels, const Rgb6* palette) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        return false;
    }
    foreign.display = XOpenDisplay(name);
    if (foreign.display == nullptr) {
        return false;
    }
    XSetErrorHandler(on_protocol_error);
    XSetIOErrorHandler(on_connection_lost);
    foreign.window = window != 0 ? static_cast<Window>(window) : DefaultRootWindow(foreign.display);
    // Events first, then the size: a resize in between is not missed.
    XSelectInput(foreign.display, foreign.window, StructureNotifyMask | ExposureMask);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(foreign.display, foreign.window, &attributes) == 0 || gone != 0) {
        XCloseDisplay(foreign.display);
        foreign.display = nullptr;
        gone = 0;
        return false;
    }
    foreign.visual = attributes.visual;
    foreign.depth = attributes.depth;
    foreign.pixels = pixels;
    foreign.palette = palette;
    for (std::size_t i = 0; i < foreign.colours.size(); ++i) {
        foreign.colours[i] = allocated_colour(attributes.colormap, level_8bit(palette[i].red),
                                              level_8bit(palette[i].green), level_8bit(palette[i].blue));
    }
    foreign.black = allocated_colour(attributes.colormap, 0, 0, 0);
    foreign.gc = XCreateGC(foreign.display, foreign.window, 0, nullptr);
    place_in(attributes.width, attributes.height);
    XSync(foreign.display, False);
    if (gone != 0) {
        close_foreign_window();
        gone = 0;
        return false;
    }
    return true;
}

bool foreign_window_open() { return foreign.display != nullptr; }

void mark_foreign_changed(int x0, int y0, int x1, int y1) {
    if (foreign.display != nullptr) {
        mark_drawn(changes, x0, y0, x1, y1);
    }
}

void refresh_foreign_window() {
    if (foreign.display == nullptr || gone != 0) {
        return;
    }
    handle_events();
    if (gone != 0) {
        return;
    }
    if (foreign.borders_lost) {
        draw_borders();
    }
    if (foreign.image.image != nullptr && collect_changes(changes, foreign.pixels, most_rects_a_frame)) {
        for (const ChangeRect& rect : changes.rects) {
            send_rect(rect);
        }
        if (foreign.image.shared) {
            // The server has read the shared image before it is written again.
            XSync(foreign.display, False);
            return;
        }
    }
    XFlush(foreign.display);
}

bool foreign_window_gone() { return gone != 0; }

void close_foreign_window() {
    if (foreign.display == nullptr) {
        return;
    }
    drop_image();
    if (foreign.gc != nullptr) {
        XFreeGC(foreign.display, foreign.gc);
        foreign.gc = nullptr;
    }
    // Our selection of its events goes with the connection.
    XCloseDisplay(foreign.display);
    foreign.display = nullptr;
}

}  // namespace korvel::platform
