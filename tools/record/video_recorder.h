// korvel-record is built twice: without the video libraries, which cost a
// run more to load than most recordings take to draw, and with them. The
// one without hands every run that asks for a video to the one with them.
#pragma once

namespace korvel::record {

// Runs the recorder with videos on the same arguments in place of this
// process: the one of the build tree when this program is that tree's own,
// else the one at its installed place; never one that someone other than
// root and this user can change. Returns only when none can be run, having
// said why in one line on standard error; the exit code to end with.
int run_video_recorder(char** argv);

}  // namespace korvel::record
