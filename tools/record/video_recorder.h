// korvel-record is built twice: without the video libraries, which cost a
// run more to load than most recordings take to draw, and with them. The
// one without hands every run that asks for a video to the one with them.
#pragma once

namespace korvel::record {

// Runs the recorder with videos on the same arguments in place of this
// process: the one beside this program (a build tree), else the one at its
// installed place. Returns only when neither can be run, having said why on
// standard error; the exit code to end with.
int run_video_recorder(char** argv);

}  // namespace korvel::record
