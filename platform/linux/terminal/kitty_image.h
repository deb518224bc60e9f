// The picture for terminals with the kitty graphics protocol: the whole
// picture as image 1 (zlib-compressed, in chunks), and changed parts as
// edits of that image's frame, each one escape short enough for kitty 0.26.
#pragma once

#include <cstdint>
#include <string>

#include "platform/changes/picture_changes.h"

namespace korvel::platform {

// Base64 characters one edit's escape may carry at most.
inline constexpr std::size_t most_edit_characters = 4096;
// The image's place among the layers: below text and below cells with a
// background colour of their own, so that text written over it shows.
inline constexpr const char* kitty_layer = "-1073741825";

void append_base64(std::string& out, const std::uint8_t* bytes, std::size_t count);

// Transmits and places the whole picture, shown at `scale`, as image 1 at
// the cursor, which stays where it is. Replaces an image 1 shown before.
void append_kitty_image(std::string& out, const std::uint8_t* pixels, const Rgb6* palette, int scale);

// Edits `rect` (shown pixels from the picture's top-left) of image 1.
void append_kitty_edits(std::string& out, const std::uint8_t* pixels, const Rgb6* palette, int scale,
                        const ChangeRect& rect);

// Removes every image this program placed.
inline constexpr const char* kitty_remove_images = "\x1b_Ga=d,d=A,q=2\x1b\\";

}  // namespace korvel::platform
