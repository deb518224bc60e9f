// korvel-record: the show rendered to pictures, without a window.
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/options/command_options.h"
#include "tools/record/output_file.h"
#include "tools/record/output_place.h"
#include "tools/record/record_options.h"
#include "tools/record/recording.h"
#include "tools/record/video_outputs.h"
#ifdef KORVEL_VIDEO_RECORDER_NAME
#include "tools/record/video_recorder.h"
#endif

// Turns the command line into one of four outcomes: usage or version on stdout, a complaint on
// stderr, or a recording whose result becomes the exit status. The standard streams are dealt with
// first, before anything is parsed or written. Where KORVEL_VIDEO_RECORDER_NAME is defined,
// options that ask for videos go to run_video_recorder with the whole argv instead of to record.
int main(int argc, char** argv) {
    korvel::record::hold_closed_standard_streams();
    const std::vector<std::string_view> arguments = korvel::options::arguments_after_name(argc, argv);
    korvel::record::RecordOptions options;
    const korvel::record::ParseResult parsed = korvel::record::parse_record_options(arguments, options);
    switch (parsed.outcome) {
    case korvel::record::ParseOutcome::help: {
        const std::string_view usage = korvel::record::record_usage();
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        // The flush brings out a write error still waiting in stdout's buffer, so output to a full
        // disk ends in exit_failed.
        return std::fflush(stdout) == 0 ? korvel::record::exit_written : korvel::record::exit_failed;
    }
    case korvel::record::ParseOutcome::version:
        std::fputs("korvel-record " KORVEL_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? korvel::record::exit_written : korvel::record::exit_failed;
    case korvel::record::ParseOutcome::bad:
        std::fprintf(stderr, "korvel-record: %s\n", parsed.message.c_str());
        return korvel::record::exit_bad_usage;
    case korvel::record::ParseOutcome::record: break;
    }
#ifdef KORVEL_VIDEO_RECORDER_NAME
    if (korvel::record::asks_for_videos(options)) {
        return korvel::record::run_video_recorder(argv);
    }
#endif
    // Called before record, so that it covers the recording from its start.
    korvel::record::remove_partial_files_on_signals();
    return korvel::record::record(options, stderr);
}
