/*
 * Turns the show's indexed picture into an animated GIF through giflib, running one frame behind.
 * A GIF frame carries its own delay ahead of its pixels, so a frame waits in `pending` until the
 * time of the next one is known, and is then written. `shown` holds the picture as it stands once
 * the waiting frame has been played, and new pixels are compared against it so that just the
 * changed rectangle goes out. The calls come in the order gif_open, gif_begin, gif_present for
 * each frame boundary, then gif_finish or gif_abandon. The first failure stays in the recording
 * and stops further frames.
 */
#include "platform/headless/gif_frames.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace korvel::headless {
namespace {

constexpr int width = platform::picture_width;
constexpr int height = platform::picture_height;
constexpr int colour_map_size = 32;  // the 16 colours and the transparent index, to a power of two
constexpr int colour_bits = 8;
// The format stores a frame's delay in 16 bits, so longer waits have to be split.
constexpr std::int64_t longest_gif_delay_cs = 65535;

// When frame boundary `frame` comes, in whole hundredths.
std::int64_t frame_cs(std::int64_t frame) { return frame * 100 / platform::frames_per_second; }

std::size_t offset_of(int x, int y) { return static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x); }

// Keeps the first failure and ignores later ones, which may be mere consequences of it. errno is
// copied before any other call can change it.
void note_failure(GifRecording& gif) {
    if (!gif.failed) {
        gif.failed = true;
        gif.system_error = errno;
        gif.error_code = gif.file != nullptr ? gif.file->Error : E_GIF_ERR_WRITE_FAILED;
    }
}

void write_header(GifRecording& gif, const platform::Rgb6* palette) {
    std::array<GifColorType, colour_map_size> colours{};
    for (std::size_t i = 0; i < 16; ++i) {
        colours[i] = GifColorType{platform::level_8bit(palette[i].red), platform::level_8bit(palette[i].green),
                                  platform::level_8bit(palette[i].blue)};
    }
    ColorMapObject* map = GifMakeMapObject(colour_map_size, colours.data());
    if (map == nullptr) {
        note_failure(gif);
        return;
    }
    // Graphics control and application extensions belong to GIF89, and the version goes out with
    // the screen description, so it is chosen before that.
    EGifSetGifVersion(gif.file, true);
    const int described = EGifPutScreenDesc(gif.file, width, height, colour_bits, 0, map);
    // giflib has made its own copy of the map by now, so ours is freed whether or not the
    // description was written.
    GifFreeMapObject(map);
    if (described == GIF_ERROR) {
        note_failure(gif);
        return;
    }
    // Play for ever.
    static constexpr std::array<char, 11> application{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static constexpr std::array<unsigned char, 3> loop_for_ever{1, 0, 0};
    if (EGifPutExtensionLeader(gif.file, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.file, application.size(), application.data()) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.file, 3, loop_for_ever.data()) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif.file) == GIF_ERROR) {
        note_failure(gif);
    }
}

// Writes the waiting frame, shown for `delay_cs` hundredths.
void write_pending(GifRecording& gif, std::int64_t delay_cs) {
    if (gif.failed || !gif.has_pending) {
        return;
    }
    GraphicsControlBlock control{};
    // Each frame stays in place under the next one, which is what lets later frames carry a small
    // rectangle with transparent pixels.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delay_cs);
    control.TransparentColor = gif.pending_transparent ? gif_transparent_index : NO_TRANSPARENT_COLOR;
    std::array<GifByteType, 4> extension{};
    const auto length = static_cast<int>(EGifGCBToExtension(&control, extension.data()));
    const PictureArea& area = gif.pending_area;
    // The area's corners are both inclusive, hence the + 1. The rows in `pending` are packed at
    // this width, not at the picture's.
    const int area_width = area.x1 - area.x0 + 1;
    const int area_height = area.y1 - area.y0 + 1;
    if (EGifPutExtension(gif.file, GRAPHICS_EXT_FUNC_CODE, length, extension.data()) == GIF_ERROR ||
        EGifPutImageDesc(gif.file, area.x0, area.y0, area_width, area_height, false, nullptr) == GIF_ERROR) {
        note_failure(gif);
        return;
    }
    for (int row = 0; row < area_height; ++row) {
        GifPixelType* line = gif.pending.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(area_width);
        if (EGifPutLine(gif.file, line, area_width) == GIF_ERROR) {
            note_failure(gif);
            return;
        }
    }
    ++gif.frames_written;
    gif.delay_written_cs += delay_cs;
}

