/*
 * Layers up to three settings files over the defaults, the system's, then the user's, then the one
 * given with --settings, and applies the resulting option values to Options unless the command
 * line has decided that key. While loading, LoadSettings records what became of each file and
 * which file last set each key. PrintSettings works from that record, so it needs a LoadedSettings
 * that LoadSettings has filled for the same Options. Both ask DecidedBy, which keeps the printed
 * origins in step with what was applied.
 */
#include "app/SettingsFiles.h"

#include <filesystem>
#include <system_error>

#include "app/Settings.h"
#include "engine/Log.h"
#include "engine/TextLines.h"
#include "platform/files/PosixUserFiles.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The command-line options that take a key's place besides its own option.
struct StandIn {
    std::string_view key;
    std::string_view options[3];
};
const StandIn kStandIns[] = {
    {"radio", {"--demo", "--scenario", "--development-host"}},
    {"start.demo", {"--radio", "--scenario", {}}},
    {"window.kiosk", {"--headless", "--input-script", {}}},
    {"log.level", {"--quiet", {}, {}}},
};

// The option of the command line that decides key, or nothing.
std::optional<std::string_view> DecidedBy(const Options& o, const SettingOption& setting) {
    if (o.given.contains(setting.option)) return setting.option;
    for (const StandIn& s : kStandIns) {
        if (s.key != setting.setting.key) continue;
        for (std::string_view option : s.options) {
            // Unused slots of the table are empty and must be skipped.
            if (!option.empty() && o.given.contains(option)) return option;
        }
    }
    return std::nullopt;
}

std::string_view FileName(SettingsOrigin origin) {
    switch (origin) {
        case SettingsOrigin::SystemFile: return "the system's file";
        case SettingsOrigin::UserFile: return "the user's file";
        case SettingsOrigin::SettingsOption: return "--settings";
        default: return "";
    }
}

}  // namespace

OptionKeys AppOptionKeys() { return {SettingOptions(), CheckSetting}; }

bool LoadSettings(Options& o, const platform::desktop::SettingsPlaces& places, LoadedSettings& out, std::string& error) {
    out = LoadedSettings{};
    // Files are listed from weakest to strongest. Positions in this list are stored in out.from,
    // so it must not be reordered later; it is also complete before the loop takes references into
    // it.
    if (!places.system.empty()) out.files.push_back({SettingsOrigin::SystemFile, places.system.string(), ""});
    if (!places.user.empty()) out.files.push_back({SettingsOrigin::UserFile, places.user.string(), ""});
    if (o.settingsFile) out.files.push_back({SettingsOrigin::SettingsOption, *o.settingsFile, ""});

    platform::files::PosixUserFiles userFiles;
    std::map<std::string, std::size_t, std::less<>> optionFrom;
    for (std::size_t i = 0; i < out.files.size(); ++i) {
        LoadedSettings::File& file = out.files[i];
        const bool named = file.origin == SettingsOrigin::SettingsOption;
        // Only a file that is not there is silent: one behind a folder this user may not enter is
        // read, and the reader says why it cannot be.
        std::error_code ec;
        // symlink_status does not follow a link, so a link to a missing target counts as present
        // and goes on to be read. A file named with --settings skips this test: its absence is an
        // error, not silence.
        if (!named && fs::symlink_status(file.path, ec).type() == fs::file_type::not_found) {
            file.state = "not there";
            continue;
        }
        std::string text, why;
        engine::TextParse<SettingsText> parsed;
        if (userFiles.Read(file.path, "settings file", text, why)) {
            // Read over the result so far, so a later file changes only the keys it names.
            // out.tunables is replaced only after success, and a bad file leaves it as it was.
            parsed = ReadSettingsText(text, out.tunables, AppOptionKeys());
            if (!parsed) why = engine::FormatTextError(file.path, parsed.error);
        }
        // An unreadable file and one with a fault both end up here, with why holding the message.
        // Only the file named with --settings stops the load.
        if (!parsed) {
            if (named) {
                error = why;
                return false;
            }
            // The face still starts, with the other files' settings: a kiosk that stopped for
            // a typo would show nothing at all.
            file.state = "left out: " + engine::OneLine(why);
            out.warnings.push_back(engine::OneLine(why) + "; that file is left out, the other settings stand");
            continue;
        }
        file.state = "read";
        out.tunables = std::move(parsed.value->tunables);
        // A later file's index replaces an earlier one's, matching the value that stands.
        for (const std::string& key : parsed.value->keys) out.from.insert_or_assign(key, i);
        for (auto& [key, value] : parsed.value->options) {
            out.optionValues.insert_or_assign(key, value);
            optionFrom.insert_or_assign(key, i);
        }
    }

    // radio and start.demo are one choice: the later file's stands.
    const auto demo = out.optionValues.find("start.demo");
    const auto radio = out.optionValues.find("radio");
    // With start.demo off there is nothing to settle, and both values stay.
    if (demo != out.optionValues.end() && radio != out.optionValues.end() && ParseOnOff(demo->second) == true) {
        // With radio in file 0 and start.demo on in file 1, radio is dropped; the other way round,
        // the demo is. Equal indices mean one file set both, which the reader lets through only
        // for an empty or "auto" radio, and then the demo stays.
        if (optionFrom["radio"] > optionFrom["start.demo"]) {
            out.optionValues.erase(demo);
        } else {
            out.optionValues.erase(radio);
        }
    }
    for (const SettingOption& setting : SettingOptions()) {
        const auto value = out.optionValues.find(setting.setting.key);
        if (value == out.optionValues.end()) {
            // Given way to the other of its choice above.
            if (const auto from = out.from.find(setting.setting.key); from != out.from.end()) out.from.erase(from);
            continue;
        }
        // The file's value stays in out.optionValues but is not applied, so the command line wins.
        if (DecidedBy(o, setting)) continue;
        ApplySetting(o, setting, value->second);
    }
    return true;
}

