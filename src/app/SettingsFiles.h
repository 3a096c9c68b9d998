#pragma once
// The settings files a run reads, each over the one before, and the command line over all:
//   1. the system's, /etc/zelto-face/settings.txt (what a board or kiosk is set up with);
//   2. the user's, $XDG_CONFIG_HOME/zelto-face/settings.txt, else ~/.config/zelto-face/settings.txt;
//   3. --settings FILE;
//   4. the command line's own options (--radio, --rotate ...).
// A key a later file names takes the place of an earlier file's; what no file names keeps its
// default. The two default files may be missing, which is silent; one that cannot be read or is
// bad is left out whole with one line that says why, and the others still count. A --settings
// file that cannot be read or is bad ends the run, as every file the command line names does.
//
// An option's key gives way to the option itself and to the command-line options that take its
// place (--demo, --scenario or --development-host for radio, --headless for window.kiosk, --quiet
// for log.level), and radio and start.demo are one choice: the later file's stands.

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Settings.h"
#include "platform/desktop/SettingsPlaces.h"
#include "shell/ShellTunables.h"

namespace app {

enum class SettingsOrigin { Default, SystemFile, UserFile, SettingsOption, CommandLine };

struct LoadedSettings {
    struct File {
        SettingsOrigin origin;
        std::string path;
        std::string state;  // "read", "not there", or why it was left out
    };
    shell::ShellTunables tunables;
    std::vector<File> files;  // the files looked at, in order
    // Where each key a file gave comes from (an index of files) and, for an option's key, the
    // value the files give it.
    std::map<std::string, std::size_t, std::less<>> from;
    std::map<std::string, std::string, std::less<>> optionValues;
    std::vector<std::string> warnings;  // a line for each default file left out
};

// Reads the files over the defaults and gives o what they set where its command line set
// nothing. False with the one-line reason when the --settings file cannot be read or is bad.
bool LoadSettings(Options& o, const platform::desktop::SettingsPlaces& places, LoadedSettings& out, std::string& error);

// The app's option keys for ReadSettingsText: SettingOptions(), checked by CheckSetting.
OptionKeys AppOptionKeys();

// --print-settings: a settings file with every key as this run has it and where it comes from.
std::string PrintSettings(const Options& o, const LoadedSettings& loaded);

}  // namespace app
