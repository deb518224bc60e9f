/*
 * Turns the recorder's command line into RecordOptions or a one-line refusal. parse_record_options
 * has read_command_line split the arguments by option_table, then converts each value with a small
 * parser of its own and marks the option in Given. Only after the last one does check_together
 * look at how the options fit, so their order on the command line does not matter. The Option
 * values tie this together: they index both option_table and Given, and so must keep the table's
 * order.
 */
#include "tools/record/record_options.h"

#include <array>
#include <charconv>
#include <utility>

#include "platform/headless/video_frames.h"
#include "platform/options/command_options.h"
#include "tools/record/output_place.h"
#include "tools/record/same_file.h"

namespace korvel::record {
namespace {

// The ranges, defaults and dependencies named here are enforced by parse_record_options and
// check_together, so a change there needs one here as well.
constexpr std::string_view usage_text =
    "Usage: korvel-record [OPTION]...\n"
    "       korvel-record -h | --help | --version\n"
    "Runs the show without a window, as fast as the machine allows, and writes\n"
    "what it drew. Give at least one of --raw, --png, --gif, --webm, --mp4,\n"
    "--webp and --trace.\n"
    "\n"
    "  --clock T1,T2,...      times of day HH:MM:SS.hh read at the reseed of pass\n"
    "                         1, 2, ...; after the last one the clock runs on with\n"
    "                         the show's virtual time (default: the time of day now)\n"
    "  --passes N             stop after the wipe phase of pass N (default 1)\n"
    "  --key-before-pass P    a key waits from the start of pass P, so the run ends\n"
    "                         after the first step of that pass's bouncer phase\n"
    "                         (--passes then defaults to P)\n"
    "  --raw FILE             the last picture, 640 x 480 bytes of colour indices,\n"
    "                         rows top to bottom\n"
    "  --png FILE             the last picture as an indexed PNG\n"
    "  --png-at TIME          --png and --raw hold the picture shown at TIME\n"
    "                         instead: seconds into the run (12.5, 1:02.5) or a\n"
    "                         frame of 1/60 s (750f)\n"
    "  --gif FILE             the whole run as an animated GIF at the show's pace,\n"
    "                         its last picture held 2 s before it starts again\n"
    "  --webm FILE            the whole run as a lossless VP9 video, 60 frames a\n"
    "                         second, every frame exactly the picture ('-': out)\n"
    "  --mp4 FILE             the whole run as an H.264 video, 60 frames a second,\n"
    "                         each pixel a block of --video-scale pixels a side\n"
    "  --video-scale N        with --mp4: the block size, 1 to 4 (default 2; at 1\n"
    "                         and 3 colours run into their neighbours)\n"
    "  --webp FILE            the whole run as a lossless animated WebP, every\n"
    "                         picture once, the last held 2 s ('-': out)\n"
    "  --from TIME, --to TIME the GIF and the videos hold only the stretch from\n"
    "                         TIME up to TIME (not included), as for --png-at\n"
    "  --trace FILE           one line per drawing call: X Y RADIUS COLOUR ASPECT\n"
    "                         (ASPECT '-' when the call gives none)\n"
    "  --timed                with --trace: each line starts with the call's\n"
    "                         virtual begin time in milliseconds\n"
    "  -h, --help             show this help and exit\n"
    "  --version              show the version and exit\n"
    "\n"
    "A FILE of '-' is standard output. Devices, pipes and what /dev/stdout or\n"
    "/proc/self/fd/N lead to are written to as they are; a regular file is\n"
    "replaced, once complete, by the new one (through symbolic links).\n"
    "\n"
    "Exit status: 0 when every file is written, 1 when a file cannot be opened or\n"
    "written or the show fails, 2 for a bad command line.\n";

// The caller makes sure that `at` + 1 is inside `text`. `value` is set even when it is over the
// limit: "75" with limit 59 stores 75 and returns false.
bool two_digits(std::string_view text, std::size_t at, int limit, int& value) {
    const char high = text[at];
    const char low = text[at + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9') {
        return false;
    }
    value = (high - '0') * 10 + (low - '0');
    return value <= limit;
}

// A whole number from 1 to most_passes.
bool parse_count(std::string_view text, std::size_t& count) {
    // Ten characters are the most that are read, leading zeros included.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text such as "3x". `count` is written only after every test
    // has passed, so a refused value leaves it as it was.
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > most_passes) {
        return false;
    }
    count = value;
    return true;
}

// Splits at the commas, and each piece must be a full time. An empty text or a comma at the end
// gives an empty piece, which is refused. On failure `clock` holds the times before the bad one.
bool parse_clock(std::string_view text, std::vector<platform::TimeOfDay>& clock, std::string& message) {
    clock.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item =
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        platform::TimeOfDay time{};
        if (!parse_time_of_day(item, time)) {
            message = "bad time '" + std::string(item) + "' in --clock (want HH:MM:SS.hh, e.g. 12:00:00.00)";
            return false;
        }
        clock.push_back(time);
        if (comma == std::string_view::npos) {
            return true;
        }
        // May equal the text's size after a final comma; substr allows that and gives the empty
        // piece.
        start = comma + 1;
    }
}

