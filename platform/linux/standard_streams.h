// Standard input, output and error as the program starts.
#pragma once

namespace korvel::platform {

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that no
// file the program opens later (the display connection above all) takes one
// of their numbers and gets the report written into it.
void keep_standard_streams_open();

}  // namespace korvel::platform
