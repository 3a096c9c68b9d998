#pragma once
// The tools' command lines, read by CLI11 one way for all of them: "--name value" and
// "--name=value" alike, a value taken whatever it looks like, a flag's "=value" left out. A tool
// gets the options in the order they came and checks their values in that order, so the first bad
// one is the one it names, in its own words.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace toolcli {

struct Option {
    std::string_view names;  // as CLI11 takes them: "--scenario", "-h,--help"
    int values = 0;          // how many it takes: 0 for a flag
};

struct Given {
    std::string_view name;  // the long name, as the table has it
    std::vector<std::string> values;
};

struct Arguments {
    enum class Fault { None, Unknown, NoValue };
    std::vector<Given> given;             // in the order they came
    std::vector<std::string> positionals; // the arguments that are no option, in order
    Fault fault = Fault::None;
    std::string faulty;  // Unknown: the argument as given; NoValue: the option's long name
    explicit operator bool() const { return fault == Fault::None; }
};

// positionals: how many arguments that are no option the tool takes; one more, or one that starts
// with "-", is an unknown argument.
Arguments Read(std::span<const Option> options, std::span<const std::string_view> arguments, std::size_t positionals = 0);

// argv past the program's name, as the tools pass it on.
std::vector<std::string_view> ArgumentList(int argc, char** argv);

}  // namespace toolcli
