// A program's command line read against its table of options: long options
// (--name, --name=VALUE, --name VALUE), an alias each (-h, or the X-style
// -root that screen lockers pass), "--" ending the options. No program here
// takes operands, so any other word is refused. Portable: no system headers,
// so that every build of the show (a Windows one too) reads its options alike.
//
// One rule for an option given more than once: given again with the same
// value (or, for an option without one, given again) it is taken once;
// given again with another value it is refused, since one of the two would
// be dropped without a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::options {

enum class Takes : std::uint8_t {
    nothing,         // --name
    value,           // --name=VALUE or --name VALUE
    optional_value,  // --name or --name=VALUE
};

struct OptionSpec {
    std::string_view name;  // with its dashes: "--scale"
    Takes takes = Takes::nothing;
    std::string_view alias;              // another spelling, taken as a whole word ("-h", "-root"); empty: none
    std::string_view needs = "a value";  // what "--name needs ..." says when the value is missing
};

// The entries of a table, each field given.
constexpr OptionSpec flag(std::string_view name, std::string_view alias = {}) {
    return OptionSpec{name, Takes::nothing, alias, {}};
}
constexpr OptionSpec with_value(std::string_view name, std::string_view needs = "a value",
                                std::string_view alias = {}) {
    return OptionSpec{name, Takes::value, alias, needs};
}
constexpr OptionSpec with_optional_value(std::string_view name) {
    return OptionSpec{name, Takes::optional_value, {}, {}};
}

struct GivenOption {
    std::size_t option = 0;  // its index in the table
    std::string_view value;  // points into the arguments
    bool has_value = false;
};

enum class CommandOutcome : std::uint8_t { run, help, version, bad };

struct CommandLine {
    CommandOutcome outcome = CommandOutcome::run;
    std::vector<GivenOption> given;  // each option once, in the order first given
    std::string message;             // for bad: one line without the program's name
};

// The words of a program's command line after its name, as
// `read_command_line` takes them.
std::vector<std::string_view> arguments_after_name(int argc, char** argv);

// Reads `arguments` (those after the program's name) against `table`. The
// options named `help_option` and `version_option` (indices into `table`)
// win wherever they stand before "--", whatever else is wrong.
CommandLine read_command_line(std::span<const OptionSpec> table, const std::vector<std::string_view>& arguments,
                              std::size_t help_option, std::size_t version_option);

// Whether the option at `option` was given, and the entry if so.
const GivenOption* given_option(const CommandLine& line, std::size_t option);

// A value from the command line or the environment as a message shows it:
// cut after a few dozen bytes (at a character's start), so that however long
// it is the message stays a short line.
std::string shown(std::string_view value);

// `message` as one line that does nothing to a terminal: control
// characters as '?'.
std::string one_line(std::string message);

}  // namespace korvel::options
