#pragma once
// Every tunable of the app with its one default. The settings file reads into this struct (a
// file names only the keys it changes), ShellLayout::Build applies it to both screens, and the
// app takes what is not the layout's (volume, background colour, font) from the same struct.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Math.h"
#include "face/FaceScreenBuilder.h"

namespace shell {

using Colour = std::array<std::uint8_t, 4>;  // R, G, B, A

inline engine::Color ToColor(const Colour& c) { return engine::Color::FromBytes(c[0], c[1], c[2], c[3]); }

struct ShellTunables {
    // The face: sounds that can play at once, and the bounds the dongle's focus goals are
    // clamped to (the ranges the dongle can read back, x -6..6, y -9..10) and their speed.
    Orbenix::Face::FaceScreenBuilder::Layout face;
    float eyeTurnSpeed = 20;       // how fast the eyes turn toward their focus
    float dartInterval = 1;        // seconds between chances of a random eye dart
    // The eyes, centred: the share of the screen's width (or height, where that is tighter) the
    // pair spans, and the distance between their centres in eyeball diameters, for a landscape and
    // a portrait screen (closer in portrait, where the width is the short side and limits them).
    float eyeSize = 0.9f;
    float eyeSpacing = 1.5f;
    float eyeSpacingPortrait = 1.2f;

    // Colours the link does not set (it sets iris, eyelid, eyeball and pupil).
    Colour backgroundColour{12, 12, 16, 255};
    Colour highlightColour{255, 255, 255, 230};

    float volume = 1;              // loudness of every sound, 0 to 1

    // Links and contacts.
    std::string storeLink = "https://store.zelto.example/face/android";
    std::string otherStoreLink = "https://store.zelto.example/face/ios";
    std::string supportContact = "support@zelto.example";
    std::string autoConnect = "off";  // the chooser connects by itself: off, last, or a dongle's name

    std::string fontFile;          // empty: the system's DejaVu Sans

    // The app shell and preview mode.
    int requiredClicks = 5;        // taps on the title's hidden control that enter preview mode
    float demoModeTime = 30;       // seconds without input on the main screen before preview mode
    // The iris colours that taps step through in preview mode; the first is the face's own.
    std::vector<Colour> eyeColours{{250, 150, 5, 255}, {26, 140, 255, 255}, {51, 204, 89, 255}, {217, 51, 153, 255}};
    float minTimeActive = 4;       // seconds without input before the face screen's buttons fade
    float bannerSeconds = 2.5f;    // how long a banner message stays up
    int statsShownAtStart = 0;     // development builds: 1 opens the statistics overlay at start

    // Read by the backends the app picks, not by the layout.
    float compassDeclination = 0;  // Linux sensors: degrees east of true north of magnetic north here
    float supervisionTimeout = 6;  // loopback radio: seconds a connected dongle may stay silent
    int recordMaxMiB = 64;         // --record: the recording stops, with a log line, past this size

    // Not in the settings file: the build's version and the layout's own units.
    std::string version = "0.0.0";                // shown at the foot of the main screen
    engine::Vec2 referenceResolution{1280, 720};  // the screen size the layout units are made for

    friend bool operator==(const ShellTunables&, const ShellTunables&) = default;
};

}  // namespace shell
