// The terminal on standard input: quiet (raw, no echo, no signal keys) while
// the show runs, its settings put back at the end, and keys read from it one
// whole key at a time, only when one is taken.
#pragma once

#include "platform/platform.h"

namespace korvel::platform {

// Saves the terminal's settings and makes it quiet; does nothing when
// standard input is no terminal.
void quiet_terminal();
// Puts the saved settings back. Safe in a signal handler.
void restore_terminal();
bool terminal_is_quiet();
// While the process is stopped from outside: the saved settings for the
// shell, then quiet again once continued. Both safe in a signal handler.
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
