// Outputs that are not files: an MP4 refused before a FIFO is opened (which
// would wait for a reader), and every kind of output into a pipe nobody
// reads or onto a full device saying what happened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/record/recorder_process.h"

namespace korvel::testing {
namespace {

namespace fs = std::filesystem;

void expect_the_line(const RecorderRun& run, const std::string& line, const std::string& label) {
    EXPECT_EQ(run.exit_status, 1) << label << "\n" << run.standard_error;
    EXPECT_EQ(run.standard_error, "korvel-record: " + line + "\n") << label;
}

TEST(RecorderPipes, AnMp4IsRefusedBeforeAFifoOrDeviceIsOpened) {
    // Bounded: an open that waits for a reader ends in timeout's 124.
    const std::vector<std::string> names{"fifo", "link", "/dev/null"};
    for (const std::string& name : names) {
        ScratchDir scratch;
        ASSERT_EQ(::mkfifo((scratch.out() / "fifo").c_str(), 0644), 0);
        fs::create_symlink("fifo", scratch.out() / "link");
        const RecorderRun run = run_recorder(
            scratch, {"20", KORVEL_RECORD_BINARY, "--clock", "11:00:00.00", "--passes", "1", "--mp4", name},
            RunAs::tester, Output::captured, "/usr/bin/timeout");
        expect_the_line(
            run,
            "cannot write " + name + ": an MP4 must be a regular file of its own (its index is written at the front)",
            name);
        EXPECT_EQ(files_in(scratch.out()), (std::vector<std::string>{"fifo", "link"})) << name;
    }
}

TEST(RecorderPipes, EveryOutputIntoAClosedPipeOrAFullDeviceSaysSo) {
    struct PipeCase {
        std::vector<std::string> arguments;
        Output output;
        std::string line;
    };
    std::vector<PipeCase> cases;
    for (const char* option : {"--raw", "--png", "--gif", "--trace", "--webm", "--webp"}) {
        cases.push_back({{option, "-"}, Output::closed_pipe, "cannot write -: Broken pipe"});
        cases.push_back({{option, "/dev/full"}, Output::captured, "cannot write /dev/full: No space left on device"});
    }
    for (const PipeCase& c : cases) {
        ScratchDir scratch;
        std::vector<std::string> arguments{"--clock", "12:00:00.00", "--passes", "1"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RecorderRun run = run_recorder(scratch, arguments, RunAs::tester, c.output);
        expect_the_line(run, c.line, ::testing::PrintToString(arguments));
        EXPECT_TRUE(files_in(scratch.out()).empty()) << ::testing::PrintToString(arguments);
    }
}

}  // namespace
}  // namespace korvel::testing
