// libFuzzer target over the settings file's reader: any text, as a hand-edited settings file.
// A refusal is one line; the defaults the app prints read back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Settings.h"

namespace {

// Option keys of both kinds, as the app's rows declare theirs, and a check that refuses a value
// the way an option's own check would: in one line.
const app::SettingOption kOptions[] = {
    {{"radio", "", "auto"}, "--radio", false, "the radio"},
    {{"start.demo", "", ""}, "--demo", true, "the demo"},
    {{"window.rotate", "", "0"}, "--rotate", false, "the rotation"},
};

app::Problem Check(const app::SettingOption& option, const std::string& value) {
    if (option.flag && !app::ParseOnOff(value)) return std::string(option.setting.key) + " needs on or off";
    if (value.find(' ') != std::string::npos) return std::string(option.setting.key) + " takes one word";
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool defaultsRead = static_cast<bool>(app::ParseSettings(app::PrintDefaults())) &&
                                     static_cast<bool>(
                                         app::ReadSettingsText(app::PrintDefaults(kOptions), {}, {kOptions, Check}));
    if (!defaultsRead) __builtin_trap();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const app::SettingsParse parsed = app::ParseSettings(text);
    if (!parsed && (parsed.error.message.empty() || parsed.error.message.find('\n') != std::string::npos)) __builtin_trap();
    const auto withOptions = app::ReadSettingsText(text, {}, {kOptions, Check});
    if (!withOptions && (withOptions.error.message.empty() || withOptions.error.message.find('\n') != std::string::npos)) {
        __builtin_trap();
    }
    return 0;
}
