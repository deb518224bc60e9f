// The process's signals while the show runs: the interrupt keys' signals and
// SIGPIPE ignored, SIGTERM and SIGHUP noted so that the run can end in good
// order, a stop from outside giving the terminal back, continuing and
// resizing noted for the display, and everything put back at the end.
#pragma once

namespace korvel::platform {

void quiet_signals();
void restore_signals();

// The termination signal that has arrived (SIGTERM or SIGHUP), or 0.
int termination_signal();

// Whether the process was continued after a stop (SIGCONT), or the
// terminal's size changed (SIGWINCH), since the last asking.
bool take_continued();
bool take_resized();

// Ends the process by `signal_number` with its default action.
[[noreturn]] void die_by_signal(int signal_number);

}  // namespace korvel::platform