// Writes the waiting frame with the delay up to `now_cs`, in pieces no longer
// than a GIF delay can be, each after the first a transparent pixel.
void write_pending_until(GifRecording& gif, std::int64_t now_cs) {
    // A delay of 70000 goes out as the real frame for 65535, then a single transparent pixel for
    // 4465, which changes nothing on screen. A delay of exactly 65535 needs no split.
    std::int64_t delay = now_cs - gif.pending_cs;
    while (delay > longest_gif_delay_cs && !gif.failed) {
        write_pending(gif, longest_gif_delay_cs);
        delay -= longest_gif_delay_cs;
        gif.pending_area = PictureArea{true, 0, 0, 0, 0};
        gif.pending.assign(1, gif_transparent_index);
        gif.pending_transparent = true;
    }
    write_pending(gif, delay);
    gif.has_pending = false;
}

// The smallest rectangle within `changed` whose pixels differ from the frames
// written so far.
PictureArea really_changed(const GifRecording& gif, const std::uint8_t* pixels, const PictureArea& changed) {
    PictureArea area;
    if (!changed.any) {
        return area;
    }
    const std::size_t span = static_cast<std::size_t>(changed.x1 - changed.x0) + 1;
    for (int y = changed.y0; y <= changed.y1; ++y) {
        const std::uint8_t* now = pixels + offset_of(changed.x0, y);
        const std::uint8_t* before = gif.shown.data() + offset_of(changed.x0, y);
        if (std::memcmp(now, before, span) == 0) {
            continue;
        }
        int first = 0;
        // The rows are known to differ, so this scan and the one from the right both stop inside
        // the span without a bounds check.
        while (now[first] == before[first]) {
            ++first;
        }
        int last = static_cast<int>(span) - 1;
        while (now[last] == before[last]) {
            --last;
        }
        add_to_area(area, changed.x0 + first, y, changed.x0 + last, y);
    }
    return area;
}

// Makes the pixels of `area` the waiting frame, shown from `now_cs` on.
void take_frame(GifRecording& gif, const std::uint8_t* pixels, const PictureArea& area, std::int64_t now_cs) {
    gif.pending.clear();
    for (int y = area.y0; y <= area.y1; ++y) {
        for (int x = area.x0; x <= area.x1; ++x) {
            const std::size_t at = offset_of(x, y);
            // An unchanged pixel inside the rectangle becomes transparent, since the frame below
            // already shows it. `shown` is brought up to date in the same pass, so it includes the
            // waiting frame before that is written.
            const bool same = pixels[at] == gif.shown[at];
            gif.pending.push_back(same ? static_cast<std::uint8_t>(gif_transparent_index) : pixels[at]);
            gif.shown[at] = pixels[at];
        }
    }
    gif.pending_area = area;
    gif.pending_transparent = true;
    gif.pending_cs = now_cs;
    gif.has_pending = true;
}

}  // namespace

bool gif_open(GifRecording& gif, int fd) {
    int error = 0;
    gif = GifRecording{};
    gif.file = EGifOpenFileHandle(fd, &error);
    if (gif.file == nullptr) {
        gif.failed = true;
        gif.error_code = error;
        return false;
    }
    return true;
}

void gif_begin(GifRecording& gif, const std::uint8_t* pixels, const platform::Rgb6* palette, std::int64_t virtual_us) {
    if (gif.file == nullptr || gif.started || gif.failed) {
        return;
    }
    write_header(gif, palette);
    gif.started = true;
    // offset_of(0, height) is one past the last pixel, that is, the size of the whole picture.
    gif.shown.assign(pixels, pixels + offset_of(0, height));
    gif.pending.assign(gif.shown.begin(), gif.shown.end());
    gif.pending.reserve(gif.shown.size());
    gif.pending_area = PictureArea{true, 0, 0, width - 1, height - 1};
    // The first frame has nothing beneath it, so it is full size and opaque.
    gif.pending_transparent = false;
    gif.pending_cs = virtual_us / 10000;
    gif.has_pending = true;
}

