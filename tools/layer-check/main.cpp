// zelto-layer-check SRC: exit 0 when every include under SRC keeps to the declared layers,
// else one line per offending include on stderr and exit 1.
#include <cstdio>
#include <string_view>
#include <vector>

#include "ToolArguments.h"

#include "tools/layer-check/LayerCheck.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args = toolcli::ArgumentList(argc, argv);
    const toolcli::Arguments read = toolcli::Read({}, args, 1);
    if (!read || read.positionals.size() != 1) {
        std::fprintf(stderr, "usage: zelto-layer-check SOURCE_DIR\n");
        return 2;
    }
    const auto problems = layercheck::Check(read.positionals[0]);
    for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    return problems.empty() ? 0 : 1;
}
