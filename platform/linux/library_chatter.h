// What the libraries below the window (SDL, Xlib, libwayland, the graphics
// drivers) write to standard error on their own, such as a warning about a
// missing runtime folder: kept off the terminal, which belongs to the show's
// report and prompt alone.
#pragma once

namespace korvel::platform {

// Points standard error at /dev/null for the rest of the run, before the
// first library is opened. A sanitizer's report, and the program's own line
// on why no display could show the picture, still go to the original stream.
void divert_library_chatter();

// The descriptor of standard error as the program was started with it.
int original_standard_error();

}  // namespace korvel::platform