// The options, in the order of the usage.
enum Option : std::size_t {
    clock_option,
    passes_option,
    key_before_pass_option,
    raw_option,
    png_option,
    png_at_option,
    gif_option,
    webm_option,
    mp4_option,
    video_scale_option,
    webp_option,
    from_option,
    to_option,
    trace_option,
    timed_option,
    help_option,
    version_option,
    // Not an option but the number of them, which sizes option_table and Given.
    option_count
};

// An entry's position is its Option value, so a new option goes at the same place in both lists. A
// swapped pair would still compile and store values under the wrong option.
constexpr std::array<options::OptionSpec, option_count> option_table{{
    options::with_value("--clock"),
    options::with_value("--passes"),
    options::with_value("--key-before-pass"),
    options::with_value("--raw"),
    options::with_value("--png"),
    options::with_value("--png-at"),
    options::with_value("--gif"),
    options::with_value("--webm"),
    options::with_value("--mp4"),
    options::with_value("--video-scale"),
    options::with_value("--webp"),
    options::with_value("--from"),
    options::with_value("--to"),
    options::with_value("--trace"),
    options::flag("--timed"),
    options::flag("--help", "-h"),
    options::flag("--version"),
}};

// Which options the command line holds.
struct Given {
    std::array<bool, option_count> option{};

    bool operator[](Option which) const { return option.at(which); }
};

// Where the file name of the output option `which` goes.
std::string& output_path(RecordOptions& options, Option which) {
    // Call it with output options only: whatever is not listed falls through to the trace path.
    switch (which) {
    case raw_option: return options.raw_path;
    case png_option: return options.png_path;
    case gif_option: return options.gif_path;
    case webm_option: return options.webm_path;
    case mp4_option: return options.mp4_path;
    case webp_option: return options.webp_path;
    default: return options.trace_path;
    }
}

// A refusal, kept to one line whatever the command line holds (a newline
// above all).
ParseResult bad(std::string message) { return ParseResult{ParseOutcome::bad, one_line(std::move(message))}; }

// Checks what the options say together.
ParseResult check_together(const Given& given, RecordOptions& options) {
    // The checks ask `given` and not the values, because a value equal to its default looks the
    // same as an option left out.
    if (given[timed_option] && !given[trace_option]) {
        return bad("--timed needs --trace");
    }
    if (given[video_scale_option] && !given[mp4_option]) {
        return bad("--video-scale needs --mp4");
    }
    if (given[png_at_option] && !given[png_option] && !given[raw_option]) {
        return bad("--png-at needs --png or --raw");
    }
    const bool moving = given[gif_option] || given[webm_option] || given[mp4_option] || given[webp_option];
    if ((given[from_option] || given[to_option]) && !moving) {
        return bad(std::string(given[from_option] ? "--from" : "--to") + " needs --gif, --webm, --mp4 or --webp");
    }
    // `to_frame` is not part of the stretch, so --from 60f --to 60f would hold nothing and is
    // refused, while --to 61f holds one frame. Frames are compared, not times: two times that fall
    // in the same frame are refused as well.
    if (given[to_option] && options.to_frame <= options.from_frame) {
        return bad("--to must come after --from (a stretch of at least one frame)");
    }
    if (!given[raw_option] && !given[png_option] && !given[gif_option] && !given[trace_option] && !given[webm_option] &&
        !given[mp4_option] && !given[webp_option]) {
        return bad("nothing to write: give --raw, --png, --gif, --webm, --mp4, --webp or --trace (see --help)");
    }
    if (given[key_before_pass_option]) {
        // --key-before-pass 3 alone sets passes to 3, so that the run gets as far as the pass the
        // key waits for. With --passes 2 beside it, that pass would never start, and the pair is
        // refused.
        if (!given[passes_option]) {
            options.passes = options.key_before_pass;
        } else if (options.key_before_pass > options.passes) {
            return bad("--key-before-pass " + std::to_string(options.key_before_pass) +
                       " comes after the last pass (--passes " + std::to_string(options.passes) + ")");
        }
    }
    // Every output path has to be listed here to be compared with the others; a new output option
    // needs its entry.
    const std::vector<const std::string*> paths{&options.raw_path,   &options.png_path,  &options.gif_path,
                                                &options.trace_path, &options.webm_path, &options.mp4_path,
                                                &options.webp_path};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Starting at i + 1 compares each pair once and no path with itself.
        for (std::size_t j = i + 1; j < paths.size(); ++j) {
            // An empty path means the output was not asked for; without this test two absent
            // outputs would be compared as names.
            if (paths[i]->empty() || paths[j]->empty() || !same_output_file(*paths[i], *paths[j])) {
                continue;
            }
            // The same text twice needs one name in the message. Different texts can still lead to
            // one file, and then both are shown.
            if (*paths[i] == *paths[j]) {
                return bad("'" + *paths[i] + "' is given for two outputs");
            }
            return bad("'" + *paths[i] + "' and '" + *paths[j] + "' are one file, given for two outputs");
        }
    }
    return ParseResult{};
}

}  // namespace

