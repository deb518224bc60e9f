#include "platform/options/command_options.h"

namespace korvel::options {
namespace {

CommandLine refused(std::string message) {
    CommandLine line;
    line.outcome = CommandOutcome::bad;
    line.message = one_line(std::move(message));
    return line;
}

// The option `word` names, as its long name (before any '=') or its alias;
// table.size() when none.
std::size_t option_named(std::span<const OptionSpec> table, std::string_view word, bool& by_alias) {
    const std::string_view name = word.substr(0, word.find('='));
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!table[i].alias.empty() && word == table[i].alias) {
            by_alias = true;
            return i;
        }
        if (word.starts_with("--") && name == table[i].name) {
            by_alias = false;
            return i;
        }
    }
    return table.size();
}

// The option as it was written, for a message.
std::string spelled(const OptionSpec& spec, const GivenOption& given) {
    return given.has_value ? std::string(spec.name) + "=" + shown(given.value) : std::string(spec.name);
}

}  // namespace

std::vector<std::string_view> arguments_after_name(int argc, char** argv) {
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

CommandLine read_command_line(std::span<const OptionSpec> table, const std::vector<std::string_view>& arguments,
                              std::size_t help_option, std::size_t version_option) {
    for (const std::string_view argument : arguments) {
        if (argument == "--") {
            break;
        }
        bool by_alias = false;
        const std::size_t option = option_named(table, argument, by_alias);
        if (option == table.size() || !(by_alias || argument == table[option].name)) {
            continue;
        }
        if (option == help_option) {
            return CommandLine{CommandOutcome::help, {}, {}};
        }
        if (option == version_option) {
            return CommandLine{CommandOutcome::version, {}, {}};
        }
    }
    CommandLine line;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (options_ended || argument.size() < 2 || !argument.starts_with("-")) {
            return refused("unexpected argument '" + shown(argument) + "' (see --help)");
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        bool by_alias = false;
        const std::size_t option = option_named(table, argument, by_alias);
        if (option == table.size()) {
            return refused("unknown option '" + shown(argument) + "' (see --help)");
        }
        const OptionSpec& spec = table[option];
        GivenOption given{option, {}, false};
        if (const std::size_t equals = argument.find('='); !by_alias && equals != std::string_view::npos) {
            given.value = argument.substr(equals + 1);
            given.has_value = true;
        }
        if (spec.takes == Takes::nothing && given.has_value) {
            return refused(std::string(spec.name) + " takes no value");
        }
        if (spec.takes == Takes::value && !given.has_value) {
            if (i + 1 == arguments.size()) {
                return refused(std::string(spec.name) + " needs " + std::string(spec.needs));
            }
            given.value = arguments[++i];
            given.has_value = true;
        }
        if (const GivenOption* earlier = given_option(line, option); earlier != nullptr) {
            if (earlier->has_value != given.has_value || earlier->value != given.value) {
                return refused(std::string(spec.name) + " is given twice, as " + spelled(spec, *earlier) + " and " +
                               spelled(spec, given));
            }
            continue;
        }
        line.given.push_back(given);
    }
    return line;
}

const GivenOption* given_option(const CommandLine& line, std::size_t option) {
    for (const GivenOption& given : line.given) {
        if (given.option == option) {
            return &given;
        }
    }
    return nullptr;
}

std::string shown(std::string_view value) {
    constexpr std::size_t most_shown = 40;
    if (value.size() <= most_shown) {
        return std::string(value);
    }
    std::size_t cut = most_shown;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0U) == 0x80U) {
        --cut;
    }
    return std::string(value.substr(0, cut)) + "...";
}

std::string one_line(std::string message) {
    for (char& c : message) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F) {
            c = '?';
        }
    }
    return message;
}

}  // namespace korvel::options