std::string PrintSettings(const Options& o, const LoadedSettings& loaded) {
    std::string header =
        "# zelto-face settings as this run has them, each with where its value comes from. Read in turn, each\n"
        "# over the one before, and the command line over all:\n";
    for (const LoadedSettings::File& file : loaded.files) {
        header += "#   " + std::string(FileName(file.origin)) + " " + engine::Quoted(file.path) + ": " + file.state + "\n";
    }
    auto fileOf = [&](std::string_view key) -> const LoadedSettings::File* {
        const auto it = loaded.from.find(key);
        return it == loaded.from.end() ? nullptr : &loaded.files[it->second];
    };
    auto origin = [&](std::string_view key) -> std::string {
        for (const SettingOption& setting : SettingOptions()) {
            // A tunable's key matches no option, so it goes on to the file lookup below.
            if (setting.setting.key != key) continue;
            if (const auto option = DecidedBy(o, setting)) {
                std::string line = "the command line (" + std::string(*option);
                // at() cannot miss, since DecidedBy returns only options found in o.given. An
                // option with a value shows both, as in "the command line (--bus ADDRESS)".
                if (const std::string& v = o.given.at(std::string(*option)); !v.empty()) line += " " + v;
                return line + ")";
            }
        }
        const LoadedSettings::File* file = fileOf(key);
        if (!file) return "default";
        return std::string(FileName(file->origin)) + " " + engine::Quoted(file->path);
    };
    auto value = [&](const SettingOption& setting) -> std::string {
        if (const auto option = DecidedBy(o, setting)) {
            if (setting.option == "--log-level") return engine::LogLevelName(o.logLevel);  // --quiet's too
            const std::string& given = o.given.at(std::string(*option));
            // A scenario stays on the command line (a file's radio takes none), like --scenario's.
            const bool scenario = setting.option == "--radio" && given.find(':') != std::string::npos;
            if (*option == setting.option && !scenario) return setting.flag ? "on" : given;
            // Another option took its place: the file's value says nothing about this run.
            return setting.flag ? "off" : std::string(setting.setting.shownDefault);
        }
        // A value left empty in a file is shown as the option's default.
        if (const auto it = loaded.optionValues.find(setting.setting.key);
            it != loaded.optionValues.end() && !it->second.empty()) {
            return setting.flag ? (ParseOnOff(it->second) == true ? "on" : "off") : it->second;
        }
        return setting.flag ? "off" : std::string(setting.setting.shownDefault);
    };
    // Calls the overload from Settings.h that takes five arguments. The lambdas hold references to
    // locals, so they must not outlive this call.
    return PrintSettings(header, loaded.tunables, SettingOptions(), value, origin);
}

}  // namespace app
