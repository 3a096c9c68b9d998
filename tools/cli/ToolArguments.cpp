#include "ToolArguments.h"

#include <CLI/CLI.hpp>

#include <map>

namespace toolcli {
namespace {

std::string_view LongName(const Option& o) { return o.names.substr(o.names.rfind(',') + 1); }

const Option* Find(std::span<const Option> options, std::string_view name) {
    for (const Option& o : options) {
        if (LongName(o) == name || (o.names.starts_with(name) && o.names.size() > name.size() && o.names[name.size()] == ',')) {
            return &o;
        }
    }
    return nullptr;
}

}  // namespace

Arguments Read(std::span<const Option> options, std::span<const std::string_view> arguments, std::size_t positionals) {
    Arguments out;
    // CLI11 takes "--flag=value" as a flag's override and "--option=" as a missing value; the
    // tools take neither, so "--name=value" is split here and a missing value named.
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view arg = arguments[i];
        const auto eq = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
        const Option* option = Find(options, arg.substr(0, eq));
        if (!option) {
            tokens.emplace_back(arg);  // CLI11 leaves it over, and it is named as it was given
            continue;
        }
        tokens.emplace_back(LongName(*option));
        int needed = option->values;
        if (needed > 0 && eq != std::string_view::npos) {
            tokens.emplace_back(arg.substr(eq + 1));
            --needed;
        }
        for (; needed > 0; --needed) {
            if (i + 1 >= arguments.size()) {
                out.fault = Arguments::Fault::NoValue;
                out.faulty = LongName(*option);
                return out;
            }
            tokens.emplace_back(arguments[++i]);
        }
    }

    CLI::App cli;
    cli.set_help_flag();  // every tool's --help is its own text
    cli.allow_extras();
    std::map<const CLI::Option*, const Option*> rows;
    for (const Option& option : options) {
        CLI::Option* o = option.values == 0 ? cli.add_flag(std::string(option.names)) : cli.add_option(std::string(option.names));
        if (option.values > 0) o->expected(option.values)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        rows[o] = &option;
    }
    std::vector<std::string> reversed(tokens.rbegin(), tokens.rend());  // CLI11 takes its vector last first
    try {
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // Only an option of several values, one of which looks like an option to CLI11, gets
        // here ("--orientation-then 1 -x"); CLI11 names the option first.
        const std::string what = e.what();
        out.fault = Arguments::Fault::NoValue;
        out.faulty = what.substr(0, what.find(':'));
        return out;
    }
    for (const std::string& left : cli.remaining()) {
        if (left.starts_with("-") || out.positionals.size() >= positionals) {
            out.fault = Arguments::Fault::Unknown;
            out.faulty = left;
            out.positionals.clear();
            return out;
        }
        out.positionals.push_back(left);
    }
    // parse_order() names an option once for each value it took.
    std::map<const CLI::Option*, std::size_t> seen;
    for (const CLI::Option* o : cli.parse_order()) {
        const Option& row = *rows.at(o);
        const std::size_t at = seen[o]++;
        const auto count = static_cast<std::size_t>(row.values);
        if (count > 1 && at % count != 0) continue;
        Given given{LongName(row), {}};
        for (std::size_t k = 0; k < count && at + k < o->results().size(); ++k) given.values.push_back(o->results()[at + k]);
        out.given.push_back(std::move(given));
    }
    return out;
}

std::vector<std::string_view> ArgumentList(int argc, char** argv) {
    return std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace toolcli
