#pragma once
// Layout code for the developer diagnostics: the log file writer, the on-screen log panel with
// a button on each screen, and the statistics overlay with its toggle on the face screen. The
// app calls BuildDiagnostics once, after making its screens; a release build then shows and
// writes nothing (the components hide their own widgets), so the call needs no flavour test.
//
// The widgets get a canvas of their own on each screen, drawn over the screen's own widgets.
// Taps reach them through a UiInput; the scene needs exactly one (two would act twice on a tap).

#include <vector>

#include "dev/ExceptionLogger.h"
#include "dev/Logger.h"
#include "dev/StatsMenu.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Orbenix::Dev {

struct DiagnosticsLayout {
    int bufferSize = 4000;                        // characters the log panel keeps
    bool statsShownAtStart = false;               // the overlay's panel, until its toggle is tapped
    // Adds the scene's UiInput beside the loggers when the scene has none yet.
    bool addUiInput = true;
    int sortingOrder = 100;                       // above the screens' own canvases
    engine::Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;
    float fontSize = 22;                          // layout units, panel and overlay text
};

// One screen's part of the log panel.
struct LogPanelWidgets {
    engine::GameObject* canvas;                   // "DiagnosticsCanvas", under the screen's root
    engine::ui::Button* button;                   // opens and closes the panel
    engine::GameObject* panel;                    // hidden at start
    engine::ui::Text* label;                      // the Logger's label at labelIndex
    int labelIndex;
};

struct StatsOverlayWidgets {
    StatsMenu* statsMenu;                         // on "StatsMenu", which holds the two below
    engine::ui::Button* toggle;
    engine::GameObject* holder;                   // the StatsMenu's statsHolder
    engine::ui::Text* label;                      // the StatsMenu's statLabel
};

struct Diagnostics {
    engine::GameObject* holder;                   // "Diagnostics", under the run object
    ExceptionLogger* fileLogger;
    Logger* logPanel;
    std::vector<LogPanelWidgets> screens;         // the main screen's first, when there is one
    StatsOverlayWidgets statsOverlay;
};

// runObject must live for the whole run and stay active whichever screen shows (the link's
// object does): the loggers sit there so that the file keeps every message and the panel text
// carries over between screens. The log panel goes on mainScreen (if given) and faceScreen, the
// overlay on faceScreen. Nothing wakes until every reference is set.
Diagnostics BuildDiagnostics(engine::GameObject& runObject, engine::GameObject& faceScreen,
                             engine::GameObject* mainScreen = nullptr, const DiagnosticsLayout& layout = {});

}  // namespace Orbenix::Dev
