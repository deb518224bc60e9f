// Which recorder with videos korvel-record hands a run to: only one that
// nobody but root and the user running it can have put in place or changed,
// never one planted next to a copy of korvel-record.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "tests/record/owned_fixture.h"
#include "tests/record/recorder_process.h"
#include "tools/record/trusted_path.h"

namespace korvel::testing {
namespace {

namespace fs = std::filesystem;

// Makes `folder` (and the folders above it up to `base`) belong to `user`.
void give_to(const fs::path& base, const fs::path& folder, uid_t user, gid_t group) {
    for (fs::path at = folder; at != base && at.has_relative_path(); at = at.parent_path()) {
        ASSERT_EQ(::lchown(at.c_str(), user, group), 0) << at;
    }
}

// A script that leaves a mark where it was run from.
void plant_script(const fs::path& place, const fs::path& mark) {
    std::ofstream(place) << "#!/bin/sh\necho planted > '" << mark.string() << "'\n";
    ASSERT_EQ(::chmod(place.c_str(), 0755), 0);
}

TEST(VideoWriterPlace, AWriterPlantedNearACopyOfTheRecorderIsNeverRun) {
    uid_t nobody = 0;
    gid_t nobody_group = 0;
    if (!can_give_to_nobody(nobody, nobody_group)) {
        GTEST_SKIP() << "planting another user's writer needs root and the user nobody";
    }
    struct Planted {
        std::string where;    // the copy of korvel-record, from the scratch folder
        std::string script;   // the planted writer, from the scratch folder
        std::string nobodys;  // the folder nobody owns with those above it, if any
        mode_t mode;          // the mode of the copy's folder when nobody owns none
    };
    const std::vector<Planted> cases{
        // A parent that another user can write to: its libexec/korvel is theirs.
        {"X/mine/korvel-record", "X/libexec/korvel/korvel-record-videos", "X/libexec/korvel", 0700},
        // A copy in a shared sticky folder, like /tmp, with a writer beside it.
        {"shared/korvel-record", "shared/korvel-record-videos", "", 01777},
    };
    for (const Planted& c : cases) {
        ScratchDir scratch;
        const fs::path copy = scratch.path / c.where;
        const fs::path script = scratch.path / c.script;
        const fs::path mark = scratch.path / "ran";
        fs::create_directories(copy.parent_path());
        fs::create_directories(script.parent_path());
        fs::copy_file(KORVEL_RECORD_BINARY, copy);
        ASSERT_EQ(::chmod(copy.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(copy.parent_path().c_str(), c.mode), 0);
        plant_script(script, mark);
        ASSERT_EQ(::lchown(script.c_str(), nobody, nobody_group), 0);
        if (!c.nobodys.empty()) {
            give_to(scratch.path, scratch.path / c.nobodys, nobody, nobody_group);
        }
        ASSERT_EQ(::chmod(scratch.path.c_str(), 0755), 0);

        const std::vector<std::string> arguments{"--clock", "11:00:00.00", "--passes", "1", "--webp", "a.webp"};
        const RecorderRun run = run_recorder(scratch, arguments, RunAs::tester, Output::captured, copy.string());
        EXPECT_FALSE(fs::exists(mark)) << c.where << ": the planted writer ran";
        // The writer installed with the program ran, or none is installed.
        if (run.exit_status != 0) {
            EXPECT_EQ(run.exit_status, 1) << c.where;
            const std::vector<std::string> lines = lines_of(run.standard_error);
            ASSERT_EQ(lines.size(), 1U) << run.standard_error;
            EXPECT_TRUE(lines[0].starts_with("korvel-record: cannot run the recorder with videos (")) << lines[0];
            EXPECT_EQ(lines[0].find(scratch.path.string()), std::string::npos) << lines[0];
        }
    }
}

TEST(VideoWriterPlace, OnlyRootAndTheUserMayBeAbleToChangeTheWriterOrAFolderAboveIt) {
    uid_t nobody = 0;
    gid_t nobody_group = 0;
    if (!can_give_to_nobody(nobody, nobody_group)) {
        GTEST_SKIP() << "files of another user need root and the user nobody";
    }
    // The writer tried is `tried` in the fixture (see make_owned_fixture).
    struct TrustCase {
        std::vector<std::string> fixture;
        std::string tried;
        std::string refused;  // what the refusal names; empty when it passes
    };
    const std::vector<TrustCase> cases{
        {{"folder:a:0755", "file:a/w:0755"}, "a/w", ""},
        {{"folder:a:0755", "file:a/w:0700"}, "a/w", ""},
        {{"folder:a:0755", "file:a/w:0755:nobody"}, "a/w", "a/w belongs to nobody"},
        {{"folder:a:0755", "file:a/w:0775:nobodys-group"}, "a/w", "a/w can be written by others"},
        {{"folder:a:0757", "file:a/w:0755"}, "a/w", "a can be written by others"},
        {{"folder:a:0755:nobody", "folder:a/b:0755", "file:a/b/w:0755"}, "a/b/w", "a belongs to nobody"},
        {{"folder:a:0775:nobodys-group", "folder:a/b:0755", "file:a/b/w:0755"}, "a/b/w", "a can be written by others"},
        // Writable by a group that holds the owner alone, as a umask of 002
        // leaves a user's files (here root's own group).
        {{"folder:a:0775", "file:a/w:0775"}, "a/w", ""},
        // A sticky folder that all may write to, as /tmp: what is in it is checked.
        {{"folder:t:01777", "folder:t/b:0755", "file:t/b/w:0755"}, "t/b/w", ""},
        {{"folder:t:01777", "folder:t/b:0755:nobody", "file:t/b/w:0755"}, "t/b/w", "t/b belongs to nobody"},
        // A link is judged by where it leads.
        {{"folder:a:0777", "file:a/w:0755", "link:l>a/w"}, "l", "a can be written by others"},
        {{"folder:a:0755", "file:a/w:0755", "folder:n:0755:nobody", "link:n/l>../a/w"}, "n/l", ""},
    };
    for (const TrustCase& c : cases) {
        ScratchDir scratch;
        const fs::path base = scratch.out();
        make_owned_fixture(base, c.fixture, nobody, nobody_group);
        std::string real;
        std::string why;
        const bool trusted = record::only_trusted_can_change((base / c.tried).string(), real, why);
        const std::string label = ::testing::PrintToString(c.fixture);
        if (c.refused.empty()) {
            EXPECT_TRUE(trusted) << label << ": " << why;
            EXPECT_EQ(fs::path(real), fs::canonical(base / c.tried)) << label;
        } else {
            EXPECT_FALSE(trusted) << label;
            EXPECT_EQ(why, (fs::canonical(base) / c.refused).string()) << label;
        }
    }
}

TEST(VideoWriterPlace, AWriterThatIsNotThereIsNoRefusal) {
    ScratchDir scratch;
    std::string real;
    std::string why;
    errno = 0;
    EXPECT_FALSE(record::only_trusted_can_change((scratch.out() / "none/w").string(), real, why));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(why.empty()) << why;
}

}  // namespace
}  // namespace korvel::testing
