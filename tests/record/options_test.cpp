// The recorder's command line as a user meets it: what it accepts, what it
// refuses with one line on standard error, and its exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "tests/record/recorder_process.h"
#include "tools/record/record_options.h"

namespace korvel::testing {
namespace {

using Words = std::vector<std::string>;

// One command line that must fail, as a row of the tables below: status 2 where the command line
// itself is refused, 1 where writing fails. A row without a fixture starts with what its test puts
// in the folder, if anything.
struct CommandCase {
    Words arguments;
    int exit_status;
    std::string message;  // part of the one line on standard error
    Words fixture{};      // what the folder holds first (see make_fixture)
};

// Fills `folder` from items "file:NAME", "folder:NAME", "link:NAME>TARGET"
// (a symbolic link) and "hard:NAME>TARGET" (a second name of a file).
void make_fixture(const std::filesystem::path& folder, const Words& items) {
    // Items are made in the order given, so a folder comes before what lies in it and a file
    // before a hard link to it. A symbolic link may come before its target or have none.
    for (const std::string& item : items) {
        const std::size_t colon = item.find(':');
        const std::string kind = item.substr(0, colon);
        const std::string rest = item.substr(colon + 1);
        const std::size_t arrow = rest.find('>');
        // Without a '>' the position is npos and the whole rest is the name.
        // "link:sub/m>../made.raw" splits into kind link, name sub/m and target ../made.raw.
        const std::string name = rest.substr(0, arrow);
        if (kind == "file") {
            // Known text lets contents_of show a file that was written over. The temporary stream
            // closes at the end of the statement, so the text is in the file before the recorder
            // runs.
            std::ofstream(folder / name) << "old " << name;
        } else if (kind == "folder") {
            std::filesystem::create_directory(folder / name);
        } else if (kind == "link") {
            // The target is stored as written, not joined to the folder, so a relative one counts
            // from the place of the link: "link:sub/m>n" leads to sub/n.
            std::filesystem::create_symlink(rest.substr(arrow + 1), folder / name);
        } else if (kind == "hard") {
            // Unlike the target of a symbolic link, this one is looked up now, from the fixture
            // folder, and must exist.
            std::filesystem::create_hard_link(folder / rest.substr(arrow + 1), folder / name);
        } else {
            FAIL() << "no such fixture item: " << item;
        }
    }
}

// Every name in `folder` and below with what it holds, to see that a run
// changed nothing.
std::vector<std::string> contents_of(const std::filesystem::path& folder) {
    std::vector<std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Links are not followed: they may lead anywhere, or round in a loop.
        std::string line = entry.path().lexically_relative(folder).string();
        // symlink_status describes the link itself; status would follow it, so a link to a file
        // would pass for the file and its target text would be lost.
        const std::filesystem::file_type type = entry.symlink_status().type();
        if (type == std::filesystem::file_type::symlink) {
            line += " -> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (type == std::filesystem::file_type::regular) {
            line += ": " + read_file(entry.path());
        }
        // Lines read like "a: old a" for a file, "b -> a" for a link and "sub" for a folder.
        contents.push_back(line);
    }
    // The iterator gives entries in no fixed order, so two lists of an unchanged folder are sure
    // to compare equal only once sorted.
    std::sort(contents.begin(), contents.end());
    return contents;
}

void expect_one_line(const RecorderRun& run, const std::string& message, const Words& arguments) {
    const std::vector<std::string> lines = lines_of(run.standard_error);
    // Stops here on any other count, since lines[0] below needs a line to read. It leaves only
    // this helper, not the test.
    ASSERT_EQ(lines.size(), 1U) << ::testing::PrintToString(arguments) << "\n" << run.standard_error;
    EXPECT_TRUE(lines[0].starts_with("korvel-record: ")) << lines[0];
    EXPECT_NE(lines[0].find(message), std::string::npos) << lines[0] << "\nwanted: " << message;
    EXPECT_TRUE(run.standard_error.ends_with("\n"));
}

TEST(RecorderCommandLine, RefusesBadCommandLinesWithOneLineAndStatus2) {
    // Where two outputs clash, the message names them in an order of its own, not that of the
    // command line: --gif l --raw a gives 'a' and 'l'. Names are compared by where they lead: with
    // l leading to sub/n and sub/m to n, both end at sub/n and are refused though no such file
    // exists yet. A newline or an escape character in an argument is shown as '?', which keeps the
    // message on one line.
    const std::vector<CommandCase> cases{
        {{}, 2, "nothing to write"},
        {{"--clock", "12:00:00.00"}, 2, "nothing to write"},
        {{"--frobnicate"}, 2, "unknown option '--frobnicate'"},
        {{"--frobnicate=3", "--raw", "r"}, 2, "unknown option '--frobnicate=3'"},
        {{"--version=2"}, 2, "--version takes no value"},
        {{"-r", "x"}, 2, "unknown option '-r'"},
        {{"-x"}, 2, "unknown option '-x'"},
        {{"-"}, 2, "unexpected argument '-'"},
        {{"out.raw"}, 2, "unexpected argument 'out.raw'"},
        {{"--raw"}, 2, "--raw needs a value"},
        {{"--raw="}, 2, "--raw needs a file name"},
        {{"--clock"}, 2, "--clock needs a value"},
        {{"--raw", "r", "--clock", "25:00:00.00"}, 2, "bad time '25:00:00.00'"},
        {{"--raw", "r", "--clock", "12:00"}, 2, "bad time '12:00'"},
        {{"--raw", "r", "--clock", "12:60:00.00"}, 2, "bad time '12:60:00.00'"},
        {{"--raw", "r", "--clock", "12:00:60.00"}, 2, "bad time '12:00:60.00'"},
        {{"--raw", "r", "--clock", "1:00:00.00"}, 2, "bad time '1:00:00.00'"},
        {{"--raw", "r", "--clock", "12:00:00.5"}, 2, "bad time '12:00:00.5'"},
        {{"--raw", "r", "--clock", "12:00:00.00,"}, 2, "bad time ''"},
        {{"--raw", "r", "--clock", "12:00:00.00,x"}, 2, "bad time 'x'"},
        {{"--raw", "r", "two\nlines"}, 2, "unexpected argument 'two?lines'"},
        {{"--raw", "r", "--\x1b[2J"}, 2, "unknown option '--?[2J'"},
        {{"--raw", "r", "--passes", "0"}, 2, "--passes wants a whole number from 1"},
        {{"--raw", "r", "--passes", "-1"}, 2, "not '-1'"},
        {{"--raw", "r", "--passes", "2x"}, 2, "not '2x'"},
        {{"--raw", "r", "--passes", "+3"}, 2, "not '+3'"},
        {{"--raw", "r", "--passes", ""}, 2, "not ''"},
        {{"--raw", "r", "--passes", "99999999999"}, 2, "not '99999999999'"},
        {{"--raw", "r", "--key-before-pass", "0"}, 2, "--key-before-pass wants a whole number"},
        {{"--raw", "r", "--key-before-pass", "3", "--passes", "2"}, 2, "comes after the last pass"},
        {{"--raw", "r", "--timed"}, 2, "--timed needs --trace"},
        {{"--trace", "t", "--timed=yes"}, 2, "--timed takes no value"},
        // An option given again must say the same: one of two values would be dropped.
        {{"--raw", "a", "--raw", "b"}, 2, "--raw is given twice, as --raw=a and --raw=b"},
        {{"--raw", "r", "--passes", "1", "--passes=2"}, 2, "--passes is given twice, as --passes=1 and --passes=2"},
        {{"--raw", "r", "--", "--passes"}, 2, "unexpected argument '--passes'"},
        {{"--raw", "x", "--png", "x"}, 2, "'x' is given for two outputs"},
        // One file under two names, whether it exists or not.
        {{"--raw", "s.raw", "--png", "./s.raw"}, 2, "'s.raw' and './s.raw' are one file, given for two outputs"},
        {{"--trace", "sub/../t", "--gif", "t"}, 2, "'t' and 'sub/../t' are one file", {"folder:sub"}},
        {{"--raw", "a", "--png", "sub/a"}, 2, "'a' and 'sub/a' are one file", {"link:sub>."}},
        {{"--raw", "a", "--png", "b"}, 2, "'a' and 'b' are one file", {"file:a", "hard:b>a"}},
        {{"--gif", "l", "--raw", "a"}, 2, "'a' and 'l' are one file", {"file:a", "link:l>a"}},
        {{"--raw", "a", "--trace", "sub/../a"}, 2, "'a' and 'sub/../a' are one file", {"file:a", "folder:sub"}},
        // A link to a file not made yet leads where that file will be.
        {{"--raw", "a", "--png", "b"}, 2, "'a' and 'b' are one file", {"link:b>a"}},
        {{"--raw", "l", "--gif", "sub/m"},
         2,
         "'l' and 'sub/m' are one file",
         {"folder:sub", "link:l>sub/n", "link:sub/m>n"}},
        // Standard output under its names.
        {{"--gif", "-", "--trace", "-"}, 2, "'-' is given for two outputs"},
        {{"--gif", "-", "--raw", "/dev/stdout"}, 2, "'/dev/stdout' and '-' are one file"},
        {{"--trace", "/proc/self/fd/1", "--png", "-"}, 2, "'-' and '/proc/self/fd/1' are one file"},
        {{"--raw", "out", "--png", "-"}, 2, "'out' and '-' are one file", {"link:out>/dev/stdout"}},
        // The videos.
        {{"--webm", "a", "--webm", "b"}, 2, "--webm is given twice"},
        {{"--webp", "v", "--mp4", "v"}, 2, "'v' is given for two outputs"},
        {{"--webm", "v", "--gif", "./v"}, 2, "'./v' and 'v' are one file"},
        {{"--mp4", "-"}, 2, "--mp4 cannot go to standard output"},
        {{"--webm", "w", "--video-scale", "2"}, 2, "--video-scale needs --mp4"},
        {{"--mp4", "m", "--video-scale", "0"}, 2, "--video-scale wants a whole number from 1 to 4, not '0'"},
        {{"--mp4", "m", "--video-scale", "5"}, 2, "not '5'"},
        {{"--mp4", "m", "--video-scale", "2.5"}, 2, "not '2.5'"},
        {{"--mp4", "m", "--video-scale="}, 2, "not ''"},
        {{"--mp4", "m", "--video-scale", "2", "--video-scale", "3"}, 2, "--video-scale is given twice"},
    };
    for (const CommandCase& c : cases) {
        ScratchDir scratch;
        make_fixture(scratch.out(), c.fixture);
        // Taken after the fixture is made, so that the later comparison covers only what the
        // recorder did.
        const std::vector<std::string> before = contents_of(scratch.out());
        const RecorderRun run = run_recorder(scratch, c.arguments);
        EXPECT_EQ(run.exit_status, c.exit_status) << ::testing::PrintToString(c.arguments);
        expect_one_line(run, c.message, c.arguments);
        EXPECT_TRUE(run.standard_output.empty());
        EXPECT_EQ(contents_of(scratch.out()), before) << ::testing::PrintToString(c.arguments);
    }
}

TEST(RecorderCommandLine, AcceptsGoodCommandLinesAndWritesWhatTheyAsk) {
    struct GoodCase {
        Words arguments;
        // Names the folder must hold afterwards, in the order files_in gives them: R, r, r.png,
        // with the capital first. The lists are compared whole, so a leftover working file fails
        // the row too.
        std::vector<std::string> files;
    };
    const std::vector<GoodCase> cases{
        {{"--raw", "r", "--clock", "12:00:00.00"}, {"r"}},
        {{"--raw=r", "--clock=12:00:00.00,13:00:00.00", "--passes=2"}, {"r"}},
        {{"--trace", "t", "--timed", "--clock", "00:00:00.00"}, {"t"}},
        {{"--png", "p.png", "--key-before-pass", "2", "--clock", "23:59:59.99"}, {"p.png"}},
        {{"--raw", "r"}, {"r"}},  // the real time of day
        // Given again alike, an option is taken once.
        {{"--raw", "r", "--passes", "1", "--raw=r", "--passes=1", "--clock", "12:00:00.00", "--"}, {"r"}},
        {{"--gif", "g.gif", "--trace", "t", "--raw", "r", "--png", "p", "--clock", "12:00:01.00"},
         {"g.gif", "p", "r", "t"}},
        {{"--raw", "/dev/null", "--clock", "12:00:00.00"}, {}},
        {{"--trace", "/dev/null", "--gif", "/dev/null", "--clock", "12:00:00.00"}, {}},
        {{"--raw", "r", "--png", "./r.png", "--trace", "R", "--clock", "12:00:00.00"}, {"R", "r", "r.png"}},
        // A device is written to, not replaced, by as many outputs as name it.
        {{"--raw", "/dev/null", "--png", "/dev/null", "--clock", "12:00:00.00"}, {}},
        {{"--gif", "-", "--clock", "12:00:00.00"}, {}},
        {{"--webm", "w", "--mp4", "m", "--video-scale=2", "--webp", "p", "--key-before-pass", "1", "--clock",
          "12:00:00.00"},
         {"m", "p", "w"}},
        {{"--webm", "/dev/null", "--webp", "/dev/null", "--key-before-pass", "1", "--clock", "12:00:00.00"}, {}},
    };
    for (const GoodCase& c : cases) {
        ScratchDir scratch;
        const RecorderRun run = run_recorder(scratch, c.arguments);
        EXPECT_EQ(run.exit_status, 0) << ::testing::PrintToString(c.arguments) << run.standard_error;
        EXPECT_EQ(run.standard_error, "");
        EXPECT_EQ(files_in(scratch.out()), c.files) << ::testing::PrintToString(c.arguments);
    }
    // Checked after the rows that write there: a recorder that put a finished file in place of the
    // name, given the rights to do so, would leave a regular file. The word struct is needed
    // because a function shares the name stat.
    struct stat status {};
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << "/dev/null must stay a device";
}

TEST(RecorderCommandLine, StandardOutputIsRefusedOnlyWhereAFormatCannotStream) {
    std::string path;
    std::string message;
    // The flag says whether the format can go to standard output. Only the exact word "-" is
    // special: "-x" is taken as a file name even with the flag false.
    EXPECT_TRUE(record::take_output_name("--gif", "-", true, path, message));
    EXPECT_EQ(path, "-");
    EXPECT_TRUE(record::take_output_name("--mp4", "-x", false, path, message));
    EXPECT_EQ(path, "-x");
    EXPECT_FALSE(record::take_output_name("--mp4", "-", false, path, message));
    EXPECT_TRUE(message.starts_with("--mp4 cannot go to standard output")) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_FALSE(record::take_output_name("--raw", "", true, path, message));
    EXPECT_EQ(message, "--raw needs a file name");
}

TEST(RecorderCommandLine, HelpPrintsUsageAndExits0) {
    // --help wins wherever it stands: after a valid output, which is then not written, and after
    // an unknown option that would otherwise give status 2.
    for (const Words& arguments :
         {Words{"--help"}, Words{"--raw", "r", "--help"}, Words{"-h"}, Words{"--bad", "--help"}}) {
        ScratchDir scratch;
        const RecorderRun run = run_recorder(scratch, arguments);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_TRUE(run.standard_output.starts_with("Usage: korvel-record")) << run.standard_output;
        for (const char* option :
             {"--clock", "--passes", "--key-before-pass", "--raw", "--png", "--gif", "--webm", "--mp4", "--video-scale",
              "--webp", "--trace", "--timed", "-h, --help", "--version"}) {
            EXPECT_NE(run.standard_output.find(option), std::string::npos) << option;
        }
        EXPECT_EQ(run.standard_error, "");
        EXPECT_TRUE(files_in(scratch.out()).empty());
    }
}

TEST(RecorderCommandLine, VersionPrintsTheVersionAndExits0) {
    // --version wins over an output asked for before it and over an unknown option after it.
    for (const Words& arguments : {Words{"--version"}, Words{"--raw", "r", "--version"}, Words{"--version", "--bad"}}) {
        ScratchDir scratch;
        const RecorderRun run = run_recorder(scratch, arguments);
        EXPECT_EQ(run.exit_status, 0) << ::testing::PrintToString(arguments);
        EXPECT_EQ(run.standard_output, "korvel-record " KORVEL_VERSION "\n");
        EXPECT_EQ(run.standard_error, "");
        EXPECT_TRUE(files_in(scratch.out()).empty());
    }
}

TEST(RecorderCommandLine, ReadsTimesAndCountsAsWritten) {
    record::RecordOptions options;
    ASSERT_EQ(record::parse_record_options({"--clock", "00:00:00.00,23:59:59.99,12:34:56.78", "--trace", "t"}, options)
                  .outcome,
              record::ParseOutcome::record);
    ASSERT_EQ(options.clock.size(), 3U);
    EXPECT_EQ(options.clock[1].hours, 23);
    EXPECT_EQ(options.clock[1].minutes, 59);
    EXPECT_EQ(options.clock[1].seconds, 59);
    EXPECT_EQ(options.clock[1].hundredths, 99);
    EXPECT_EQ(options.clock[2].minutes, 34);
    EXPECT_EQ(options.clock[2].hundredths, 78);
    // The defaults when neither option is given. The command line refuses --key-before-pass 0, so
    // a 0 here cannot be mistaken for a pass the user named.
    EXPECT_EQ(options.passes, 1U);
    EXPECT_EQ(options.key_before_pass, 0U);
    EXPECT_FALSE(options.timed);

    // A key before pass P alone runs up to pass P.
    ASSERT_EQ(record::parse_record_options({"--key-before-pass", "4", "--raw", "r"}, options).outcome,
              record::ParseOutcome::record);
    // passes goes from its default of 1 to 4, to reach the pass the key comes before. Where
    // --passes is given it is kept, 5 below, and a key past it is refused, as --key-before-pass 3
    // --passes 2 is in the first table.
    EXPECT_EQ(options.passes, 4U);
    EXPECT_EQ(options.key_before_pass, 4U);
    ASSERT_EQ(record::parse_record_options({"--key-before-pass", "2", "--passes", "5", "--raw", "r"}, options).outcome,
              record::ParseOutcome::record);
    EXPECT_EQ(options.passes, 5U);
    // The limit is part of the range: 1000000000 passes are accepted, one more is not.
    ASSERT_EQ(record::parse_record_options({"--passes", "1000000000", "--raw", "r"}, options).outcome,
              record::ParseOutcome::record);
    EXPECT_EQ(options.passes, 1000000000U);
    EXPECT_EQ(record::parse_record_options({"--passes", "1000000001", "--raw", "r"}, options).outcome,
              record::ParseOutcome::bad);
}

TEST(RecorderFiles, AWriteFailureExits1AndPutsNothingInPlace) {
    // On Linux /dev/full opens for writing but fails each write with no space left, so it stands
    // for a failure that comes after opening. In the row with four outputs, r, g and t could be
    // written on their own, and the failure of the fourth must keep them from being put in place.
    // An MP4 is refused there on other grounds, as it must be a regular file.
    const std::vector<CommandCase> cases{
        {{"--raw", "/dev/full", "--clock", "12:00:00.00"}, 1, "cannot write /dev/full"},
        {{"--png", "/dev/full", "--clock", "12:00:00.00"}, 1, "cannot write /dev/full"},
        {{"--gif", "/dev/full", "--clock", "12:00:00.00"}, 1, "cannot write /dev/full"},
        {{"--trace", "/dev/full", "--clock", "12:00:00.00"}, 1, "cannot write /dev/full"},
        {{"--raw", "r", "--gif", "g", "--trace", "t", "--png", "/dev/full", "--clock", "12:00:00.00"},
         1,
         "cannot write /dev/full: No space left on device"},
        // Files that cannot even be opened.
        {{"--raw", "no/such/folder/r"}, 1, "cannot write no/such/folder/r: No such file or directory"},
        {{"--png", "/nonexistent/x.png"}, 1, "cannot write /nonexistent/x.png: No such file or directory"},
        {{"--raw", "."}, 1, "cannot write .: it is a directory"},
        {{"--gif", "/proc/x.gif"}, 1, "cannot write /proc/x.gif"},
        {{"--gif", "read-only/g.gif"}, 1, "cannot write read-only/g.gif: Permission denied"},
        {{"--raw", "r", "--trace", "read-only/t"}, 1, "cannot write read-only/t: Permission denied"},
        // The videos, failing at once, at the end, or because another output fails.
        {{"--webm", "/dev/full", "--key-before-pass", "1"}, 1, "cannot write /dev/full: No space left on device"},
        {{"--webp", "/dev/full", "--key-before-pass", "1"}, 1, "cannot write /dev/full: No space left on device"},
        {{"--mp4", "/dev/full", "--key-before-pass", "1"}, 1, "cannot write /dev/full: an MP4 must be a regular file"},
        {{"--raw", "r", "--mp4", "read-only/m"}, 1, "cannot write read-only/m: Permission denied"},
        {{"--webm", "w", "--webp", "p", "--gif", "/dev/full", "--key-before-pass", "1"}, 1, "cannot write /dev/full"},
    };
    for (const CommandCase& c : cases) {
        ScratchDir scratch;
        // What was there before stays as it was.
        std::ofstream(scratch.out() / "r") << "old picture";
        // Made first and then set to 0555, which lets the recorder enter the folder but make
        // nothing in it.
        std::filesystem::create_directory(scratch.out() / "read-only");
        ::chmod((scratch.out() / "read-only").c_str(), 0555);
        // Root may write anywhere: the recorder runs as a user who may not.
        const RecorderRun run = run_recorder(scratch, c.arguments, RunAs::unprivileged);
        EXPECT_EQ(run.exit_status, c.exit_status) << ::testing::PrintToString(c.arguments);
        expect_one_line(run, c.message, c.arguments);
        // r and read-only were there before the run, so a g, t or w, or a partly written file
        // under another name, fails the row.
        EXPECT_EQ(files_in(scratch.out()), (std::vector<std::string>{"r", "read-only"}))
            << ::testing::PrintToString(c.arguments);
        EXPECT_TRUE(files_in(scratch.out() / "read-only").empty());
        EXPECT_EQ(read_file(scratch.out() / "r"), "old picture");
    }
}

// "-", /dev/stdout and /proc/self/fd/1 are the descriptor the recorder was
// given, written at its place: what standard output's file held stays, and
// the bytes are those a file of that name would get.
TEST(RecorderFiles, WritesStandardOutputThroughItsDescriptor) {
    struct StreamCase {
        std::string option;
        std::string name;
    };
    const std::vector<StreamCase> cases{
        {"--raw", "-"},
        {"--png", "-"},
        {"--gif", "-"},
        {"--trace", "-"},
        {"--trace", "/dev/stdout"},
        {"--raw", "/proc/self/fd/1"},
        {"--gif", "/dev/fd/1"},
        {"--png", "link"},
    };
    for (const StreamCase& c : cases) {
        ScratchDir scratch;
        std::filesystem::create_symlink("/dev/stdout", scratch.out() / "link");
        // Writes the same output to a plain file first, to have the bytes the stream must carry.
        // The clock is fixed so that the time is the same in both runs.
        const Words file_run{c.option, "f", "--clock", "12:00:00.00"};
        ASSERT_EQ(run_recorder(scratch, file_run).exit_status, 0);
        const std::string from_file = read_file(scratch.out() / "f");
        // This file is what the recorder gets as standard output. The earlier line must come
        // through: opening the name afresh and truncating it, or putting a new file in its place,
        // would lose it.
        std::ofstream(scratch.path / "stdout") << "earlier line\n";
        const Words stream_run{c.option, c.name, "--clock", "12:00:00.00"};
        const RecorderRun run = run_recorder(scratch, stream_run);
        EXPECT_EQ(run.exit_status, 0) << ::testing::PrintToString(stream_run) << run.standard_error;
        EXPECT_EQ(run.standard_error, "");
        EXPECT_FALSE(from_file.empty());
        // A plain == keeps the binary bytes out of the failure message, where EXPECT_EQ would
        // print both sides.
        EXPECT_TRUE(run.standard_output == "earlier line\n" + from_file) << ::testing::PrintToString(stream_run);
        // No file called "-" may appear, and the link must still be a link, not a picture put in
        // its place.
        EXPECT_EQ(files_in(scratch.out()), (std::vector<std::string>{"f", "link"}));
        EXPECT_TRUE(std::filesystem::is_symlink(scratch.out() / "link"));
    }
}

// With standard output closed its names lead nowhere: one line, exit 1, and
// nothing made or replaced, in /dev least of all.
TEST(RecorderFiles, AClosedStandardOutputIsOneLineAndExit1) {
    // Listed before the runs, as a recorder that treats these names as ordinary paths might make
    // or replace files in /dev.
    const std::vector<std::string> dev_before = files_in("/dev");
    for (const std::string name : {"-", "/dev/stdout", "/proc/self/fd/1", "/dev/fd/1", "link"}) {
        ScratchDir scratch;
        std::filesystem::create_symlink("/dev/stdout", scratch.out() / "link");
        // p could be written by itself; it is named to see that it is not put in place when the
        // other output fails.
        const Words arguments{"--raw", name, "--png", "p", "--clock", "12:00:00.00"};
        const RecorderRun run = run_recorder(scratch, arguments, RunAs::tester, Output::closed);
        EXPECT_EQ(run.exit_status, 1) << name;
        expect_one_line(run, "cannot write " + name, arguments);
        EXPECT_NE(run.standard_error.find("standard output is closed"), std::string::npos) << run.standard_error;
        EXPECT_EQ(files_in(scratch.out()), std::vector<std::string>{"link"}) << name;
    }
    EXPECT_EQ(files_in("/dev"), dev_before);
    // The listing holds names only, so it would not show /dev/stdout replaced by a file of the
    // same name.
    EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout"));
}

// A symbolic link is followed, link by link, to the file it names, which is
// made or replaced there; the link stays as it was.
TEST(RecorderFiles, FollowsLinksToTheFileTheyName) {
    struct LinkCase {
        Words fixture;
        std::string link;
        std::string made;  // where the picture must be
    };
    // In the third row l leads to sub/m, whose target ../made.raw counts from sub, so the picture
    // lands in made.raw beside l. The last row has an existing file at the end of the link, which
    // is replaced.
    const std::vector<LinkCase> cases{
        {{"link:l>made.raw"}, "l", "made.raw"},
        {{"folder:sub", "link:l>sub/made.raw"}, "l", "sub/made.raw"},
        {{"folder:sub", "link:l>sub/m", "link:sub/m>../made.raw"}, "l", "made.raw"},
        {{"folder:sub", "file:sub/old", "link:sub/l>old"}, "sub/l", "sub/old"},
    };
    for (const LinkCase& c : cases) {
        ScratchDir scratch;
        make_fixture(scratch.out(), c.fixture);
        const RecorderRun run = run_recorder(scratch, {"--raw", c.link, "--clock", "12:00:00.00"});
        EXPECT_EQ(run.exit_status, 0) << c.link << " " << run.standard_error;
        // 640 x 480 = 307200 bytes is a whole raw picture. The size also tells the new file from
        // the short text the fixture puts in sub/old.
        EXPECT_EQ(read_file(scratch.out() / c.made).size(), 640U * 480U) << c.made;
        EXPECT_TRUE(std::filesystem::is_symlink(scratch.out() / c.link)) << c.link;
    }
}

TEST(RecorderFiles, ALinkThatLeadsNowhereIsOneLineAndExit1) {
    // Where the link has an end, the message names the link and that end; in a loop there is no
    // end to name. The rows cover a missing folder, a link to itself, two links leading to each
    // other and a link to a folder.
    const std::vector<CommandCase> cases{
        {{"--raw", "l"},
         1,
         "cannot write l (a link to nowhere/x.raw): No such file or directory",
         {"link:l>nowhere/x.raw"}},
        {{"--raw", "loop"}, 1, "cannot write loop: Too many levels of symbolic links", {"link:loop>loop"}},
        {{"--png", "a"}, 1, "Too many levels of symbolic links", {"link:a>b", "link:b>a"}},
        {{"--gif", "l"}, 1, "cannot write l (a link to sub): it is a directory", {"folder:sub", "link:l>sub"}},
    };
    for (const CommandCase& c : cases) {
        ScratchDir scratch;
        make_fixture(scratch.out(), c.fixture);
        const std::vector<std::string> before = contents_of(scratch.out());
        Words arguments = c.arguments;
        arguments.insert(arguments.end(), {"--clock", "12:00:00.00"});
        const RecorderRun run = run_recorder(scratch, arguments);
        EXPECT_EQ(run.exit_status, c.exit_status) << ::testing::PrintToString(arguments);
        expect_one_line(run, c.message, arguments);
        // contents_of does not follow links, so it can list the loops too, and it shows that they
        // still have their targets.
        EXPECT_EQ(contents_of(scratch.out()), before) << ::testing::PrintToString(arguments);
    }
}

TEST(RecorderFiles, ReplacesAnExistingFileWithTheFinishedOne) {
    ScratchDir scratch;
    // r is replaced directly and p through the link. p gets mode 0600 so that, with a usual mask,
    // the mode check at the end can tell a new file from the old one written over.
    std::ofstream(scratch.out() / "r") << "old picture";
    std::ofstream(scratch.out() / "p") << "old picture";
    ::chmod((scratch.out() / "p").c_str(), 0600);
    // A symbolic link stays a link, and the file it names is replaced.
    std::filesystem::create_symlink("p", scratch.out() / "link");
    const RecorderRun run =
        run_recorder(scratch, {"--raw", "r", "--png", "link", "--trace", "t", "--clock", "12:00:00.00"});
    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_EQ(read_file(scratch.out() / "r").size(), 640U * 480U);
    // A PNG file begins with the byte 0x89 and the letters PNG, so p now holds the picture
    // although the option named link.
    EXPECT_TRUE(read_file(scratch.out() / "p").starts_with("\x89PNG"));
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.out() / "link"));
    EXPECT_FALSE(read_file(scratch.out() / "t").empty());
    EXPECT_EQ(files_in(scratch.out()), (std::vector<std::string>{"link", "p", "r", "t"}));
    // Each has the mode a new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The umask call gives the old mask only while setting a new one, hence the call with 0 and
    // the one that puts the mask back. With a mask of 022 the expected mode is 0666 & ~022 = 0644,
    // not the 0600 p had.
    for (const char* name : {"r", "p", "t"}) {
        struct stat status {};
        ASSERT_EQ(::stat((scratch.out() / name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777U, 0666U & ~mask) << name;
    }
}

}  // namespace
}  // namespace korvel::testing
