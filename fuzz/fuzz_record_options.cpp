// Feeds arbitrary command lines to the recorder's option parser (the input
// split at NUL bytes into arguments, each in a buffer of its own size): it
// never reads out of bounds, a refusal always says why, and options it
// accepts are always within their ranges.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/record/record_options.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_record_options: %s\n", what);
    std::abort();
}

bool time_in_range(const korvel::platform::TimeOfDay& time) {
    return time.hours >= 0 && time.hours <= 23 && time.minutes >= 0 && time.minutes <= 59 && time.seconds >= 0 &&
           time.seconds <= 59 && time.hundredths >= 0 && time.hundredths <= 99;
}

// A time of day the parser accepts reads back as exactly the text it came from.
void check_time_of_day(std::string_view text) {
    korvel::platform::TimeOfDay time{};
    if (!korvel::record::parse_time_of_day(text, time)) {
        return;
    }
    if (!time_in_range(time)) {
        fail("parse_time_of_day accepted a time out of range");
    }
    std::array<char, 16> back{};
    std::snprintf(back.data(), back.size(), "%02d:%02d:%02d.%02d", time.hours, time.minutes, time.seconds,
                  time.hundredths);
    if (text != back.data()) {
        fail("parse_time_of_day accepted text that is not HH:MM:SS.hh");
    }
}

void check_accepted(const korvel::record::RecordOptions& options) {
    if (options.passes < 1 || options.passes > korvel::record::most_passes) {
        fail("accepted a pass count out of range");
    }
    if (options.key_before_pass > options.passes) {
        fail("accepted a key after the last pass");
    }
    if (options.timed && options.trace_path.empty()) {
        fail("accepted --timed without --trace");
    }
    if (options.raw_path.empty() && options.png_path.empty() && options.gif_path.empty() &&
        options.trace_path.empty() && options.webm_path.empty() && options.mp4_path.empty() &&
        options.webp_path.empty()) {
        fail("accepted a command line that writes nothing");
    }
    for (const korvel::platform::TimeOfDay& time : options.clock) {
        if (!time_in_range(time)) {
            fail("accepted a clock reading out of range");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each argument is a string of its own, so reading past one is seen.
    std::vector<std::string> texts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            texts.emplace_back();
        } else {
            texts.back().push_back(static_cast<char>(data[i]));
        }
    }
    std::vector<std::string_view> arguments;
    arguments.reserve(texts.size());
    for (std::string& text : texts) {
        text.shrink_to_fit();
        arguments.emplace_back(text);
        check_time_of_day(text);
    }

    korvel::record::RecordOptions options;
    const korvel::record::ParseResult result = korvel::record::parse_record_options(arguments, options);
    switch (result.outcome) {
    case korvel::record::ParseOutcome::bad:
        if (result.message.empty()) {
            fail("refused a command line without saying why");
        }
        break;
    case korvel::record::ParseOutcome::record: check_accepted(options); break;
    case korvel::record::ParseOutcome::help:
    case korvel::record::ParseOutcome::version: break;
    }
    return 0;
}
