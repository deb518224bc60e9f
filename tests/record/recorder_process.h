// Runs the real korvel-record binary in a scratch folder of its own and
// collects what it printed and wrote.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korvel::testing {

// A folder removed with everything in it at the end of the test.
struct ScratchDir {
    std::filesystem::path path;

    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korvel-record-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) != nullptr) {
            path = name.data();
            std::filesystem::create_directory(path / "out");
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ScratchDir(ScratchDir&&) = delete;
    ScratchDir& operator=(ScratchDir&&) = delete;
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty()) {
            std::filesystem::remove_all(path, ignored);
        }
    }

    // Where the recorder runs and writes its files.
    std::filesystem::path out() const { return path / "out"; }
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RecorderRun {
    int exit_status = -1;  // -1 when it did not exit normally
    std::string standard_output;
    std::string standard_error;
};

// Who runs the recorder. Root may write where nobody else may, so a test of a
// folder that cannot be written runs it as the user "nobody" when the tests
// run as root (its scratch folder then belongs to that user).
enum class RunAs { tester, unprivileged };

// Where standard output goes: appended to the file `stdout` in the scratch
// folder (so that what a test put there first stays before it), closed, or
// a pipe nobody reads any more (SIGPIPE ignored, as some shells leave it).
enum class Output { captured, closed, closed_pipe };

// The user and group "nobody", or false when there is none.
inline bool nobody_ids(uid_t& user, gid_t& group) {
    const passwd* entry = ::getpwnam("nobody");
    if (entry == nullptr) {
        return false;
    }
    user = entry->pw_uid;
    group = entry->pw_gid;
    return true;
}

// Runs korvel-record (or the copy of it at `binary`) with `arguments` in
// `scratch.out()`, standard input from /dev/null, and waits for it to end.
// What the scratch folder's file `stdout` held before stays at the start of
// `standard_output`. A `memory_limit` other than 0 bounds its address space to
// that many bytes.
inline RecorderRun run_recorder(const ScratchDir& scratch, const std::vector<std::string>& arguments,
                                RunAs who = RunAs::tester, Output output_to = Output::captured,
                                const std::string& binary = KORVEL_RECORD_BINARY, rlim_t memory_limit = 0) {
    uid_t user = 0;
    gid_t group = 0;
    const bool drop = who == RunAs::unprivileged && ::geteuid() == 0;
    if (drop && (!nobody_ids(user, group) || ::chmod(scratch.path.c_str(), 0755) != 0 ||
                 ::chown(scratch.out().c_str(), user, group) != 0)) {
        return RecorderRun{};
    }
    const std::filesystem::path output_capture = scratch.path / "stdout";
    const std::filesystem::path error_capture = scratch.path / "stderr";
    std::vector<std::string> words{binary};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    RecorderRun run;
    const pid_t child = ::fork();
    if (child == 0) {
        const int input = ::open("/dev/null", O_RDONLY);
        const int output = ::open(output_capture.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int error = ::open(error_capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || output < 0 || error < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
            ::dup2(error, 2) < 0) {
            ::_exit(127);
        }
        if (output_to == Output::closed) {
            ::close(1);
        }
        std::array<int, 2> pipe_ends{};
        if (output_to == Output::closed_pipe &&
            (::pipe(pipe_ends.data()) != 0 || ::dup2(pipe_ends[1], 1) < 0 || ::close(pipe_ends[0]) != 0 ||
             ::close(pipe_ends[1]) != 0 || std::signal(SIGPIPE, SIG_IGN) == SIG_ERR)) {
            ::_exit(127);
        }
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)) {
            ::_exit(127);
        }
        const rlimit limit{memory_limit, memory_limit};
        if (::chdir(scratch.out().c_str()) != 0 || (memory_limit != 0 && ::setrlimit(RLIMIT_AS, &limit) != 0)) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (child < 0) {
        return run;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        run.exit_status = WEXITSTATUS(status);
    }
    run.standard_output = read_file(output_capture);
    run.standard_error = read_file(error_capture);
    return run;
}

// The lines of a text, without their newlines.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The files in a folder, by name.
inline std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace korvel::testing
