// How long each stretch of the show takes in virtual time, measured from the
// begin times of a timed trace: a ring growth, the flowers of a turn, a
// bouncer phase, a wipe and a whole pass must each be long enough to watch and
// short enough not to drag.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/record/recorder_process.h"

namespace korvel::testing {
namespace {

struct TracedCall {
    double begin_ms = 0;
    bool integer_centre = false;
    double radius = 0;
    int colour = 0;
    bool has_aspect = false;
};

std::vector<TracedCall> read_timed_trace(const std::string& text) {
    std::vector<TracedCall> calls;
    for (const std::string& line : lines_of(text)) {
        std::istringstream words(line);
        TracedCall call;
        std::string x;
        std::string y;
        std::string aspect;
        words >> call.begin_ms >> x >> y >> call.radius >> call.colour >> aspect;
        call.integer_centre = x.find_first_not_of("-0123456789") == std::string::npos &&
                              y.find_first_not_of("-0123456789") == std::string::npos;
        call.has_aspect = aspect != "-";
        calls.push_back(call);
    }
    return calls;
}

struct Stretch {
    const char* name;
    double shortest_ms;
    double longest_ms;
    std::vector<double> measured_ms;
};

constexpr std::size_t rings = 130;
constexpr std::size_t turn_calls = 380;
constexpr std::size_t bloom_calls = 760;
constexpr std::size_t bouncer_calls = 700;
constexpr std::size_t wipe_calls = 1000;

TEST(Pacing, EachStretchOfTheShowLastsAsLongAsItShould) {
    ScratchDir scratch;
    const RecorderRun run =
        run_recorder(scratch, {"--clock", "12:00:00.00", "--passes", "10", "--trace", "t", "--timed"});
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const std::vector<TracedCall> calls = read_timed_trace(read_file(scratch.out() / "t"));

    Stretch ring_growth{"ring growth of one bloom turn", 1000, 2000, {}};
    Stretch flowers{"the 30 flower steps of one turn", 1000, 2500, {}};
    Stretch bouncer{"bouncer phase, 700 steps", 6000, 12000, {}};
    Stretch wipe{"a wipe, 1000 ellipses", 3000, 8000, {}};
    Stretch pass{"a whole pass without a wipe", 12000, 25000, {}};

    // Each stretch lasts from its first call's begin to the next call's begin;
    // the last pass has no call after it and is left out.
    std::size_t start = 0;
    while (start + bloom_calls + bouncer_calls < calls.size()) {
        const auto at = [&](std::size_t offset) { return calls[start + offset].begin_ms; };
        for (std::size_t turn = 0; turn < 2; ++turn) {
            const std::size_t first = turn * turn_calls;
            ASSERT_EQ(calls[start + first].radius, 1.0);
            ASSERT_EQ(calls[start + first + rings].radius, 1.0) << "ring erase";
            ASSERT_EQ(calls[start + first + rings].colour, 0);
            ring_growth.measured_ms.push_back(at(first + rings) - at(first));
            flowers.measured_ms.push_back(at(first + turn_calls) - at(first + 2 * rings));
        }
        ASSERT_EQ(calls[start + bloom_calls].radius, 20.0);
        bouncer.measured_ms.push_back(at(bloom_calls + bouncer_calls) - at(bloom_calls));
        std::size_t next = start + bloom_calls + bouncer_calls;
        const bool wiped = calls[next].integer_centre && calls[next].has_aspect;
        if (wiped) {
            if (next + wipe_calls >= calls.size()) {
                break;  // the run's last wipe
            }
            wipe.measured_ms.push_back(calls[next + wipe_calls].begin_ms - calls[next].begin_ms);
            next += wipe_calls;
        } else {
            pass.measured_ms.push_back(calls[next].begin_ms - at(0));
        }
        start = next;
    }

    for (const Stretch* stretch : {&ring_growth, &flowers, &bouncer, &wipe, &pass}) {
        ASSERT_FALSE(stretch->measured_ms.empty()) << stretch->name << ": the run has none to measure";
        std::ostringstream seen;
        for (const double ms : stretch->measured_ms) {
            EXPECT_GE(ms, stretch->shortest_ms) << stretch->name;
            EXPECT_LE(ms, stretch->longest_ms) << stretch->name;
            seen << ms << " ";
        }
        RecordProperty(stretch->name, seen.str());
        std::printf("%s: %s ms\n", stretch->name, seen.str().c_str());
    }
}

}  // namespace
}  // namespace korvel::testing
