// One recording: the show run on the headless platform as the options say,
// and its files written.
#pragma once

#include <cstdio>

#include "tools/record/record_options.h"

namespace korvel::record {

inline constexpr int exit_written = 0;
inline constexpr int exit_failed = 1;
inline constexpr int exit_bad_usage = 2;

// Starts from the state of a fresh process, runs the show until the options
// stop it, and writes the files. Messages go to `errors`, one line each,
// starting "korvel-record: ". Returns the exit status.
int record(const RecordOptions& options, std::FILE* errors);

}  // namespace korvel::record
