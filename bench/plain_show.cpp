// korvel-plain-show: the show written plainly, as a yardstick for the
// recorder's speed. The same passes, generator, clock and pace as
// `korvel-record --clock T --passes N --raw FILE`, and the same last
// picture, but every outline is drawn by the plain drawer of the tests,
// which tests each point, and nothing of the program's own show, services
// or platform is used.
//
//   korvel-plain-show HH:MM:SS.hh PASSES FILE
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/ellipse/ellipse_reference.h"

namespace {

// The picture holds one byte a pixel, row after row, so the file written at the end is 640 * 480 =
// 307200 bytes.
constexpr int width = 640;
constexpr int height = 480;

// Virtual time: a drawing call, a pause turn, and the rest of a bouncer
// step's frame after its circle.
constexpr std::int64_t call_us = 6000;
constexpr std::int64_t turn_us = 2500;
// Adding 30 before dividing by 60 rounds to the nearest microsecond: a frame is 16667, which
// leaves 10667 after the 6000 of the circle.
constexpr std::int64_t poll_us = (1000000 + 30) / 60 - call_us;

// Everything the passes share: the picture, the generator's state and virtual time. Time moves
// only when a drawing or a pause adds to it, so a run does not depend on the speed of the machine.
struct Run {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 0);
    std::uint32_t random = 0x050000;
    std::int64_t virtual_us = 0;
    std::int64_t clock_hundredths = 0;  // read at the first reseed
    bool clock_read = false;
    std::int64_t clock_base_us = 0;
};

// One set of these lasts for the whole run. The bloom leaves the bouncer its starting place and
// colour here.
struct Values {
    float ring_x = 0;
    float ring_y = 0;
    float twin_x = 0;
    float twin_y = 0;
    float ellipse_aspect = 0;
    float bouncer_x = 0;
    float bouncer_y = 0;
    float colour = 0;
    float next_step_x = 0;
    float next_step_y = 0;
    float step_x = 0;
    float step_y = 0;
    float wipe_aspect = 0;
};

// Adds in double and rounds to float once, at the end.
float sum(float a, double b) { return static_cast<float>(static_cast<double>(a) + b); }

// Steps a 24-bit linear congruential generator. The product may overflow 32 bits without harm,
// since only the low 24 are kept. The result is at least 0 and below 1, and a float holds it
// exactly. Each call moves the state on, so changing the number or order of draws changes
// everything drawn after.
float next_random(Run& run) {
    run.random = (run.random * 0xFD43FDU + 0xC39EC3U) & 0xFFFFFFU;
    return static_cast<float>(static_cast<double>(run.random) / 16777216.0);
}

// Gives a whole number from 1 to n: with n 16, a draw of 0.5 gives 9.
float pick(Run& run, double n) {
    return static_cast<float>(std::floor(static_cast<double>(next_random(run)) * n) + 1.0);
}

std::int16_t whole(float value) {
    const double rounded = std::nearbyint(static_cast<double>(value));
    // The test is written as a negation so that a NaN, which fails both comparisons, is refused
    // too.
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) {
        std::fprintf(stderr, "korvel-plain-show: a colour out of range\n");
        std::exit(1);
    }
    return static_cast<std::int16_t>(rounded);
}

// The first call takes the clock reading as given and notes the virtual time. Later calls add the
// virtual time passed since then, in hundredths of 10000 microseconds, and wrap at midnight.
void reseed(Run& run) {
    const std::int64_t day = 8640000;
    std::int64_t hundredths = run.clock_hundredths;
    if (run.clock_read) {
        hundredths = (run.clock_hundredths + (run.virtual_us - run.clock_base_us) / 10000) % day;
    } else {
        run.clock_read = true;
        run.clock_base_us = run.virtual_us;
    }
    const auto reading = static_cast<float>(static_cast<double>(hundredths) / 100.0);
    const auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(reading));
    // Folds the upper half of the double into 16 bits. Noon is 43200 seconds, whose upper half is
    // 0x40E51800, and 0x40E5 ^ 0x1800 is 0x58E5.
    const auto word = static_cast<std::uint16_t>((bits >> 48U) ^ (bits >> 32U));
    // Only the upper 16 of the 24 bits are replaced. The low byte carries over from the earlier
    // state, so passes with equal clock readings can still differ.
    run.random = (static_cast<std::uint32_t>(word) << 8U) | (run.random & 0xFFU);
}

// All drawing goes through here, so each outline costs the same virtual time. An error from the
// drawer ends the run before a picture is written.
void outline(Run& run, korvel::platform::DrawingCall call) {
    if (korvel::reference::draw_reference(run.pixels.data(), call, 15, 1.0F) != 0) {
        std::fprintf(stderr, "korvel-plain-show: a drawing call failed\n");
        std::exit(1);
    }
    run.virtual_us += call_us;
}

void circle(Run& run, float x, float y, float radius, std::int16_t colour) {
    korvel::platform::DrawingCall call{};
    call.centre_x = x;
    call.centre_y = y;
    call.radius = radius;
    call.colour = colour;
    outline(run, call);
}

void pause(Run& run, float turns) {
    for (float turn = 1; turn <= turns; turn = sum(turn, 1.0)) {
        run.virtual_us += turn_us;
    }
}

// With range 480 this gives whole numbers from 100 to 579, with 320 from 100 to 419.
float position(Run& run, double range) {
    return static_cast<float>(std::floor(static_cast<double>(next_random(run)) * range) + 100.0);
}

