// Links in a sticky folder that everyone may write to, as /tmp: the
// recorder follows links itself, so it keeps the rule the kernel keeps with
// fs.protected_symlinks (a link there is followed only when it is the
// running user's or the folder owner's), whatever the kernel is set to.
#include <gtest/gtest.h>

#include "tests/record/owned_fixture.h"
#include "tests/record/recorder_process.h"

namespace korvel::testing {
namespace {

namespace fs = std::filesystem;

struct SharedLinkCase {
    std::vector<std::string> fixture;  // see make_owned_fixture
    std::string output;                // the name given to --png
    std::string written;               // where the picture must be; empty when refused
    std::string refused_link;          // the link the refusal names
    std::string said = output;         // how the refusal names the output
};

TEST(RecorderSharedFolders, ALinkOfAnotherUserInASharedStickyFolderIsNotFollowed) {
    uid_t nobody = 0;
    gid_t nobody_group = 0;
    if (!can_give_to_nobody(nobody, nobody_group)) {
        GTEST_SKIP() << "links of another user need root and the user nobody";
    }
    const std::vector<SharedLinkCase> cases{
        // nobody's link to a file only root may write.
        {{"folder:S:01777", "file:secret:0600", "link:S/out.png>../secret:nobody"}, "S/out.png", "", "S/out.png"},
        // nobody's link as a folder on the way, to a folder only root may write.
        {{"folder:S:01777", "folder:private:0700", "link:S/d>../private:nobody"}, "S/d/out.png", "", "S/d"},
        // The second link of a chain.
        {{"folder:S:01777", "file:secret:0600", "link:S/a>b", "link:S/b>../secret:nobody"},
         "S/a",
         "",
         "S/b",
         "S/a (a link to b)"},
        // A link of the user running the recorder.
        {{"folder:S:01777", "file:secret:0600", "link:S/out.png>../secret"}, "S/out.png", "secret", ""},
        // A link of the folder's owner.
        {{"folder:S:01777:nobody", "file:mine:0644", "link:S/out.png>../mine:nobody"}, "S/out.png", "mine", ""},
        // Not sticky, or not writable by all: the rule does not apply.
        {{"folder:S:0777", "file:mine:0644", "link:S/out.png>../mine:nobody"}, "S/out.png", "mine", ""},
        {{"folder:S:01775", "file:mine:0644", "link:S/out.png>../mine:nobody"}, "S/out.png", "mine", ""},
        {{"folder:S:0755", "folder:sub:0755", "link:S/d>../sub:nobody"}, "S/d/out.png", "sub/out.png", ""},
    };
    for (const SharedLinkCase& c : cases) {
        ScratchDir scratch;
        make_owned_fixture(scratch.out(), c.fixture, nobody, nobody_group);
        const std::string label = ::testing::PrintToString(c.fixture);
        const std::vector<std::string> top_before = files_in(scratch.out());
        const std::vector<std::string> shared_before = files_in(scratch.out() / "S");
        const RecorderRun run = run_recorder(scratch, {"--png", c.output, "--clock", "12:00:00.00"});
        if (!c.written.empty()) {
            EXPECT_EQ(run.exit_status, 0) << label << "\n" << run.standard_error;
            EXPECT_TRUE(read_file(scratch.out() / c.written).starts_with("\x89PNG")) << label;
            continue;
        }
        EXPECT_EQ(run.exit_status, 1) << label;
        const std::vector<std::string> lines = lines_of(run.standard_error);
        ASSERT_EQ(lines.size(), 1U) << label << "\n" << run.standard_error;
        EXPECT_EQ(lines[0], "korvel-record: cannot write " + c.said + ": the link " +
                                (fs::canonical(scratch.out()) / c.refused_link).string() +
                                " belongs to nobody in a sticky folder that others can write to, and is not followed")
            << label;
        // Nothing written, nothing left behind.
        EXPECT_EQ(files_in(scratch.out()), top_before) << label;
        EXPECT_EQ(files_in(scratch.out() / "S"), shared_before) << label;
        if (fs::exists(scratch.out() / "secret")) {
            EXPECT_EQ(read_file(scratch.out() / "secret"), "old secret") << label;
        }
        if (fs::exists(scratch.out() / "private")) {
            EXPECT_TRUE(fs::is_empty(scratch.out() / "private")) << label;
        }
    }
}

}  // namespace
}  // namespace korvel::testing
