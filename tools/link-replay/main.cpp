// zelto-link-replay: feeds a script of notifications and sensor readings to the link component
// and prints what it answered. See LinkReplay.h; `--development` adds the development log.

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Build.h"
#include "engine/Log.h"
#include "tools/link-replay/LinkReplay.h"

int main(int argc, char** argv) {
    bool development = false;
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        if (arg == "--development") {
            development = true;
        } else {
            std::cerr << "usage: zelto-link-replay [--development] < script\n";
            return 2;
        }
    }
    engine::Build::SetDevelopment(development);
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
