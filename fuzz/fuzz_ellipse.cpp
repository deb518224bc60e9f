// Feeds arbitrary drawing calls (any float bit pattern for centre, radius and
// aspect, any colour, any screen defaults) through the outline planner and
// writer, and holds the result against the plain reference drawing: the same
// error number, the same picture to the last pixel, and the bytes around the
// picture untouched.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "services/ellipse.h"
#include "services/screen.h"
#include "tests/ellipse/ellipse_reference.h"

namespace {

constexpr std::size_t picture_bytes = static_cast<std::size_t>(korvel::screen_width) * korvel::screen_height;
constexpr std::size_t guard_bytes = 4096;
constexpr std::uint8_t guard_value = 0xA5;

// Picture with guard bytes on both sides, once for the service and once for
// the reference.
using GuardedPicture = std::array<std::uint8_t, guard_bytes + picture_bytes + guard_bytes>;

// Takes bytes from the front of the input; past its end it gives zeros.
struct InputReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

std::uint8_t take_u8(InputReader& reader) {
    return reader.position < reader.size ? reader.data[reader.position++] : std::uint8_t{0};
}

// Four bytes, least significant first.
std::uint32_t take_u32(InputReader& reader) {
    std::uint32_t value = 0;
    for (unsigned shift = 0; shift < 32U; shift += 8U) {
        value |= static_cast<std::uint32_t>(take_u8(reader)) << shift;
    }
    return value;
}

float take_float(InputReader& reader) { return std::bit_cast<float>(take_u32(reader)); }

void fail(const char* what, const korvel::platform::DrawingCall& call) {
    std::fprintf(
        stderr, "fuzz_ellipse: %s (integer centre %d, centre %a %a / %d %d, radius %a, colour %d, aspect %d %a)\n",
        what, call.integer_centre ? 1 : 0, static_cast<double>(call.centre_x), static_cast<double>(call.centre_y),
        call.int_centre_x, call.int_centre_y, static_cast<double>(call.radius), call.colour, call.has_aspect ? 1 : 0,
        static_cast<double>(call.aspect));
    std::abort();
}

bool guards_intact(const GuardedPicture& picture) {
    for (std::size_t i = 0; i < guard_bytes; ++i) {
        if (picture[i] != guard_value || picture[guard_bytes + picture_bytes + i] != guard_value) {
            return false;
        }
    }
    return true;
}

void prepare(GuardedPicture& picture, std::uint8_t background) {
    std::memset(picture.data(), guard_value, guard_bytes);
    std::memset(picture.data() + guard_bytes, background, picture_bytes);
    std::memset(picture.data() + guard_bytes + picture_bytes, guard_value, guard_bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static GuardedPicture drawn;
    static GuardedPicture expected;
    static korvel::ScreenState screen;

    InputReader reader{data, size, 0};
    const std::uint8_t flags = take_u8(reader);
    korvel::platform::DrawingCall call{};
    call.integer_centre = (flags & 1U) != 0;
    call.has_aspect = (flags & 2U) != 0;
    if (call.integer_centre) {
        const std::uint32_t both = take_u32(reader);
        call.int_centre_x = static_cast<std::int16_t>(both & 0xFFFFU);
        call.int_centre_y = static_cast<std::int16_t>(both >> 16U);
    } else {
        call.centre_x = take_float(reader);
        call.centre_y = take_float(reader);
    }
    call.radius = take_float(reader);
    // Mostly colours the show could pass (-1 to 16), sometimes any int.
    const std::uint32_t colour_bits = take_u32(reader);
    call.colour = (flags & 4U) != 0 ? static_cast<int>(colour_bits) : static_cast<int>(colour_bits % 19U) - 2;
    if (call.has_aspect) {
        call.aspect = take_float(reader);
    }
    const int foreground_colour = take_u8(reader) % 16;
    const float default_aspect = (flags & 8U) != 0 ? take_float(reader) : 1.0F;
    const std::uint8_t background = take_u8(reader) % 16;

    screen.foreground_colour = foreground_colour;
    screen.default_aspect = default_aspect;

    prepare(drawn, background);
    prepare(expected, background);

    const korvel::OutlinePlan plan = korvel::plan_outline(call, screen);
    if (plan.error_number == 0) {
        korvel::write_outline(drawn.data() + guard_bytes, plan.outline);
    }
    const int expected_error =
        korvel::reference::draw_reference(expected.data() + guard_bytes, call, foreground_colour, default_aspect);

    if (plan.error_number != expected_error) {
        fail("error number differs from the reference", call);
    }
    if (!guards_intact(drawn)) {
        fail("the outline wrote outside the picture", call);
    }
    if (!guards_intact(expected)) {
        fail("the reference wrote outside the picture", call);
    }
    if (std::memcmp(drawn.data(), expected.data(), drawn.size()) != 0) {
        fail("pixels differ from the reference", call);
    }
    return 0;
}
