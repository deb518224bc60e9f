// An output file that is written under a temporary name beside its place and
// renamed into place only once it is complete, so that a failed or
// interrupted recording never leaves a half-written file under the name asked
// for. Devices and pipes (/dev/null, /dev/stdout, a FIFO) are written in place.
#pragma once

#include <string>

namespace korvel::record {

struct OutputFile {
    std::string path;       // where the file is wanted
    std::string temp_path;  // where it is written until it is complete; empty when written in place
    int fd = -1;            // open for writing until a writer takes it over
};

// Opens `file` for `path`. False with a message (without the program's name)
// when it cannot be written.
bool open_output(OutputFile& file, const std::string& path, std::string& message);
// Puts the complete file in place. False with a message when it cannot.
bool commit_output(OutputFile& file, std::string& message);
// Throws away what was written; closes the descriptor if nobody took it over.
void discard_output(OutputFile& file);

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary files before
// they end the process as they would have.
void remove_partial_files_on_signals();

}  // namespace korvel::record
