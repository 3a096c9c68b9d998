#pragma once
// The app's tunables, read from one "key = value" text file. Every key has a documented default,
// so a missing file or a file that names only a few keys is fine; a bad file is refused whole with
// one message that names the line and the key.
//
// File format: one "key = value" a line; blank lines and lines starting with '#' are ignored, and
// " # ..." after a value is a comment.
// Numbers are decimal; colours are four bytes "R G B A" (0-255 each) or "#RRGGBBAA", and a list of
// colours separates them with commas; texts are the rest of the line, trimmed. PrintDefaults() writes a complete file with every key documented.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

using Colour = std::array<std::uint8_t, 4>;  // R, G, B, A

struct Settings {
    // Eye focus: the dongle's focus goals are clamped to these bounds. The defaults are the
    // ranges the dongle can read back (x -6..6, y -9..10).
    float focusXMin = -6, focusXMax = 6;
    float focusYMin = -9, focusYMax = 10;
    float focusSpeed = 1;          // after 1 / focusSpeed seconds a focus move completes in a frame
    float eyeTurnSpeed = 20;       // how fast the eyes turn toward their focus
    float dartInterval = 1;        // seconds between chances of a random eye dart

    // Colours the link does not set (it sets iris, eyelid, eyeball and pupil).
    Colour backgroundColour{12, 12, 16, 255};
    Colour highlightColour{255, 255, 255, 230};

    // Sound.
    int audioSources = 3;          // sounds that can play at once
    float volume = 1;

    // Links and contacts.
    std::string storeLink = "https://store.zelto.example/face/android";
    std::string otherStoreLink = "https://store.zelto.example/face/ios";
    std::string supportContact = "support@zelto.example";

    // Text.
    std::string fontFile;          // empty: the system's DejaVu Sans

    // The app shell and preview mode.
    int previewRequiredClicks = 5;    // taps on the title's hidden control that enter preview mode
    float previewDemoModeTime = 30;   // seconds without input on the main screen before preview mode
    // The iris colours that taps step through in preview mode.
    std::vector<Colour> previewEyeColours{{250, 150, 5, 255}, {26, 140, 255, 255}, {51, 204, 89, 255}, {217, 51, 153, 255}};
    float menuMinTimeActive = 4;      // seconds without input before the face screen's buttons fade
    float bannerSeconds = 2.5f;       // how long a banner message stays up
    int statsShownAtStart = 0;        // development builds: 1 opens the statistics overlay at start

    // Linux sensors: degrees east of true north that magnetic north lies here; 0 keeps the
    // compass on magnetic north.
    float compassDeclination = 0;
};

struct SettingsParse {
    std::optional<Settings> settings;  // set when the text is good
    int line = 0;                      // the faulty line (0: the file as a whole)
    std::string message;               // one line naming the key and the fault
};

SettingsParse ParseSettings(std::string_view text);

// A settings file holding every key at its default, each with a comment saying what it does.
std::string PrintDefaults();

}  // namespace app
