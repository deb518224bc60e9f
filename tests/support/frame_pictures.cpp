// Writes the pictures the show presents at its 1/60 s frame boundaries, run
// headless from one clock reading, for comparing with what a live window
// showed at some moment:
//
//   korvel_frame_pictures HH:MM:SS.hh FIRST_MS LAST_MS FILE [PASSES]
//
// Each frame presented from virtual time FIRST_MS to LAST_MS (the first one
// the picture as it opens) goes into FILE as its number (8 bytes,
// little-endian) and its 640 x 480 colour indices.
// The run ends after the wipe of pass PASSES (default 1), each pass seeded
// from the same clock reading, as under the fixed clock.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "services/chance.h"
#include "services/pacing.h"
#include "services/run.h"
#include "services/screen.h"
#include "show/show.h"
#include "tools/record/record_options.h"

int main(int argc, char** argv) {
    using namespace korvel;
    platform::TimeOfDay clock{};
    const int passes = argc == 6 ? std::atoi(argv[5]) : 1;
    if ((argc != 5 && argc != 6) || passes < 1 || !record::parse_time_of_day(argv[1], clock)) {
        std::fputs("usage: korvel_frame_pictures HH:MM:SS.hh FIRST_MS LAST_MS FILE [PASSES]\n", stderr);
        return 2;
    }
    const long long first_ms = std::atoll(argv[2]);
    const long long last_ms = std::atoll(argv[3]);
    std::FILE* file = std::fopen(argv[4], "wb");
    if (file == nullptr) {
        std::perror(argv[4]);
        return 1;
    }
    headless::reset();
    screen_state() = ScreenState{};
    start_record() = StartRecord{};
    chance_state() = ChanceState{};
    pacing_state() = PacingState{};
    headless::HeadlessState& platform = headless::state();
    platform.input_console = true;
    platform.output_console = false;
    platform.display_available = true;
    // The live show under the fixed clock reads the same time at every
    // reseed.
    platform.clock_script = std::vector<platform::TimeOfDay>(static_cast<std::size_t>(passes), clock);
    platform.stop_at_clock_read = static_cast<std::size_t>(passes) + 1;
    platform.frames_file = file;
    platform.frames_from = first_ms * 60 / 1000;
    platform.frames_to = last_ms * 60 / 1000 + 1;
    try {
        start_up();
        run_show();
    } catch (const headless::RunEnded&) {
    }
    return std::fclose(file) == 0 ? 0 : 1;
}
