// The terminal on standard input: quiet (raw, no echo, no signal keys) while
// the show runs, its settings put back at the end, and keys read from it one
// whole key at a time, only when one is taken. A run started in the
// background (`korvel &`) leaves the terminal alone, neither setting nor
// reading it, until a shell brings it to the foreground; then it takes the
// terminal as a run started there does.
#pragma once

#include "platform/platform.h"

namespace korvel::platform {

// Saves the terminal's settings and makes it quiet, when standard input is a
// terminal and the process is in its foreground.
void quiet_terminal();
// Takes the terminal if the process has come to its foreground since; cheap
// enough to call at every frame.
void take_terminal_in_foreground();
// Puts the saved settings back, from the background too. Safe in a signal
// handler.
void restore_terminal();
// Whether the terminal is the run's now: quiet, and read for keys.
bool terminal_is_quiet();
// Whether a key typed in the terminal can ever count: it is a terminal the
// run may take, now or once in the foreground.
bool terminal_can_answer();
// While the process is stopped from outside: the saved settings for the
// shell, then quiet again once continued in the foreground (continued in
// the background, it waits for the foreground). Both safe in a signal
// handler.
void relax_terminal();
void requiet_terminal();

// Takes the oldest key typed in the terminal, without waiting for one.
bool take_terminal_key(Key& key);
// Forgets every key typed in the terminal and not yet taken.
void discard_terminal_keys();
// True when a key taken now would not wait (bytes are there, or the
// terminal has gone, which take_terminal_key answers as a key).
bool terminal_key_ready();

}  // namespace korvel::platform