// `streams` says whether the output is written front to back, which standard output needs. `path`
// is set only when the name is accepted.
bool take_output_name(std::string_view option, std::string_view value, bool streams, std::string& path,
                      std::string& message) {
    if (value.empty()) {
        message = std::string(option) + " needs a file name";
        return false;
    }
    if (value == standard_output_name && !streams) {
        message = std::string(option) +
                  " cannot go to standard output ('-'): the file is finished by going back "
                  "into it; give a file name";
        return false;
    }
    path = value;
    return true;
}

bool parse_moment(std::string_view text, std::int64_t& frame) {
    // Keeps the sum in microseconds far inside 64 bits: minutes and seconds are each held to about
    // this many seconds, so the total stays near 2 x 10^14.
    constexpr std::int64_t most_seconds = 100000000;
    // Reads digits alone. from_chars would take a minus sign for a signed number, so signs are
    // refused by hand, and 12 digits always fit. `value` may have been written even when the
    // result is false.
    const auto whole = [](std::string_view digits, std::int64_t& value) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return !digits.empty() && digits.size() <= 12 && digits.front() != '-' && digits.front() != '+' &&
               error == std::errc{} && end == digits.data() + digits.size();
    };
    // "750f" is frame 750 as it stands, with no conversion from time.
    if (text.ends_with('f')) {
        return whole(text.substr(0, text.size() - 1), frame);
    }
    std::int64_t minutes = 0;
    if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
        if (!whole(text.substr(0, colon), minutes) || minutes > most_seconds / 60) {
            return false;
        }
        // For "1:02.5" this leaves "02.5" with minutes at 1. The test below refuses "1:2" and
        // "1:60", though "90" without minutes is fine.
        text.remove_prefix(colon + 1);
        // Seconds after minutes are two digits, as on a clock.
        if (text.size() < 2 || text.substr(0, 2).find_first_not_of("0123456789") != std::string_view::npos ||
            (text.size() > 2 && text[2] != '.') || text[0] > '5') {
            return false;
        }
    }
    const std::size_t point = text.find('.');
    std::int64_t seconds = 0;
    // Without a point, substr takes the whole text. Digits are needed before the point, so ".5" is
    // refused and "0.5" is not.
    if (!whole(text.substr(0, point), seconds) || seconds > most_seconds) {
        return false;
    }
    // The fraction to the microsecond, which is as fine as the show's clock.
    std::int64_t microseconds = 0;
    if (point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        // "12." is refused as well, and more than six digits are refused rather than rounded.
        if (fraction.empty() || fraction.size() > 6 ||
            fraction.find_first_not_of("0123456789") != std::string_view::npos) {
            return false;
        }
        // Always runs six times, filling up with zeros, so that the place of each digit counts:
        // "5" becomes 500000 and "05" becomes 50000.
        for (std::size_t i = 0; i < 6; ++i) {
            microseconds = microseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
        }
    }
    // "1:02.5" comes to (1 * 60 + 2) * 1000000 + 500000 = 62500000 microseconds.
    frame = headless::video_frame_at((minutes * 60 + seconds) * 1000000 + microseconds);
    return true;
}

