// Where an output name leads, found before anything is opened: a descriptor
// the process holds already ("-", /dev/stdout, /dev/fd/N, /proc/self/fd/N),
// a device, FIFO or socket that is written to as it is, or a regular file
// (or a name not taken yet) that is made anew and put in place. Symbolic
// links are followed to the name they give, link by link, so that a link
// to a file not made yet leads to where that file will be; a link in a
// sticky folder that all may write to is followed only when it is this
// user's or the folder owner's, as the kernel's fs.protected_symlinks has it.
#pragma once

#include <string>
#include <string_view>

namespace korvel::record {

// The file name that stands for standard output.
inline constexpr std::string_view standard_output_name = "-";

enum class PlaceKind {
    descriptor,  // written through `descriptor`, at its offset, appending where it was opened to append
    in_place,    // not a regular file: opened by `path` and written to
    new_file,    // made anew in the folder of `path` and put in place under it
};

struct OutputPlace {
    PlaceKind kind = PlaceKind::new_file;
    int descriptor = -1;  // for descriptor
    std::string path;     // for in_place and new_file: every link followed, the folder resolved
};

// Finds where `name` leads. False with a message (without the program's
// name) for a name that leads nowhere: a closed standard stream, a loop of
// links, a folder that does not exist, a directory.
bool find_output_place(const std::string& name, OutputPlace& place, std::string& message);

// The folder that holds `path` ("." for a name without one).
std::string folder_of(const std::string& path);

// Run first, before anything is opened: a standard stream (0, 1, 2) that is
// closed is filled with a descriptor that cannot be written, so that no file
// the program opens takes its number, and is remembered as closed.
void hold_closed_standard_streams();

}  // namespace korvel::record
