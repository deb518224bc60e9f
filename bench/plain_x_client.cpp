// The floor of a live X window's cost: a plain Xlib client that opens a
// window of the given size and, every 1/60 s, fills one 8 x 8 square in it
// (walking along a row) and flushes, sleeping on the monotonic clock to each
// frame's start. It ends when the window is closed or after the given
// seconds.
//
//   korvel-plain-x-client WIDTH HEIGHT SECONDS
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr std::int64_t frame_ns = 1000000000 / 60;
constexpr int square = 8;

timespec after(timespec start, std::int64_t ns) {
    const std::int64_t total = start.tv_nsec + ns;
    return timespec{start.tv_sec + static_cast<time_t>(total / 1000000000), static_cast<long>(total % 1000000000)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: korvel-plain-x-client WIDTH HEIGHT SECONDS\n", stderr);
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const std::int64_t frames = static_cast<std::int64_t>(std::atof(argv[3]) * 60);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || width < square || height < square) {
        std::fputs("korvel-plain-x-client: no X display, or a window too small\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window, "korvel-plain-x-client");
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);
    GC gc = XCreateGC(display, window, 0, nullptr);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify) {
                return 0;
            }
        }
        XSetForeground(display, gc, static_cast<unsigned long>(frame % 15 + 1) * 0x111111UL);
        const int across = width / square;
        XFillRectangle(display, window, gc, static_cast<int>(frame % across) * square,
                       static_cast<int>(frame / across % (height / square)) * square, square, square);
        XFlush(display);
        next = after(next, frame_ns);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
    }
    XFreeGC(display, gc);
    XCloseDisplay(display);
    return 0;
}
