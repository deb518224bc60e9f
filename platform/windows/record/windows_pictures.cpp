// The recorder's last picture on Windows: raw colour indices. Debian has no
// mingw build of libpng, so no PNG here.
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/record/picture_files.h"

namespace korvel::record {

bool write_raw_picture(int fd, const std::uint8_t* pixels, std::string& message) {
    constexpr auto picture_bytes = static_cast<std::size_t>(platform::picture_width) * platform::picture_height;
    std::size_t done = 0;
    while (done < picture_bytes) {
        const int wrote = _write(fd, pixels + done, static_cast<unsigned>(picture_bytes - done));
        if (wrote <= 0) {
            message = std::strerror(errno != 0 ? errno : EIO);
            _close(fd);
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (_close(fd) != 0) {
        message = std::strerror(errno);
        return false;
    }
    return true;
}

bool write_png_picture(int fd, const std::uint8_t* /*pixels*/, const platform::Rgb6* /*palette*/,
                       std::string& message) {
    _close(fd);
    message = "no PNG in the Windows build (use --raw)";
    return false;
}

}  // namespace korvel::record
