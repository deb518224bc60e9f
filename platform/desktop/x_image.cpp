/*
 * Builds an XImage over one of two kinds of memory and hides the difference behind XImageStore.
 * make_x_image tries a shared segment first when asked and falls back to the store's own bytes;
 * put_x_image and drop_x_image then go by store.shared. Creation overwrites the store, so an image
 * already in it has to be dropped first.
 */
#include "platform/desktop/x_image.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>
#include <cstdint>

namespace korvel::platform {
namespace {

// Both flags are shared with the connection's error handler: make_shared raises the first around
// the attach, and the handler answers through the second.
bool awaiting = false;
bool refused = false;

bool make_shared(Display* display, Visual* visual, int depth, int width, int height, XImageStore& store) {
    XShmSegmentInfo& segment = store.segment;
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image == nullptr) {
        return false;
    }
    // The size comes from Xlib's bytes_per_line, which may include padding, so it is known only
    // once the image exists. That is why the image is created with no data.
    const auto bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    void* at = shmat(segment.shmid, nullptr, 0);
    // shmat's answer for a failure is the address -1.
    if (reinterpret_cast<std::intptr_t>(at) == -1) {  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
        shmctl(segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    segment.shmaddr = static_cast<char*>(at);
    image->data = segment.shmaddr;
    segment.readOnly = False;
    awaiting = true;
    refused = false;
    const bool attached = XShmAttach(display, &segment) != 0;
    // XShmAttach only sends the request, and a refusal comes back later as an X error. The sync
    // waits for it, so the handler has run before `awaiting` is cleared and `refused` is read.
    XSync(display, False);
    awaiting = false;
    // The segment goes once both sides have let it go, however the
    // process ends.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached || refused) {
        shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    store.image = image;
    store.shared = true;
    return true;
}

}  // namespace

bool awaiting_shared_image() { return awaiting; }
void refuse_shared_image() { refused = true; }

bool make_x_image(Display* display, Visual* visual, int depth, int width, int height, bool try_shared,
                  XImageStore& store) {
    if (try_shared && XShmQueryExtension(display) != 0 && make_shared(display, visual, depth, width, height, store)) {
        return true;
    }
    // Lines are padded to 32 bits, and the 0 lets Xlib work out the line length: 640 pixels of 32
    // bits make 2560 bytes.
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image == nullptr) {
        return false;
    }
    store.bytes.assign(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height), 0);
    image->data = store.bytes.data();
    store.image = image;
    store.shared = false;
    return true;
}

// A second call does nothing, since the image pointer is cleared at the end.
void drop_x_image(Display* display, XImageStore& store) {
    if (store.image == nullptr) {
        return;
    }
    if (store.shared) {
        XShmDetach(display, &store.segment);
        // Waits until the server has handled the detach and the puts sent before it, and only then
        // unmaps the memory here.
        XSync(display, False);
        shmdt(store.segment.shmaddr);
    }
    store.image->data = nullptr;  // not Xlib's to free
    XDestroyImage(store.image);
    store.image = nullptr;
    store.shared = false;
    store.bytes = {};
}

void put_x_image(Display* display, Drawable drawable, GC gc, const XImageStore& store, int x, int y, int to_x, int to_y,
                 int width, int height) {
    if (store.shared) {
        // The server reads the segment when it handles the request, and False asks for no
        // completion event. Pixels changed before a sync may therefore show up in this put, while
        // XPutImage takes its copy before it returns.
        XShmPutImage(display, drawable, gc, store.image, x, y, to_x, to_y, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), False);
    } else {
        XPutImage(display, drawable, gc, store.image, x, y, to_x, to_y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    }
}

}  // namespace korvel::platform
