/*
 * Writes one picture through a stdio stream put on a descriptor. Both writers go the same way:
 * stream_for takes the descriptor over, the pixels are written, and close_stream closes it and
 * settles the result, so an error that shows only at the last flush still counts.
 */
#include "tools/record/picture_files.h"

#include <png.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvel::record {
namespace {

constexpr std::size_t picture_bytes = static_cast<std::size_t>(platform::picture_width) * platform::picture_height;

// Opens a stream on `fd`, closing `fd` when it cannot.
std::FILE* stream_for(int fd, std::string& message) {
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        message = std::strerror(errno);
        ::close(fd);
    }
    return stream;
}

// Closes `stream`; false with a message when it or an earlier write failed.
bool close_stream(std::FILE* stream, bool written, std::string& message) {
    // Saved first, since ferror and fclose may change errno and the write's own cause would be
    // lost.
    const int write_error = errno;
    const bool had_error = std::ferror(stream) != 0;
    errno = 0;
    const bool closed = std::fclose(stream) == 0;
    const int close_error = errno;
    if (written && !had_error && closed) {
        return true;
    }
    // A message already set, as the PNG writer does, stays; otherwise the close error comes first,
    // then the write's, and EIO when neither left a number.
    if (message.empty()) {
        const int cause = !closed && close_error != 0 ? close_error : write_error;
        message = std::strerror(cause != 0 ? cause : EIO);
    }
    return false;
}

}  // namespace

bool write_raw_picture(int fd, const std::uint8_t* pixels, std::string& message) {
    std::FILE* stream = stream_for(fd, message);
    if (stream == nullptr) {
        return false;
    }
    errno = 0;
    const bool written = std::fwrite(pixels, 1, picture_bytes, stream) == picture_bytes;
    return close_stream(stream, written, message);
}

bool write_png_picture(int fd, const std::uint8_t* pixels, const platform::Rgb6* palette, std::string& message) {
    std::FILE* stream = stream_for(fd, message);
    if (stream == nullptr) {
        return false;
    }
    std::array<png_byte, std::size_t{16} * 3> colour_map{};
    for (std::size_t i = 0; i < 16; ++i) {
        colour_map[i * 3] = platform::level_8bit(palette[i].red);
        colour_map[i * 3 + 1] = platform::level_8bit(palette[i].green);
        colour_map[i * 3 + 2] = platform::level_8bit(palette[i].blue);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = platform::picture_width;
    image.height = platform::picture_height;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    // Sixteen entries let libpng pack two pixels into a byte, though it reads pixels at one byte
    // each.
    image.colormap_entries = 16;
    errno = 0;
    const bool written =
        png_image_write_to_stdio(&image, stream, 0, pixels, platform::picture_width, colour_map.data()) != 0;
    if (!written) {
        // errno was cleared before the write, so zero here means that no system error was noted,
        // and libpng's own text is used.
        message = errno != 0 ? std::strerror(errno) : image.message;
    }
    png_image_free(&image);
    return close_stream(stream, written, message);
}

}  // namespace korvel::record
