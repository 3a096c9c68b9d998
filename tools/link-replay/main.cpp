// zelto-link-replay: feeds a script of notifications and sensor readings to the link component
// and prints what it answered. See LinkReplay.h; `--development` adds the development log.

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ToolArguments.h"

#include "engine/Build.h"
#include "engine/Log.h"
#include "tools/link-replay/LinkReplay.h"

int main(int argc, char** argv) {
    constexpr toolcli::Option kOptions[] = {{"--development", 0}};
    const std::vector<std::string_view> args = toolcli::ArgumentList(argc, argv);
    const toolcli::Arguments read = toolcli::Read(kOptions, args);
    if (!read) {
        std::cerr << "usage: zelto-link-replay [--development] < script\n";
        return 2;
    }
    engine::Build::SetDevelopment(!read.given.empty());
    engine::Build::SetDevelopmentHost(false);
    engine::StderrLogSink logToStderr;

    bool malformed = false;
    {
        zelto::tools::LinkReplay replay(std::cout, std::cerr);
        std::string line;
        int lineNumber = 0;
        while (std::getline(std::cin, line)) {
            ++lineNumber;
            if (!replay.HandleLine(line, lineNumber)) malformed = true;
        }
    }
    std::cout.flush();
    return malformed ? 1 : 0;
}
