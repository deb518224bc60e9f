#include "platform/placement/picture_placement.h"

#include <algorithm>

#include "platform/platform.h"

namespace korvel::platform {

namespace {

int at_most(int scale, int most_scale) { return most_scale > 0 ? std::min(scale, most_scale) : scale; }

}  // namespace

int starting_scale(int usable_width, int usable_height, int most_scale) {
    // Nine tenths of the desktop leaves room for the frame and panels.
    const int room_width = usable_width * 9 / 10;
    const int room_height = usable_height * 9 / 10;
    return std::max(1, at_most(std::min(room_width / picture_width, room_height / picture_height), most_scale));
}

Placement place_picture(int output_width, int output_height, int most_scale) {
    // Never below 1 x: a smaller picture would lose rows and columns. An
    // output smaller than the picture (for the moment before the window is
    // put back to its smallest size) shows the picture's middle.
    const int scale =
        std::max(1, at_most(std::min(output_width / picture_width, output_height / picture_height), most_scale));
    const int width = picture_width * scale;
    const int height = picture_height * scale;
    return Placement{(output_width - width) / 2, (output_height - height) / 2, width, height};
}

Placement fit_picture(int output_width, int output_height, int most_scale) {
    if (output_width >= picture_width && output_height >= picture_height) {
        return place_picture(output_width, output_height, most_scale);
    }
    const int width = std::max(0, std::min(output_width, output_height * picture_width / picture_height));
    const int height = width * picture_height / picture_width;
    return Placement{(output_width - width) / 2, (output_height - height) / 2, width, height};
}

}  // namespace korvel::platform
