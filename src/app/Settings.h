#pragma once
// A settings file: the app's tunables (shell::ShellTunables, where each default is) and the
// options a robot keeps from run to run (its radio, its window: the options with a SettingKey)
// as "key = value" lines. A file that names only a few keys is fine; a bad file is refused whole
// with one message that names the line and the key. Which files are read, and in what order, is
// SettingsFiles.h's.
//
// File format: one "key = value" a line; blank lines and lines starting with '#' are ignored, and
// " # ..." after a value is a comment.
// Numbers are decimal; colours are four bytes "R G B A" (0-255 each) or "#RRGGBBAA", and a list of
// colours separates them with commas; texts are the rest of the line, trimmed. PrintDefaults()
// writes a complete file with every key documented.

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/RowOptions.h"
#include "engine/TextLines.h"
#include "shell/ShellTunables.h"

namespace app {

// The options' keys a file may hold besides the tunables (the app's are SettingOptions() with
// CheckSetting), and how a value of one is checked.
struct OptionKeys {
    std::span<const SettingOption> options;
    Problem (*check)(const SettingOption& option, const std::string& value) = nullptr;
};

// What one file sets.
struct SettingsText {
    shell::ShellTunables tunables;  // over the ones it was read over
    std::vector<std::string> keys;  // every key it names, in its order
    // The options' keys it names, with their values as written ("window.rotate" -> "90").
    std::map<std::string, std::string, std::less<>> options;
};

// A file's settings when the whole file is good, else its first fault (line 0: the file as a whole).
engine::TextParse<SettingsText> ReadSettingsText(std::string_view text, const shell::ShellTunables& over,
                                                 const OptionKeys& keys = {});

// The tunables when the whole file is good, else its first fault.
using SettingsParse = engine::TextParse<shell::ShellTunables>;

// Reads a settings file of tunables over the defaults: what the file does not name keeps its default.
SettingsParse ParseSettings(std::string_view text);

// Every key, each with a comment saying what it does and one saying where its value comes from
// (originOf), after the header's comment lines: a settings file that gives the same settings.
// optionValue is an option key's value as a file would give it.
std::string PrintSettings(std::string_view header, const shell::ShellTunables& tunables,
                          std::span<const SettingOption> options,
                          const std::function<std::string(const SettingOption&)>& optionValue,
                          const std::function<std::string(std::string_view key)>& originOf);

// A settings file holding every tunable, and every option's key given, at its default.
std::string PrintDefaults(std::span<const SettingOption> options = {});

}  // namespace app
