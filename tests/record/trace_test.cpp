// The trace: the text of one line, and what the lines of whole runs show:
// the order and count of the drawing calls, the key before a pass, the clock
// running on, and the same files from the same command line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/headless/trace_lines.h"
#include "tests/record/recorder_process.h"

namespace korvel::testing {
namespace {

using platform::integer_centre_call;
using platform::real_centre_call;
using platform::with_aspect;

// The returned length bounds the text, so the string holds just what the formatter reported, the
// newline included, and not the rest of the buffer.
std::string line_for(const platform::DrawingCall& call, bool timed) {
    headless::TraceLine line{};
    const std::size_t length = headless::format_trace_line(call, timed, line);
    return {line.data(), length};
}

// Works on its own copy of the call, so it can wrap the other builders in the table. The time
// shows up in the text only when the case is also `timed`.
platform::DrawingCall at_time(platform::DrawingCall call, std::int64_t begin_us) {
    call.begin_us = begin_us;
    return call;
}

TEST(TraceLine, PrintsEachFieldAsTheCallPassedIt) {
    struct Case {
        platform::DrawingCall call;
        bool timed;
        std::string line;
    };
    // Numbers carry up to nine significant digits, enough to tell any two floats apart: 0.1F
    // prints as 0.100000001, and 16777217 has already become 16777216 as a float. An aspect of
    // zero prints as 0, while a call without one prints "-". Times are given in microseconds and
    // print as milliseconds with three decimals, so 1234567 becomes 1234.567 and 7 becomes 0.007.
    const std::vector<Case> cases{
        {real_centre_call(364.0F, 264.0F, 1.0F, 1), false, "364 264 1 1 -\n"},
        {with_aspect(real_centre_call(421.0F, 100.0F, 59.0F, 16), 0.1F), false, "421 100 59 16 0.100000001\n"},
        {with_aspect(real_centre_call(100.5F, -3.25F, 0.0F, 0), 0.0F), false, "100.5 -3.25 0 0 0\n"},
        {with_aspect(integer_centre_call(320, 240, 1000.0F, 0), 2.75F), false, "320 240 1000 0 2.75\n"},
        {integer_centre_call(-32768, 32767, 7.0F, -1), false, "-32768 32767 7 -1 -\n"},
        {with_aspect(real_centre_call(1e30F, 16777217.0F, 3.4028235e38F, 15), 5.4999995F), false,
         "1.00000002e+30 16777216 3.40282347e+38 15 5.49999952\n"},
        {at_time(real_centre_call(395.0F, 330.0F, 20.0F, 3), 16360000), true, "16360.000 395 330 20 3 -\n"},
        {at_time(real_centre_call(1.0F, 2.0F, 3.0F, 4), 1234567), true, "1234.567 1 2 3 4 -\n"},
        {at_time(with_aspect(integer_centre_call(320, 240, 1.0F, 0), 0.5F), 7), true, "0.007 320 240 1 0 0.5\n"},
        {at_time(real_centre_call(1.0F, 2.0F, 3.0F, 4), 0), true, "0.000 1 2 3 4 -\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line_for(c.call, c.timed), c.line);
    }
}

// One line of a trace, split into its words.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // The bound includes the end of the line, so an empty line gives one empty word and a trailing
    // space gives an empty last word. Two spaces in a row also give an empty word, which would
    // shift the indices the tests use.
    while (start <= line.size()) {
        const std::size_t end = line.find(' ', start);
        words.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return words;
}

// The arguments have to send the trace to `t`. A failed run is reported but does not stop the test
// here, so callers check the number of lines before they index into them.
std::vector<std::string> trace_of(const ScratchDir& scratch, const std::vector<std::string>& arguments) {
    const RecorderRun run = run_recorder(scratch, arguments);
    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    return lines_of(read_file(scratch.out() / "t"));
}

// A number as %.9g prints one: all of the word is read, and it is finite.
bool is_number(const std::string& word) {
    // strtod also takes leading spaces, hexadecimal, "inf" and "nan"; this filter turns them away
    // first. What it lets through, such as "1-2" or "1e999", is caught below by the end pointer or
    // the finiteness check.
    if (word.empty() || word.find_first_not_of("0123456789.-+e") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    return end == word.c_str() + word.size() && std::isfinite(value);
}

TEST(TraceOfARun, HoldsEveryCallOfAPassInOrderWithTheWipeCentreAsIntegers) {
    ScratchDir scratch;
    // At this time the first pass wipes.
    const std::vector<std::string> lines = trace_of(scratch, {"--clock", "12:00:01.00", "--trace", "t"});
    // Two turns of 380 calls make 760, then come 700 steps and the 1000 calls of the wipe. A pass
    // without a wipe stops at 1460.
    ASSERT_EQ(lines.size(), 760U + 700U + 1000U);
    for (std::size_t turn = 0; turn < 2; ++turn) {
        const std::size_t start = turn * 380;
        const std::vector<std::string> first = words_of(lines[start]);
        // Each turn starts with two runs of 130 calls on one centre. The third word counts 1 to
        // 130 in both: r = 129 gives 130 and r = 130 gives 1 again. The first run keeps one fourth
        // word throughout, the second has 0.
        for (std::size_t r = 0; r < 260; ++r) {
            const std::vector<std::string> words = words_of(lines[start + r]);
            ASSERT_EQ(words.size(), 5U) << lines[start + r];
            EXPECT_EQ(words[0], first[0]);
            EXPECT_EQ(words[1], first[1]);
            EXPECT_EQ(words[2], std::to_string(r % 130 + 1));
            EXPECT_EQ(words[3], r < 130 ? first[3] : "0");
            EXPECT_EQ(words[4], "-");
        }
        // The other 120 calls come in fours that share a third word, rising by 2: calls 260 to 263
        // have 1, 264 to 267 have 3, and the last four have 59. In each four the first two carry
        // no aspect and the last two do.
        for (std::size_t f = 260; f < 380; ++f) {
            const std::vector<std::string> words = words_of(lines[start + f]);
            EXPECT_EQ(words[2], std::to_string((f - 260) / 4 * 2 + 1)) << lines[start + f];
            EXPECT_EQ(words[4] == "-", (f - 260) % 4 < 2) << lines[start + f];
        }
    }
    for (std::size_t step = 760; step < 1460; ++step) {
        const std::vector<std::string> words = words_of(lines[step]);
        EXPECT_TRUE(is_number(words[0])) << lines[step];
        EXPECT_EQ(words[2], "20");
        EXPECT_EQ(words[4], "-");
    }
    // The whole wipe shares one aspect, read from its first line and then expected as the same
    // text in all 1000 lines.
    const std::string aspect = words_of(lines[1460])[4];
    EXPECT_TRUE(is_number(aspect)) << aspect;
    EXPECT_GE(std::stod(aspect), 0.5);
    EXPECT_LT(std::stod(aspect), 5.5);
    for (std::size_t v = 1; v <= 1000; ++v) {
        EXPECT_EQ(lines[1459 + v], "320 240 " + std::to_string(v) + " 0 " + aspect);
    }
}

TEST(TraceOfARun, AKeyBeforeAPassEndsTheRunAfterThatPassesFirstBouncerCircle) {
    {
        ScratchDir scratch;
        const std::vector<std::string> lines =
            trace_of(scratch, {"--clock", "12:00:00.00", "--key-before-pass", "1", "--trace", "t", "--raw", "r"});
        // The 760 calls of the two turns come first, then a single circle. The raw picture is
        // still written at full size though the key cut the run short.
        ASSERT_EQ(lines.size(), 761U);
        EXPECT_EQ(words_of(lines[760])[2], "20");
        EXPECT_EQ(read_file(scratch.out() / "r").size(), 640U * 480U);
    }
    {
        // Pass 1 at noon has no wipe: 1460 calls, then pass 2 up to its first circle.
        ScratchDir scratch;
        const std::vector<std::string> lines =
            trace_of(scratch, {"--clock", "12:00:00.00", "--key-before-pass", "2", "--passes", "3", "--trace", "t"});
        // Three passes are asked for, but the key ends the run inside the second, so the third
        // adds no lines.
        ASSERT_EQ(lines.size(), 1460U + 761U);
        EXPECT_EQ(words_of(lines[1460 + 760])[2], "20");
        EXPECT_EQ(words_of(lines[1460 + 759])[4] != "-", true) << "the call before is the last flower ellipse";
    }
}

TEST(TraceOfARun, TheClockRunsOnFromTheLastReadingWithVirtualTime) {
    ScratchDir scratch;
    // This timed run only serves to find when pass 2 starts. The runs compared below are all
    // untimed, so their lines differ only if the drawing does.
    const std::vector<std::string> timed =
        trace_of(scratch, {"--clock", "12:00:00.00", "--passes", "2", "--trace", "t", "--timed"});
    ASSERT_GT(timed.size(), 1460U);
    // Pass 1 at noon has no wipe, so pass 2 reseeds just before its 1461st call.
    const double pass_2_ms = std::stod(words_of(timed[1460])[0]);
    const auto hundredths = static_cast<int>(pass_2_ms / 10.0);
    // Keeps the reading within the hour, as the text built below has a fixed 12 for the hour.
    ASSERT_LT(hundredths, 60 * 100 * 60);
    const auto two_digits = [](int value) { return std::string(value < 10 ? "0" : "") + std::to_string(value); };
    // For example, 16360.000 ms is 1636 hundredths: 0 minutes, 16 seconds and 36 hundredths, so
    // the reading is 12:00:16.36.
    const std::string reading = "12:" + two_digits(hundredths / 6000) + ":" + two_digits(hundredths / 100 % 60) + "." +
                                two_digits(hundredths % 100);

    ScratchDir run_on;
    const std::vector<std::string> untimed =
        trace_of(run_on, {"--clock", "12:00:00.00", "--passes", "2", "--trace", "t"});
    ScratchDir scripted;
    const std::vector<std::string> both =
        trace_of(scripted, {"--clock", "12:00:00.00," + reading, "--passes", "2", "--trace", "t"});
    EXPECT_EQ(untimed, both) << "pass 2 read " << reading;
    ScratchDir other;
    // The counter-check: with another reading for pass 2 the trace must change, or the equality
    // above would prove nothing about the clock.
    const std::vector<std::string> later =
        trace_of(other, {"--clock", "12:00:00.00,12:30:00.00", "--passes", "2", "--trace", "t"});
    EXPECT_NE(untimed, later);
}

TEST(TraceOfARun, TheSameCommandLineWritesTheSameBytes) {
    const std::vector<std::string> arguments{"--clock", "12:00:00.00", "--passes", "1", "--trace", "t", "--raw", "r"};
    ScratchDir first;
    ScratchDir second;
    ASSERT_EQ(run_recorder(first, arguments).exit_status, 0);
    ASSERT_EQ(run_recorder(second, arguments).exit_status, 0);
    const std::string trace = read_file(first.out() / "t");
    const std::string picture = read_file(first.out() / "r");
    // The sizes are checked first because two missing or empty files would also compare equal.
    EXPECT_EQ(lines_of(trace).size(), 1460U);
    EXPECT_EQ(picture.size(), 640U * 480U);
    EXPECT_TRUE(trace == read_file(second.out() / "t"));
    EXPECT_TRUE(picture == read_file(second.out() / "r"));

    // Another time of day gives another show.
    ScratchDir third;
    // Only the hundredths differ from the clock above, so this also shows that they count towards
    // what is drawn.
    ASSERT_EQ(run_recorder(third, {"--clock", "12:00:00.50", "--trace", "t", "--raw", "r"}).exit_status, 0);
    EXPECT_FALSE(trace == read_file(third.out() / "t"));
    EXPECT_FALSE(picture == read_file(third.out() / "r"));
}

}  // namespace
}  // namespace korvel::testing
