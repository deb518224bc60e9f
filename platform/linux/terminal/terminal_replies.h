// The terminal's answers to the display's queries, told apart from keys: the
// primary device attributes (also the round-trip token of every frame), the
// graphics protocol's answer, the largest sixel image the terminal shows,
// and the text area's and a cell's size in pixels. Pure: bytes in, a reply
// or none out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel::platform {

enum class ReplyKind : std::uint8_t {
    none,        // the bytes begin no reply: they are keys
    incomplete,  // the bytes are the beginning of a reply; more are to come
    device_attributes,
    graphics_ok,  // the graphics protocol's OK for the image `image`
    graphics_refused,
    text_area_size,
    cell_size,
    graphics_geometry,  // the largest sixel image (CSI ? 2 ; 0 ; width ; height S)
    // An answer to one of these questions that tells nothing: another
    // graphics item, an error status, a size of another shape.
    unusable,
};

struct TerminalReply {
    ReplyKind kind = ReplyKind::none;
    std::size_t length = 0;  // bytes the reply takes
    bool sixel = false;      // device_attributes: graphics among the attributes
    int width = 0;           // text_area_size, cell_size, graphics_geometry: pixels
    int height = 0;
    int image = 0;  // graphics_ok, graphics_refused: the image the answer is for (i=), 0 when not told
};

// The reply at the start of bytes[0 .. count). Never reads past count.
TerminalReply match_reply(const std::uint8_t* bytes, std::size_t count);

}  // namespace korvel::platform
