// The recorder's command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace korvel::record {

inline constexpr std::size_t most_passes = 1000000000;

struct RecordOptions {
    std::vector<platform::TimeOfDay> clock;  // readings at the reseeds; none: the real time of day
    std::size_t passes = 1;                  // the run stops after the wipe phase of this pass
    std::size_t key_before_pass = 0;         // a key waits from the reseed of this pass on; 0: none
    std::string raw_path;
    std::string png_path;
    std::string gif_path;
    std::string trace_path;
    std::string webm_path;
    std::string mp4_path;
    std::string webp_path;
    int video_scale = 2;  // the MP4's picture, in whole blocks of this many pixels a side
    bool timed = false;
    // --png-at: the 1/60 s frame whose picture --png and --raw hold; -1: the last.
    std::int64_t still_frame = -1;
    // --from, --to: the frames the GIF and the videos hold, up to, not
    // including, to_frame (-1: to the end).
    std::int64_t from_frame = 0;
    std::int64_t to_frame = -1;
    std::string still_text;  // as given, for messages
    std::string from_text;
};

enum class ParseOutcome { record, help, version, bad };

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::record;
    std::string message;  // for bad: what is wrong, one line without the program's name
};

// `arguments` are the command-line arguments after the program's name.
ParseResult parse_record_options(const std::vector<std::string_view>& arguments, RecordOptions& options);

// Takes `value` as the file name of the output option `option` (--raw, ...).
// "-" is standard output, which only a format written front to back
// (`streams`) can go to: one that must come back to change what it wrote
// refuses it. False with a message when the name cannot be taken.
bool take_output_name(std::string_view option, std::string_view value, bool streams, std::string& path,
                      std::string& message);

// Reads a moment of the run as the 1/60 s frame it falls in: seconds into it
// (12, 12.5, or 1:02.5 with minutes), or a frame number followed by 'f'
// (750f). False unless it is one of these.
bool parse_moment(std::string_view text, std::int64_t& frame);

// Reads HH:MM:SS.hh; false unless it is a time of day in exactly that form.
bool parse_time_of_day(std::string_view text, platform::TimeOfDay& time);

std::string_view record_usage();

// `message` as one line that does nothing to a terminal, whatever the names
// in it hold: control characters are shown as '?'.
std::string one_line(std::string message);

}  // namespace korvel::record
