// The Windows recorder has no videos: Debian has no mingw build of their
// libraries. A run that asks for one says so.
#include <cstdio>

#include "tools/record/recording.h"
#include "tools/record/video_recorder.h"

namespace korvel::record {

int run_video_recorder(char** /*argv*/) {
    std::fputs("korvel-record: no videos in the Windows build (use --raw or --trace)\n", stderr);
    return exit_bad_usage;
}

}  // namespace korvel::record