// The draws must stay in this order, as each takes the generator's next value.
void bloom(Run& run, Values& v) {
    for (float turn = 1; turn <= 2; turn = sum(turn, 1.0)) {
        v.ring_x = position(run, 480.0);
        v.ring_y = position(run, 320.0);
        v.twin_x = position(run, 480.0);
        v.twin_y = position(run, 320.0);
        v.ellipse_aspect = static_cast<float>(static_cast<double>(next_random(run)) * 5.0);
        v.bouncer_x = pick(run, 640.0);
        v.bouncer_y = pick(run, 480.0);
        v.colour = pick(run, 16.0);
        // The second sweep repeats the same rings in colour 0 and so blacks out the first.
        for (const std::int16_t colour : {whole(v.colour), std::int16_t{0}}) {
            for (float radius = 1; radius <= 130; radius = sum(radius, 1.0)) {
                circle(run, v.ring_x, v.ring_y, radius, colour);
                pause(run, 3);
            }
        }
        // Radii run 1, 3, 5 up to 59, thirty steps with a fresh colour each. The centres move
        // apart by the radius, so the two circles keep meeting at twin_x.
        for (float radius = 1; radius <= 60; radius = sum(radius, 2.0)) {
            v.colour = pick(run, 16.0);
            const std::int16_t colour = whole(v.colour);
            const double g = radius;
            circle(run, static_cast<float>(static_cast<double>(v.twin_x) + g), v.twin_y, radius, colour);
            circle(run, static_cast<float>(static_cast<double>(v.twin_x) - g), v.twin_y, radius, colour);
            for (const double side : {g, -g}) {
                korvel::platform::DrawingCall call{};
                call.centre_x = static_cast<float>(static_cast<double>(v.ring_x) + side);
                call.centre_y = v.ring_y;
                call.radius = radius;
                call.colour = colour;
                call.has_aspect = true;
                call.aspect = v.ellipse_aspect;
                outline(run, call);
            }
            pause(run, 5);
        }
    }
}

float step_for(float choice) { return choice == 1.0F ? 5.0F : 20.0F; }

void bouncer(Run& run, Values& v) {
    // The vertical choice is drawn first. Swapping these two lines would swap the speeds.
    const float vertical = pick(run, 2.0);
    const float horizontal = pick(run, 2.0);
    v.next_step_x = step_for(horizontal);
    v.next_step_y = step_for(vertical);
    for (float step = 1; step <= 700; step = sum(step, 1.0)) {
        v.step_x = v.next_step_x;
        v.step_y = v.next_step_y;
        circle(run, v.bouncer_x, v.bouncer_y, 20, whole(v.colour));
        v.bouncer_x = sum(v.bouncer_x, v.step_x);
        v.bouncer_y = sum(v.bouncer_y, v.step_y);
        // Landing exactly on 630 does not count as a hit. From 625, a step of 20 gives 645, which
        // is set back to 630 and turned round at 5 or 20.
        if (v.bouncer_x > 630) {
            v.bouncer_x = 630;
            v.colour = sum(v.colour, 1.0);
            v.next_step_x = -step_for(pick(run, 2.0));
        }
        if (v.bouncer_x < 10) {
            v.bouncer_x = 10;
            v.colour = sum(v.colour, 1.0);
            v.next_step_x = step_for(pick(run, 2.0));
        }
        if (v.bouncer_y > 470) {
            v.bouncer_y = 470;
            v.colour = sum(v.colour, 1.0);
            v.next_step_y = -step_for(pick(run, 2.0));
        }
        if (v.bouncer_y < 10) {
            v.bouncer_y = 10;
            v.colour = sum(v.colour, 1.0);
            v.next_step_y = step_for(pick(run, 2.0));
        }
        // Tested after both axes, since a corner hit adds 2: 15 becomes 17 and then 0. A 16 left
        // by the bloom colours the first circle before it is reset here.
        if (v.colour > 15) {
            v.colour = 0;
        }
        run.virtual_us += poll_us;
    }
}

void wipe(Run& run, Values& v) {
    // About one pass in three wipes. The draw is used up either way.
    if (pick(run, 3.0) != 2.0F) {
        return;
    }
    v.wipe_aspect = static_cast<float>(static_cast<double>(next_random(run)) * 5.0 + 0.5);
    for (float radius = 1; radius <= 1000; radius = sum(radius, 1.0)) {
        korvel::platform::DrawingCall call{};
        call.integer_centre = true;
        call.int_centre_x = 320;
        call.int_centre_y = 240;
        call.radius = radius;
        call.has_aspect = true;
        call.aspect = v.wipe_aspect;
        outline(run, call);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    if (argc != 4 || std::sscanf(argv[1], "%d:%d:%d.%d", &hours, &minutes, &seconds, &hundredths) != 4) {
        std::fprintf(stderr, "usage: korvel-plain-show HH:MM:SS.hh PASSES FILE\n");
        return 2;
    }
    Run run;
    // The 60LL makes the sum 64-bit. 12:00:00.00 becomes 4320000.
    run.clock_hundredths = ((hours * 60LL + minutes) * 60 + seconds) * 100 + hundredths;
    Values values;
    const long passes = std::strtol(argv[2], nullptr, 10);
    for (long pass = 0; pass < passes; ++pass) {
        // Reseeding comes first because the bloom draws from the generator at once.
        reseed(run);
        bloom(run, values);
        bouncer(run, values);
        wipe(run, values);
    }
    std::FILE* file = std::fopen(argv[3], "wb");
    // The null test must come first, as fwrite needs an open file. The result of fclose counts
    // too, because buffered bytes may be written only then.
    if (file == nullptr || std::fwrite(run.pixels.data(), 1, run.pixels.size(), file) != run.pixels.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "korvel-plain-show: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
