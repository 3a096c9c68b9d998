#pragma once
// What the user's files hold (the settings, a scenario, an input script), read and checked, and
// where the assets are. Bad input gives one line naming the file, the line and the fault.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "platform/headless/InputScript.h"
#include "platform/radio/Scenario.h"
#include "shell/ShellTunables.h"

namespace app {

// What the files the user named hold, read and checked, and where the assets are.
struct Inputs {
    shell::ShellTunables settings;                      // the settings files' (LoadSettings)
    std::vector<std::string> settingsFiles;             // the ones read
    std::optional<platform::radio::Scenario> scenario;  // a scripted dongle's
    std::string scenarioName = "the built-in demo";
    std::optional<platform::headless::InputScript> inputScript;
    std::string inputScriptText;
    std::filesystem::path assetsDir;
};

// The scenario and the input script the user named, and the assets (in.settings is the settings
// files', SettingsFiles.h). False with the one-line reason.
bool ReadInputs(const Options& o, const AppPaths& paths, Inputs& in, std::string& error);

}  // namespace app
