// The recorder stopped by real signals while it writes: whatever ends it,
// nothing half-written is left and what was there before stays; signals it
// was started with ignored (nohup, a shell's background job) stay ignored.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

#include "tests/record/recorder_process.h"

namespace korvel::testing {
namespace {

// A recording long enough to be stopped while it writes.
const std::vector<std::string> long_run{"--passes", "1000",  "--gif", "g",      "--trace", "t",       "--webm",
                                        "w",        "--mp4", "m",     "--webp", "p",       "--clock", "12:00:00.00"};

// SIGQUIT is caught as these are, but would leave a core dump to the system.
constexpr std::array<int, 7> signals_tested{SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE};

// How the recorder is started in the background.
struct Start {
    std::vector<int> ignored;       // signals ignored when it starts
    bool through_nohup = false;     // started by nohup(1)
    bool hide_descriptors = false;  // in a mount namespace of its own, its /proc/PID/fd hidden
};

constexpr int could_not_hide_descriptors = 126;

bool write_text(const char* path, std::string_view text) {
    const int fd = ::open(path, O_WRONLY);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) {
        ::close(fd);
    }
    return written;
}

// The maps of a user namespace that keep this process's user and group.
struct OwnIds {
    std::string user_map = std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1";
    std::string group_map = std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1";
};

// Gives this process a mount namespace of its own (in a user namespace of
// its own that maps its own user, when it is not root) and mounts an empty
// folder over its /proc/self/fd. Made after fork, so it makes nothing new.
bool hide_own_descriptors(const OwnIds& ids) {
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            return false;
        }
    } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !write_text("/proc/self/setgroups", "deny") ||
               !write_text("/proc/self/uid_map", ids.user_map) || !write_text("/proc/self/gid_map", ids.group_map)) {
        return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc/self/fd", "tmpfs", 0, nullptr) == 0;
}

// Starts the recorder in `scratch.out()` with every signal in its default
// state but those `start` ignores. Standard streams on /dev/null.
pid_t start_recorder(const ScratchDir& scratch, const Start& start) {
    std::vector<std::string> words;
    if (start.through_nohup) {
        words.emplace_back("nohup");
    }
    words.emplace_back(KORVEL_RECORD_BINARY);
    words.insert(words.end(), long_run.begin(), long_run.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const OwnIds ids;
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int signal_number : signals_tested) {
        if (signal_number != SIGKILL) {
            std::signal(signal_number, SIG_DFL);
        }
    }
    for (const int signal_number : start.ignored) {
        std::signal(signal_number, SIG_IGN);
    }
    if (start.hide_descriptors && !hide_own_descriptors(ids)) {
        ::_exit(could_not_hide_descriptors);
    }
    if (::chdir(scratch.out().c_str()) == 0) {
        ::execvp(argv[0], argv.data());
    }
    ::_exit(127);
}

struct Ending {
    bool signalled = false;
    int signal_number = 0;
    int exit_status = -1;
};

Ending ending_of(int status) {
    return Ending{WIFSIGNALED(status), WIFSIGNALED(status) ? WTERMSIG(status) : 0,
                  WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

Ending wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return ending_of(status);
}

// Waits (at most a minute) until the recorder `child` has written into a
// file it holds open in `folder`, named or not. False when it never does;
// `ending` then says how it ended if it did.
bool wait_until_writing(pid_t child, const std::filesystem::path& folder, Ending& ending) {
    const std::filesystem::path descriptors = "/proc/" + std::to_string(child) + "/fd";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < give_up) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
            const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
            struct stat status {};
            if (!error && target.string().starts_with(folder.string() + "/") &&
                ::stat(entry.path().c_str(), &status) == 0 && status.st_size > 0) {
                return true;
            }
        }
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            ending = ending_of(status);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    ending = wait_for(child);
    return false;
}

// A signal mask of process `pid` from its status ("SigIgn:", "SigCgt:").
std::uint64_t signal_mask(pid_t pid, const std::string& field) {
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return std::stoull(line.substr(field.size()), nullptr, 16);
        }
    }
    ADD_FAILURE() << "no " << field << " for process " << pid;
    return 0;
}

