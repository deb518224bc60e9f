// What the libraries below the window (SDL, Xlib, libwayland, the graphics
// drivers) write to standard error on their own, such as a warning about a
// missing runtime folder: kept off the terminal, which belongs to the show's
// report and prompt alone.
#pragma once

namespace korvel::platform {

// Points standard error at /dev/null for the rest of the run, before the
// first library is opened. The program writes nothing there itself once the
// show has started; a sanitizer's report still goes to the original stream.
void divert_library_chatter();

}  // namespace korvel::platform
