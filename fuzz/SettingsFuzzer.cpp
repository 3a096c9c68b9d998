// libFuzzer target over the settings file's reader: any text, as a hand-edited settings file.
// A refusal is one line; the defaults the app prints read back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool defaultsRead = static_cast<bool>(app::ParseSettings(app::PrintDefaults()));
    if (!defaultsRead) __builtin_trap();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const app::SettingsParse parsed = app::ParseSettings(text);
    if (!parsed && (parsed.error.message.empty() || parsed.error.message.find('\n') != std::string::npos)) __builtin_trap();
    return 0;
}