// Before: an old GIF; after: the same old GIF and nothing else.
void expect_only_the_old_gif(const ScratchDir& scratch, int signal_number) {
    EXPECT_EQ(files_in(scratch.out()), std::vector<std::string>{"g"}) << strsignal(signal_number);
    EXPECT_EQ(read_file(scratch.out() / "g"), "old gif") << strsignal(signal_number);
}

TEST(RecorderSignals, NoSignalLeavesAPartFileBehind) {
    for (const int signal_number : signals_tested) {
        ScratchDir scratch;
        std::ofstream(scratch.out() / "g") << "old gif";
        const pid_t child = start_recorder(scratch, Start{});
        ASSERT_GT(child, 0);
        Ending early;
        ASSERT_TRUE(wait_until_writing(child, scratch.out(), early)) << strsignal(signal_number);
        ::kill(child, signal_number);
        const Ending ending = wait_for(child);
        EXPECT_TRUE(ending.signalled && ending.signal_number == signal_number)
            << strsignal(signal_number) << ": exit status " << ending.exit_status;
        expect_only_the_old_gif(scratch, signal_number);
    }
}

// Where an unnamed file cannot be given a name later (its descriptor cannot
// be reached through /proc), the files are written under temporary names, and
// every signal that can be caught removes them.
TEST(RecorderSignals, TemporaryNamesAreRemovedByEveryCatchableSignal) {
    for (const int signal_number : signals_tested) {
        if (signal_number == SIGKILL) {
            continue;
        }
        ScratchDir scratch;
        std::ofstream(scratch.out() / "g") << "old gif";
        const pid_t child = start_recorder(scratch, Start{{}, false, true});
        ASSERT_GT(child, 0);
        Ending early;
        if (!wait_until_writing(child, scratch.out(), early)) {
            if (early.exit_status == could_not_hide_descriptors) {
                GTEST_SKIP() << "this system lets the tests make no mount namespace";
            }
            FAIL() << strsignal(signal_number) << ": the recorder never wrote; exit status " << early.exit_status;
        }
        EXPECT_GE(files_in(scratch.out()).size(), 3U) << "the temporary names are there while it writes";
        ::kill(child, signal_number);
        const Ending ending = wait_for(child);
        EXPECT_TRUE(ending.signalled && ending.signal_number == signal_number)
            << strsignal(signal_number) << ": exit status " << ending.exit_status;
        expect_only_the_old_gif(scratch, signal_number);
    }
}

TEST(RecorderSignals, ASignalIgnoredAtStartStaysIgnored) {
    struct Case {
        const char* what;
        Start start;
        int ignored;
    };
    const std::vector<Case> cases{
        {"SIGHUP under nohup", Start{{}, true, false}, SIGHUP},
        {"SIGINT and SIGQUIT in a background job", Start{{SIGINT, SIGQUIT}, false, false}, SIGINT},
        {"SIGPIPE", Start{{SIGPIPE}, false, false}, SIGPIPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        std::ofstream(scratch.out() / "g") << "old gif";
        const pid_t child = start_recorder(scratch, c.start);
        ASSERT_GT(child, 0);
        Ending early;
        ASSERT_TRUE(wait_until_writing(child, scratch.out(), early));
        // What the kernel holds for the running recorder.
        const std::uint64_t bit = std::uint64_t{1} << static_cast<unsigned>(c.ignored - 1);
        EXPECT_NE(signal_mask(child, "SigIgn:") & bit, 0U) << "ignored";
        EXPECT_EQ(signal_mask(child, "SigCgt:") & bit, 0U) << "not caught";
        ::kill(child, c.ignored);
        ::kill(child, SIGTERM);
        const Ending ending = wait_for(child);
        EXPECT_TRUE(ending.signalled && ending.signal_number == SIGTERM)
            << "ended by " << (ending.signalled ? strsignal(ending.signal_number) : "exit") << ", exit status "
            << ending.exit_status;
        expect_only_the_old_gif(scratch, SIGTERM);
    }
}

}  // namespace
}  // namespace korvel::testing