// The length is fixed at that of "12:00:00.00", which makes every index below valid and leading
// zeros compulsory: "9:00:00.00" is refused.
bool parse_time_of_day(std::string_view text, platform::TimeOfDay& time) {
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') {
        return false;
    }
    // Stops at the first bad field, so after a false result `time` may be partly filled.
    return two_digits(text, 0, 23, time.hours) && two_digits(text, 3, 59, time.minutes) &&
           two_digits(text, 6, 59, time.seconds) && two_digits(text, 9, 99, time.hundredths);
}

ParseResult parse_record_options(const std::vector<std::string_view>& arguments, RecordOptions& options) {
    // Starts from the defaults, so nothing from an earlier parse stays behind.
    options = RecordOptions{};
    // Help, version and a malformed line return before any value is converted, leaving `options`
    // at its defaults.
    const options::CommandLine line = options::read_command_line(option_table, arguments, help_option, version_option);
    switch (line.outcome) {
    case options::CommandOutcome::help: return ParseResult{ParseOutcome::help, {}};
    case options::CommandOutcome::version: return ParseResult{ParseOutcome::version, {}};
    case options::CommandOutcome::bad: return ParseResult{ParseOutcome::bad, line.message};
    case options::CommandOutcome::run: break;
    }
    Given given;
    for (const options::GivenOption& taken : line.given) {
        // The cast relies on read_command_line giving the position in option_table.
        const auto which = static_cast<Option>(taken.option);
        given.option.at(which) = true;
        const std::string_view name = option_table.at(which).name;
        const std::string_view value = taken.value;
        std::string message;
        switch (which) {
        case raw_option:
        case png_option:
        case gif_option:
        case webm_option:
        case mp4_option:
        case webp_option:
        case trace_option:
            // Every picture, the trace, the WebM and the WebP are written
            // front to back; the MP4 is finished at its front.
            if (!take_output_name(name, value, which != mp4_option, output_path(options, which), message)) {
                // The value may hold a newline, and the refusals quote it or the option; `bad`
                // keeps them to one line.
                return bad(message);
            }
            break;
        case clock_option:
            if (!parse_clock(value, options.clock, message)) {
                return bad(message);
            }
            break;
        case video_scale_option:
            // One character is all the range needs, so "02" and "2.0" are refused too.
            if (value.size() != 1 || value[0] < '1' || value[0] > '4') {
                return bad("--video-scale wants a whole number from 1 to 4, not '" + std::string(value) + "'");
            }
            options.video_scale = value[0] - '0';
            break;
        case passes_option:
        case key_before_pass_option:
            // Both options are counts with the same range and differ only in where the number
            // goes.
            if (!parse_count(value, which == passes_option ? options.passes : options.key_before_pass)) {
                return bad(std::string(name) + " wants a whole number from 1 to " + std::to_string(most_passes) +
                           ", not '" + std::string(value) + "'");
            }
            break;
        case png_at_option:
        case from_option:
        case to_option: {
            // A local, because parse_moment may write to it before it refuses the text; `options`
            // sees only an accepted frame.
            std::int64_t frame = 0;
            if (!parse_moment(value, frame)) {
                return bad(std::string(name) + " wants seconds into the run (12.5, 1:02.5) or a frame (750f), not '" +
                           std::string(value) + "'");
            }
            if (which == png_at_option) {
                options.still_frame = frame;
                // The text as typed is kept beside the frame for --png-at and --from; for --to
                // only the frame is kept.
                options.still_text = value;
            } else if (which == from_option) {
                options.from_frame = frame;
                options.from_text = value;
            } else {
                options.to_frame = frame;
            }
            break;
        }
        case timed_option: options.timed = true; break;
        // Help and version have returned further up, and option_count is no option; they are
        // listed so that the switch names every Option value.
        case help_option:
        case version_option:
        case option_count: break;
        }
    }
    // Needs the finished loop: --to may stand before --from, and --passes after --key-before-pass.
    return check_together(given, options);
}

std::string_view record_usage() { return usage_text; }

std::string one_line(std::string message) { return options::one_line(std::move(message)); }

}  // namespace korvel::record
