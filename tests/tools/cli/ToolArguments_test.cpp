#include "ToolArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using toolcli::Arguments;

const toolcli::Option kOptions[] = {
    {"-h,--help", 0}, {"--quiet", 0}, {"--name", 1}, {"--then", 2},
};

// "name=a,b" for each option given, in order; the fault and what it names otherwise.
std::string Read(std::vector<std::string_view> args, std::size_t positionals = 0) {
    const Arguments a = toolcli::Read(kOptions, args, positionals);
    if (a.fault == Arguments::Fault::Unknown) return "unknown " + a.faulty;
    if (a.fault == Arguments::Fault::NoValue) return "no value " + a.faulty;
    std::string out;
    for (const auto& g : a.given) {
        out += (out.empty() ? "" : " ") + std::string(g.name);
        for (std::size_t i = 0; i < g.values.size(); ++i) out += (i == 0 ? "=" : ",") + g.values[i];
    }
    for (const auto& p : a.positionals) out += " [" + p + "]";
    return out;
}

TEST(ToolArguments, OptionsComeInTheirOrderWithTheirValuesAndFaultsAreNamed) {
    struct Case {
        std::vector<std::string_view> args;
        std::size_t positionals;
        const char* read;
    };
    const Case cases[] = {
        {{"--name", "a", "--quiet", "--name=b"}, 0, "--name=a --quiet --name=b"},
        {{"-h", "--quiet=yes"}, 0, "--help --quiet"},  // a flag's value is left out
        {{"--name", "--quiet", "--name="}, 0, "--name=--quiet --name="},
        {{"--then", "1.5", "up", "--then=2", "down"}, 0, "--then=1.5,up --then=2,down"},
        {{"DIR", "--quiet"}, 1, "--quiet [DIR]"},
        {{"--name"}, 0, "no value --name"},
        {{"--then", "1"}, 0, "no value --then"},
        {{"--bogus=3"}, 0, "unknown --bogus=3"},
        {{"-x"}, 1, "unknown -x"},
        {{"stray"}, 0, "unknown stray"},
        {{"one", "two"}, 1, "unknown two"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.args, c.positionals), c.read) << c.read;
}

}  // namespace
