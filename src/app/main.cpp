#include <string_view>
#include <vector>

#include "app/App.h"

#ifndef ZELTO_ASSETS_DIR
#define ZELTO_ASSETS_DIR ""
#endif

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return app::Main(arguments, app::AppPaths{argc > 0 ? argv[0] : "zelto-face", ZELTO_ASSETS_DIR});
}
