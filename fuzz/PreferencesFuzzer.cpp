// libFuzzer target over the preferences file's reader: any bytes where the app keeps its
// preferences (a file another build, an editor or a full disk left). What it reads it keeps, and
// what it saves reads back.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/FilePreferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Memory, where there is a file system in it: the preferences sync every save to disk.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    const std::filesystem::path dir = base / ("zelto-fuzz-preferences-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "preferences.txt";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    int volume = 0;
    {
        platform::files::FilePreferences prefs(path);
        volume = prefs.GetInt("volume", 7);
        prefs.SetInt("tour.seen", 1);
    }
    platform::files::FilePreferences again(path);
    if (again.GetInt("tour.seen", 0) != 1 || again.GetInt("volume", 7) != volume) __builtin_trap();
    std::filesystem::remove_all(dir, ec);
    return 0;
}
