// An output file that is written as an unnamed file in the folder of its
// place and linked into place only once it is complete, so that neither a
// failed recording nor any signal, SIGKILL included, leaves a half-written
// file behind. Where the file system has no unnamed files, it is written
// under a temporary name beside its place and renamed into place instead; the
// ending signals then remove that name. What is not a regular file (a device,
// a FIFO, a socket, whatever "-", /dev/stdout or /proc/self/fd/N lead to) is
// written to as it is, never replaced (see output_place.h).
#pragma once

#include <string>
#include <string_view>

namespace korvel::record {

struct OutputFile {
    std::string name;       // the name it was given, for messages
    std::string path;       // where the file is wanted (for a symbolic link, the file it names)
    std::string temp_path;  // the name it has while not in place; empty when it has none
    int fd = -1;            // open for writing until the file is committed or discarded
    bool unnamed = false;   // fd is an unnamed file, which nothing leaves behind
};

// Opens `file` for `path` ("-" is standard output). False with a message
// (without the program's name) when it cannot be written. A writer that
// needs a regular file gives `regular_file_needed`, the reason it does: a
// name that leads to anything else (a FIFO, which would wait for a reader,
// a device, a socket) is then refused with it before it is opened.
bool open_output(OutputFile& file, const std::string& path, std::string& message,
                 std::string_view regular_file_needed = {});
// A descriptor of the file of its own, for a writer that closes it when it is
// done; -1 when none can be made.
int writer_fd(const OutputFile& file);
// Puts the complete file in place once every writer has closed its
// descriptor. False with a message when it cannot.
bool commit_output(OutputFile& file, std::string& message);
// Throws away what was written and closes the file.
void discard_output(OutputFile& file);

// From now on the signals that end the process remove any temporary names
// before they end it as they would have. A signal that was ignored when the
// process started (SIGHUP under nohup) stays ignored.
void remove_partial_files_on_signals();

}  // namespace korvel::record
