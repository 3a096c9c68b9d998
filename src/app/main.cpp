#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/App.h"

#ifndef ZELTO_ASSETS_DIR
#define ZELTO_ASSETS_DIR ""
#endif

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The assets are found beside the executable itself: argv[0] is only a name when the app was
    // started through PATH (a launcher's "Exec=zelto-face", a systemd unit).
    std::error_code ec;
    std::string executable = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec || executable.empty()) executable = argc > 0 ? argv[0] : "zelto-face";
    return app::Main(arguments, app::AppPaths{executable, ZELTO_ASSETS_DIR});
}
