/*
 * Keeps the window's pool of shared-memory buffers. resize_buffers sets the size, free_buffer
 * hands out or makes a buffer of that size, and the compositor's release event clears busy so that
 * the buffer can be used again. A buffer of an old size that is still held is marked stale and
 * freed on its release.
 */
#include "platform/linux/wayland/shm_buffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>

namespace korvel::platform {
namespace {

// Copes with a partly made buffer, and leaves an empty slot behind instead of erasing it, so it
// can be called while the list is being walked.
void let_go(ShmBuffer& buffer) {
    if (buffer.buffer != nullptr) {
        wl_buffer_destroy(buffer.buffer);
    }
    if (buffer.pixels != nullptr) {
        munmap(buffer.pixels, buffer.bytes);
    }
    buffer = ShmBuffer{};
}

void buffer_released(void* data, wl_buffer* released) {
    auto& state = *static_cast<WaylandState*>(data);
    for (ShmBuffer& buffer : state.buffers) {
        // The proxy identifies the buffer, as entries may have moved since it was made.
        if (buffer.buffer == released) {
            buffer.busy = false;
            if (buffer.stale) {
                let_go(buffer);
            }
        }
    }
}

const wl_buffer_listener buffer_listener{buffer_released};

bool make_buffer(WaylandState& state, ShmBuffer& made) {
    // Four bytes a pixel, rows unpadded: 100 x 50 gives a stride of 400 and 20000 bytes.
    const int stride = state.buffer_width * 4;
    made.width = state.buffer_width;
    made.height = state.buffer_height;
    made.bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(state.buffer_height);
    const int fd = memfd_create("korvel-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        return false;
    }
    if (ftruncate(fd, static_cast<off_t>(made.bytes)) != 0) {
        close(fd);
        return false;
    }
    void* mapped = mmap(nullptr, made.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        return false;
    }
    made.pixels = static_cast<std::uint32_t*>(mapped);
    wl_shm_pool* pool = wl_shm_create_pool(state.globals.shm, fd, static_cast<std::int32_t>(made.bytes));
    made.buffer = wl_shm_pool_create_buffer(pool, 0, made.width, made.height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and the mapping does not need the descriptor, so
    // both can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    return true;
}

}  // namespace

ShmBuffer* free_buffer(WaylandState& state) {
    for (ShmBuffer& buffer : state.buffers) {
        if (!buffer.busy && !buffer.stale && buffer.buffer != nullptr) {
            return &buffer;
        }
    }
    // Empty slots are swept first so that they do not count towards the limit. Sweeping and adding
    // can move entries, so a pointer from an earlier call may not be kept across this one.
    std::erase_if(state.buffers, [](const ShmBuffer& buffer) { return buffer.buffer == nullptr; });
    if (state.buffers.size() >= most_buffers) {
        return nullptr;
    }
    ShmBuffer made;
    if (!make_buffer(state, made)) {
        let_go(made);
        return nullptr;
    }
    state.buffers.push_back(std::move(made));
    ShmBuffer& buffer = state.buffers.back();
    // The buffer is found again by its proxy: the list may move.
    wl_buffer_add_listener(buffer.buffer, &buffer_listener, &state);
    return &buffer;
}

void resize_buffers(WaylandState& state, int width, int height) {
    if (width == state.buffer_width && height == state.buffer_height) {
        return;
    }
    state.buffer_width = width;
    state.buffer_height = height;
    for (ShmBuffer& buffer : state.buffers) {
        if (buffer.busy) {
            // The compositor may still be reading it. Until its release it also counts towards
            // most_buffers.
            buffer.stale = true;
        } else {
            let_go(buffer);
        }
    }
    std::erase_if(state.buffers, [](const ShmBuffer& buffer) { return buffer.buffer == nullptr; });
}

// Frees even the buffers still held, so it is for when the surface is done with.
void release_buffers(WaylandState& state) {
    for (ShmBuffer& buffer : state.buffers) {
        let_go(buffer);
    }
    state.buffers.clear();
}

}  // namespace korvel::platform
