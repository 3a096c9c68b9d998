#pragma once
// The settings file: the app's tunables (shell::ShellTunables, where each default is) as
// "key = value" lines. A missing file or a file that names only a few keys is fine; a bad file is
// refused whole with one message that names the line and the key.
//
// File format: one "key = value" a line; blank lines and lines starting with '#' are ignored, and
// " # ..." after a value is a comment.
// Numbers are decimal; colours are four bytes "R G B A" (0-255 each) or "#RRGGBBAA", and a list of
// colours separates them with commas; texts are the rest of the line, trimmed. PrintDefaults()
// writes a complete file with every key documented.

#include <optional>
#include <string>
#include <string_view>

#include "engine/TextLines.h"
#include "shell/ShellTunables.h"

namespace app {

// The tunables when the whole file is good, else its first fault (line 0: the file as a whole).
using SettingsParse = engine::TextParse<shell::ShellTunables>;

// Reads a settings file over the defaults: what the file does not name keeps its default.
SettingsParse ParseSettings(std::string_view text);

// A settings file holding every key at its default, each with a comment saying what it does.
std::string PrintDefaults();

}  // namespace app
