#include "platform/desktop/picture_geometry.h"

#include <algorithm>

#include "platform/platform.h"

namespace korvel::platform {

int starting_scale(int usable_width, int usable_height) {
    // Nine tenths of the desktop leaves room for the frame and panels.
    const int room_width = usable_width * 9 / 10;
    const int room_height = usable_height * 9 / 10;
    return std::max(1, std::min(room_width / picture_width, room_height / picture_height));
}

Placement place_picture(int output_width, int output_height) {
    const int scale = std::min(output_width / picture_width, output_height / picture_height);
    int width = picture_width * scale;
    int height = picture_height * scale;
    if (scale < 1) {
        // Smaller than the picture: keep its 4:3 shape.
        width = std::min(output_width, output_height * picture_width / picture_height);
        height = width * picture_height / picture_width;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    return Placement{(output_width - width) / 2, (output_height - height) / 2, width, height};
}

}  // namespace korvel::platform