void gif_present(GifRecording& gif, const std::uint8_t* pixels, PictureArea& changed, std::int64_t frame) {
    if (!gif.started || gif.failed || !changed.any) {
        return;
    }
    // Times are taken from the start of the show, not added up from rounded delays, so rounding
    // does not build up: at 60 frames a second, frames 1, 2, 3 and 4 fall at 1, 3, 5 and 6.
    const std::int64_t now_cs = frame_cs(frame);
    // Too soon after the waiting frame: `changed` is left as it is, so these changes go into a
    // later frame.
    if (now_cs - gif.pending_cs < shortest_gif_delay_cs) {
        return;
    }
    const PictureArea area = really_changed(gif, pixels, changed);
    changed = PictureArea{};
    if (!area.any) {
        return;
    }
    // The waiting frame must be written first, because take_frame overwrites its pixels, area and
    // time.
    write_pending_until(gif, now_cs);
    take_frame(gif, pixels, area, now_cs);
}

bool gif_finish(GifRecording& gif, const std::uint8_t* pixels, PictureArea& changed, std::int64_t virtual_us) {
    if (gif.file == nullptr) {
        return false;
    }
    // Without gif_begin there is no header in the file, so the result is a failure, though the
    // file is still closed below.
    if (!gif.started) {
        note_failure(gif);
    }
    if (gif.started && pixels != nullptr) {
        // What was drawn since the last frame boundary shows at the next one,
        // and stays for that frame at least, as the window would show it.
        const std::int64_t shown_frame = virtual_us * platform::frames_per_second / 1000000 + 1;
        // With 60 frames a second and virtual time at 1000000, the frame is 61, shown at 101, and
        // the one after it begins at 103.
        const std::int64_t shown_cs = frame_cs(shown_frame);
        const PictureArea area = really_changed(gif, pixels, changed);
        changed = PictureArea{};
        if (area.any) {
            write_pending_until(gif, shown_cs);
            take_frame(gif, pixels, area, shown_cs);
        }
        // When nothing new was drawn, the frame still waiting is an older one and is simply held
        // until this same end.
        const std::int64_t kept_cs = std::max(frame_cs(shown_frame + 1), gif.pending_cs + shortest_gif_delay_cs);
        write_pending_until(gif, kept_cs + gif_end_hold_cs);
    }
    int error = 0;
    // Closing writes the GIF's end mark and flushes, so a full disk may show up here first. The
    // handle is finished with afterwards, so the error comes from `error` rather than through
    // note_failure.
    const bool closed = EGifCloseFile(gif.file, &error) != GIF_ERROR;
    gif.file = nullptr;
    if (!closed && !gif.failed) {
        gif.failed = true;
        gif.system_error = errno;
        gif.error_code = error;
    }
    return !gif.failed;
}

// Closes the file without writing the waiting frame and ignores the result. Does nothing after
// gif_finish, which has cleared the handle.
void gif_abandon(GifRecording& gif) {
    if (gif.file != nullptr) {
        int error = 0;
        EGifCloseFile(gif.file, &error);
        gif.file = nullptr;
    }
}

// For failed writes and closes the system's reason says more than giflib's text. The text from
// strerror may be overwritten by a later call, so use or copy it at once.
const char* gif_error_text(const GifRecording& gif) {
    if ((gif.error_code == E_GIF_ERR_WRITE_FAILED || gif.error_code == E_GIF_ERR_DISK_IS_FULL ||
         gif.error_code == E_GIF_ERR_CLOSE_FAILED) &&
        gif.system_error != 0) {
        return std::strerror(gif.system_error);
    }
    const char* text = GifErrorString(gif.error_code);
    return text != nullptr ? text : "unknown GIF error";
}

}  // namespace korvel::headless
