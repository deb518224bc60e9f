// korvel's command line: what each option asks for, and one line for
// anything else.
#include "platform/linux/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {
namespace {

// Taking a vector lets each test write its arguments as a braced list. The views only point at the
// caller's literals or strings, so those must outlive the call.
LaunchParse parse(const std::vector<std::string_view>& arguments, LaunchOptions& options) {
    return parse_launch_options(arguments, options);
}

TEST(LaunchOptions, HelpVersionAndNothing) {
    LaunchOptions options;
    EXPECT_EQ(parse({}, options).outcome, LaunchOutcome::run);
    EXPECT_EQ(parse({"-h"}, options).outcome, LaunchOutcome::help);
    EXPECT_EQ(parse({"--help"}, options).outcome, LaunchOutcome::help);
    // A valid option before --help does not turn the outcome into a run.
    EXPECT_EQ(parse({"--terminal", "--help"}, options).outcome, LaunchOutcome::help);
    EXPECT_EQ(parse({"--version"}, options).outcome, LaunchOutcome::version);
    EXPECT_EQ(parse({"--"}, options).outcome, LaunchOutcome::run);  // the end of the options, and none follows
    EXPECT_EQ(parse({"--terminal", "--"}, options).outcome, LaunchOutcome::run);
    // This reads what the parse just above left behind: "--" ends the options but does not undo
    // the --terminal before it.
    EXPECT_TRUE(options.terminal);
    EXPECT_NE(launch_usage().find("--window-keys"), std::string_view::npos);
}

TEST(LaunchOptions, EachOptionSetsItsField) {
    // One object serves all the parses here, so a field left set by an earlier parse would show up
    // in the checks that follow.
    LaunchOptions options;
    ASSERT_EQ(parse({"--terminal"}, options).outcome, LaunchOutcome::run);
    EXPECT_TRUE(options.terminal);
    EXPECT_FALSE(options.window_keys);
    ASSERT_EQ(parse({"--window-keys"}, options).outcome, LaunchOutcome::run);
    EXPECT_TRUE(options.window_keys);
    EXPECT_FALSE(options.terminal);
    EXPECT_FALSE(options.root);
    ASSERT_EQ(parse({"-root"}, options).outcome, LaunchOutcome::run);
    EXPECT_TRUE(options.root);
    EXPECT_FALSE(options.terminal);  // every parse starts afresh
    ASSERT_EQ(parse({"--root"}, options).outcome, LaunchOutcome::run);
    EXPECT_TRUE(options.root);

    // The rows spell an ID as a separate decimal argument, joined by "=" in hexadecimal, and after
    // a single dash with a capital X. The first two name the same window, since 0x400007 is
    // 4194311.
    struct IdCase {
        std::vector<std::string_view> arguments;
        std::uint64_t id;
    };
    const IdCase ids[] = {
        {{"--window-id", "4194311"}, 4194311},
        {{"--window-id=0x400007"}, 0x400007},
        {{"-window-id", "0X1f"}, 0x1F},
    };
    for (const IdCase& id_case : ids) {
        // ASSERT rather than EXPECT, because the fields say nothing about this row once its parse
        // has been refused.
        ASSERT_EQ(parse(id_case.arguments, options).outcome, LaunchOutcome::run) << id_case.arguments[0];
        EXPECT_TRUE(options.window_id_given);
        EXPECT_EQ(options.window_id, id_case.id);
    }
}

TEST(LaunchOptions, RefusalsAreOneLine) {
    // Among the rows, 99999999999 would fit in 64 bits and is still refused, so the accepted range
    // ends below it. After "--" even --help is a leftover word, and so is a second "--". The row
    // with a newline and an escape character is there for the message check in the loop.
    const std::vector<std::vector<std::string_view>> refused = {
        {"-x"},
        {"--colour"},
        {"show"},
        {"--terminal=yes"},
        {"--window-id"},
        {"--window-id", "0"},
        {"--window-id", "12z"},
        {"--window-id", "0x"},
        {"--window-id", "99999999999"},
        {"--terminal", "--root"},
        {"--window-keys", "--terminal"},
        {"--window-keys", "--window-id", "5"},
        {"-root", "--window-keys"},
        {"--bad\nline\x1b[2J"},
        {"--", "--help"},
        {"--", "--"},
        {"-", "x"},
        {"--fullscreen=yes"},
        // Given again with another value: one of the two would be dropped.
        {"--scale", "2", "--scale", "3"},
        {"--terminal", "--terminal=sixel"},
        {"--window-id", "5", "-window-id", "6"},
    };
    for (const auto& arguments : refused) {
        LaunchOptions options;
        const LaunchParse parsed = parse(arguments, options);
        EXPECT_EQ(parsed.outcome, LaunchOutcome::bad) << arguments[0];
        EXPECT_FALSE(parsed.message.empty());
        // The refused text may be echoed in the message, so a raw newline would break the one line
        // and a raw escape could drive the terminal.
        EXPECT_EQ(parsed.message.find_first_of("\n\x1b"), std::string::npos) << parsed.message;
    }
}

// Given again alike (a locker adds -root to a command that has --root), an
// option is taken once; help wins wherever it stands before "--".
TEST(LaunchOptions, AnOptionGivenAgainAlikeIsTakenOnce) {
    LaunchOptions options;
    // Both pairs mix spellings: -root equals --root, and a value given as the next argument equals
    // one given after "=". Likeness is judged by option and value, not by the text typed.
    ASSERT_EQ(parse({"--root", "-root", "--scale", "2", "--scale=2"}, options).outcome, LaunchOutcome::run);
    EXPECT_TRUE(options.root);
    EXPECT_EQ(options.most_scale, 2);
    ASSERT_EQ(parse({"--terminal=kitty", "--terminal=kitty"}, options).outcome, LaunchOutcome::run);
    EXPECT_EQ(options.terminal_protocol, TerminalProtocol::kitty);
    const LaunchParse twice = parse({"--scale", "2", "--scale", "3"}, options);
    // Both values are shown in the "=" form, although they were given here as separate arguments.
    EXPECT_EQ(twice.message, "--scale is given twice, as --scale=2 and --scale=3");
    // An unknown option does not end the search for --help, so a parser that returned at its first
    // error would fail here. The next check asks the same of --version after a refused scale.
    EXPECT_EQ(parse({"--colour", "--help"}, options).outcome, LaunchOutcome::help);
    EXPECT_EQ(parse({"--scale", "0", "--version"}, options).outcome, LaunchOutcome::version);
}

TEST(LaunchOptions, ScaleFullScreenAndTheTerminalsProtocol) {
    LaunchOptions options;
    EXPECT_EQ(parse({}, options).outcome, LaunchOutcome::run);
    // 0 can stand for no scale given, because the table below refuses 0 as a value.
    EXPECT_EQ(options.most_scale, 0);
    EXPECT_FALSE(options.full_screen);
    EXPECT_EQ(options.terminal_protocol, TerminalProtocol::any);
    ASSERT_EQ(parse({"--scale", "2", "--fullscreen"}, options).outcome, LaunchOutcome::run);
    EXPECT_EQ(options.most_scale, 2);
    EXPECT_TRUE(options.full_screen);
    ASSERT_EQ(parse({"--scale=1", "--terminal=sixel"}, options).outcome, LaunchOutcome::run);
    EXPECT_EQ(options.most_scale, 1);
    EXPECT_TRUE(options.terminal);
    EXPECT_EQ(options.terminal_protocol, TerminalProtocol::sixel);
    ASSERT_EQ(parse({"--terminal=kitty"}, options).outcome, LaunchOutcome::run);
    EXPECT_EQ(options.terminal_protocol, TerminalProtocol::kitty);
    ASSERT_EQ(parse({"--root", "--scale", "3"}, options).outcome, LaunchOutcome::run);
    EXPECT_EQ(options.most_scale, 3);
    // The value "-1" is refused too, protocol names must match in case, and an empty value after
    // "=" is not taken as a missing one. --fullscreen is refused beside --terminal, --root or a
    // window ID, while --scale went with --root just above.
    const std::vector<std::vector<std::string_view>> refused = {
        {"--scale"},
        {"--scale", "0"},
        {"--scale", "-1"},
        {"--scale", "2x"},
        {"--scale=1001"},
        {"--scale="},
        {"--fullscreen=yes"},
        {"--terminal=Sixel"},
        {"--terminal="},
        {"--terminal=iterm"},
        {"--fullscreen", "--terminal"},
        {"--fullscreen", "--root"},
        {"--window-id", "5", "--fullscreen"},
    };
    for (const auto& arguments : refused) {
        const LaunchParse parsed = parse(arguments, options);
        // The second argument is printed only when there is one, since some rows hold a single
        // string.
        EXPECT_EQ(parsed.outcome, LaunchOutcome::bad) << arguments[0] << (arguments.size() > 1 ? arguments[1] : "");
        EXPECT_EQ(parsed.message.find('\n'), std::string::npos) << parsed.message;
    }
    EXPECT_NE(launch_usage().find("--scale N"), std::string_view::npos);
    EXPECT_NE(launch_usage().find("--fullscreen"), std::string_view::npos);
    EXPECT_NE(launch_usage().find("--terminal[=sixel|kitty]"), std::string_view::npos);
}

// However long what is echoed, the line stays short.
TEST(LaunchOptions, LongValuesAreCutInTheirMessage) {
    const std::string long_value(100000, '7');
    const std::string long_option = "--" + std::string(100000, 'x');
    // Starts with a letter of two bytes and has no dash, so it is refused as a plain word rather
    // than as an option.
    const std::string long_word = "\xC3\xA9" + std::string(100000, 'y');
    // "0x" and 37 letters fill 39 bytes, so the accented letter takes the 40th and 41st. A cut
    // after 40 bytes would keep its first byte and lose the second.
    const std::string long_hex = "0x" + std::string(37, 'a') + "\xC3\xA9z";  // cut inside the letter
    const std::string inline_value = "--window-id=" + long_value;            // the views below point into these
    const std::vector<std::vector<std::string_view>> cases = {
        {"--window-id", long_value}, {inline_value}, {long_option}, {long_word}, {"--window-id", long_hex},
    };
    for (const auto& arguments : cases) {
        LaunchOptions options;
        const LaunchParse parsed = parse(arguments, options);
        ASSERT_EQ(parsed.outcome, LaunchOutcome::bad);
        // The failure text is itself cut to 200 bytes, so that a message which was not shortened
        // cannot flood the log.
        EXPECT_LT(parsed.message.size(), 120U) << parsed.message.substr(0, 200);
        EXPECT_NE(parsed.message.find("...'"), std::string::npos) << parsed.message;
        // A first byte \xC3 directly before the closing quote, or before the dots in the next
        // check, means that its second byte was cut away.
        EXPECT_EQ(parsed.message.find("\xC3'"), std::string::npos) << "a letter cut in two";
        EXPECT_EQ(parsed.message.find("\xC3."), std::string::npos) << "a letter cut in two";
    }
    LaunchOptions options;
    // --root has to be parsed first, because the locker's variable is looked at only for a root
    // launch without an ID.
    ASSERT_EQ(parse({"--root"}, options).outcome, LaunchOutcome::run);
    std::string message;
    EXPECT_FALSE(adopt_locker_window(options, long_value.c_str(), message));
    EXPECT_LT(message.size(), 120U);
    // The start of the value survives the cut, so the user can still recognise it.
    EXPECT_NE(message.find("XSCREENSAVER_WINDOW: '7777"), std::string::npos) << message;
}

TEST(LaunchOptions, RootTakesTheLockersWindow) {
    // The last two fields count only when adopted is true, since the loop leaves a refused row
    // before it reads them.
    struct LockerCase {
        std::vector<std::string_view> arguments;
        const char* locker_window;
        bool adopted;
        bool given;  // a window by ID, not the root window
        std::uint64_t id;
    };
    // The first two rows give one ID in both bases: 0x1400007 is 20971527. An empty variable
    // counts as unset and leaves the root window, while "0x" without digits is an error. With an
    // ID already given even "nonsense" is accepted, because the variable is then not consulted.
    const LockerCase cases[] = {
        {{"--root"}, "0x1400007", true, true, 0x1400007},
        {{"-root"}, "20971527", true, true, 20971527},
        {{"--root"}, nullptr, true, false, 0},
        {{"--root"}, "", true, false, 0},
        {{"--root"}, "0x", false, false, 0},
        {{"--root"}, "window\x1b[2J", false, false, 0},
        // Only --root listens to the locker: an ID given stays, and a plain
        // launch stays a window of its own.
        {{"--window-id", "77"}, "0x99", true, true, 77},
        // A settings dialog's preview: the mode's own --root, and the
        // preview's window by ID, which wins over the locker's.
        {{"--root", "--window-id", "0x6024AE"}, nullptr, true, true, 0x6024AE},
        {{"--root", "--window-id", "0x6024AE"}, "0x99", true, true, 0x6024AE},
        {{"-window-id", "0x6024AE", "-root"}, "nonsense", true, true, 0x6024AE},
        {{}, "0x99", true, false, 0},
    };
    for (const LockerCase& locker : cases) {
        LaunchOptions options;
        ASSERT_EQ(parse(locker.arguments, options).outcome, LaunchOutcome::run);
        std::string message;
        // Gives the null case a readable name in the failure texts below.
        const char* shown = locker.locker_window != nullptr ? locker.locker_window : "(unset)";
        EXPECT_EQ(adopt_locker_window(options, locker.locker_window, message), locker.adopted) << shown;
        if (!locker.adopted) {
            EXPECT_NE(message.find("XSCREENSAVER_WINDOW"), std::string::npos) << message;
            // The variable's text is echoed under the same rule as a refused argument: no raw
            // newline or escape, as the row with "\x1b[2J" tries.
            EXPECT_EQ(message.find_first_of("\n\x1b"), std::string::npos) << message;
            continue;
        }
        EXPECT_EQ(options.window_id_given, locker.given) << shown;
        EXPECT_EQ(options.window_id, locker.id) << shown;
        // True for --root without any ID as well, where window_id_given is false. Only the row
        // without arguments expects a window of the program's own.
        EXPECT_EQ(into_given_window(options), !locker.arguments.empty()) << shown;
    }
}

}  // namespace
}  // namespace korvel::platform
