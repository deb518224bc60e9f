// Standard output on Windows: the programs are built for the GUI subsystem,
// so that Explorer opens no console window for them; started from a console,
// they write to it. Where there is nowhere to write, what they would have
// written shows in a message box titled "korvel" as they end.
#pragma once

#include <string_view>

namespace korvel::platform {

// Takes the standard streams given (redirected, or a terminal under wine),
// else attaches to the console of the process that started this one. Both
// in binary mode: CR LF stays CR LF.
void attach_console();
// Whether standard output goes somewhere.
bool has_standard_output();
// Whether standard output is a console or a terminal a person reads.
bool output_is_terminal();
// Writes `bytes` on standard output, or keeps them for the message box.
void write_standard_output(std::string_view bytes);
// Writes `bytes` on standard error, or keeps them for the message box.
void write_standard_error(std::string_view bytes);
// Shows what was kept, if anything, in a message box titled "korvel".
void show_kept_output();

}  // namespace korvel::platform
