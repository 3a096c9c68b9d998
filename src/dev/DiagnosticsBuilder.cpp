/*
 * Builds the widget trees of the log panels and the statistics overlay, wires their buttons to
 * Logger and StatsMenu, and wakes the whole set in a fixed order. Small helpers add one object
 * with its components and return a reference; AddLogPanel and AddStatsOverlay combine these into
 * one screen's widgets. Panels and buttons meet in Logger's lists: a label's index there is what
 * its button passes to OpenCloseDebugMenu. Each root is made inactive at once and activated only
 * at the end of BuildDiagnostics, so the components wake with their references set.
 */
#include "dev/DiagnosticsBuilder.h"

#include <string>

#include "engine/Color.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInput.h"

namespace Orbenix::Dev {

namespace {

using engine::GameObject;
using engine::Vec2;
namespace ui = engine::ui;

// Shared by AddButton and AddPanel: the panel's lower edge is computed from both values, so a
// change to either moves buttons and panels together.
constexpr Vec2 kButtonSize{150, 70};
constexpr float kMargin = 20;
// The log label is far taller than any panel: it rests on the panel's bottom (Logger moves it
// there), and the mask cuts off the oldest lines above.
constexpr float kLogLabelHeight = 4000;

const engine::Color kButtonColour{0.15f, 0.15f, 0.15f, 0.85f};
const engine::Color kPanelColour{0, 0, 0, 0.7f};
const engine::Color kTextColour{0.95f, 0.95f, 0.95f, 1};

// Adds a new transform rather than looking for one, so it is called once for an object, and not
// after a transform was added another way.
ui::RectTransform& Place(GameObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
    auto& t = o.AddComponent<ui::RectTransform>();
    t.anchorMin = anchorMin;
    t.anchorMax = anchorMax;
    t.pivot = pivot;
    t.anchoredPosition = position;
    t.sizeDelta = size;
    return t;
}

ui::Text& AddText(GameObject& o, const DiagnosticsLayout& layout, ui::TextAnchor alignment) {
    auto& text = o.AddComponent<ui::Text>();
    text.fontSize = layout.fontSize;
    text.color = kTextColour;
    text.alignment = alignment;
    return text;
}

// A button in a bottom corner of its parent (right: the bottom-right one), with its caption.
ui::Button& AddButton(GameObject& parent, const char* name, const char* caption, bool right,
                      const DiagnosticsLayout& layout) {
    GameObject& o = parent.CreateChild(name);
    const Vec2 corner{right ? 1.0f : 0.0f, 0};
    // One corner serves as both anchors and the pivot, so the position is the gap between the two
    // corners: x is 20 on the left and -20 on the right, and the button covers heights 20 to 90.
    Place(o, corner, corner, corner, {right ? -kMargin : kMargin, kMargin}, kButtonSize);
    auto& image = o.AddComponent<ui::Image>();
    image.color = kButtonColour;
    image.sprite = "RoundedRect";
    image.cornerRadius = 12;
    auto& button = o.AddComponent<ui::Button>();
    GameObject& captionObject = o.CreateChild("Caption");
    captionObject.AddComponent<ui::RectTransform>().Stretch();
    AddText(captionObject, layout, ui::TextAnchor::MiddleCenter).text = caption;
    return button;
}

// A panel over the area above the buttons, from left to right (shares of the width).
GameObject& AddPanel(GameObject& parent, const char* name, float left, float right) {
    GameObject& panel = parent.CreateChild(name);
    auto& t = Place(panel, {left, 0}, {right, 1}, {0.5f, 0.5f}, {}, {});
    // The offsets replace the empty position and size given to Place. The bottom one is 2 * 20 +
    // 70 = 110, which leaves one margin above the buttons' top at 90.
    t.SetOffsetMin({kMargin, 2 * kMargin + kButtonSize.y});
    t.SetOffsetMax({-kMargin, -kMargin});
    auto& background = panel.AddComponent<ui::Image>();
    background.color = kPanelColour;
    background.raycastTarget = false;  // the face under it still takes its taps
    return panel;
}

// The canvas stays inactive while widgets are added under it; BuildDiagnostics activates it once
// they are complete.
GameObject& AddCanvas(GameObject& screen, const DiagnosticsLayout& layout) {
    GameObject& o = screen.CreateChild("DiagnosticsCanvas");
    o.SetActive(false);
    auto& canvas = o.AddComponent<ui::Canvas>();
    canvas.sortingOrder = layout.sortingOrder;
    canvas.referenceResolution = layout.referenceResolution;
    canvas.matchWidthOrHeight = layout.matchWidthOrHeight;
    o.AddComponent<ui::RectTransform>().Stretch();
    return o;
}

// With besideOverlay the panel takes the left half of the width, because the statistics panel of
// the same canvas takes shares 0.5 to 1.
LogPanelWidgets AddLogPanel(GameObject& screen, Logger& logger, bool besideOverlay, const DiagnosticsLayout& layout) {
    GameObject& canvas = AddCanvas(screen, layout);
    // Read before the label is added, so it equals the label's position in the list: 0 for the
    // first panel, 1 for the second.
    const int index = static_cast<int>(logger.debugLabels.size());
    ui::Button& button = AddButton(canvas, "LogButton", "Log", false, layout);
    GameObject& panel = AddPanel(canvas, "LogPanel", 0, besideOverlay ? 0.5f : 1);
    panel.SetActive(false);
    GameObject& viewport = panel.CreateChild("Viewport");
    viewport.AddComponent<ui::RectTransform>().Stretch({12, 12}, {12, 12});
    viewport.AddComponent<ui::RectMask>();
    GameObject& labelObject = viewport.CreateChild("LogText");
    // The pivot is on the top edge and y equals the height, so the label's bottom lies at 4000 -
    // 4000 = 0. Logger finds the panel as the parent of this label's parent, so the nesting panel,
    // viewport, label must keep its depth.
    Place(labelObject, {0, 0}, {1, 0}, {0.5f, 1}, {0, kLogLabelHeight}, {0, kLogLabelHeight});
    ui::Text& label = AddText(labelObject, layout, ui::TextAnchor::LowerLeft);

    logger.debugPanelButtons.push_back(&button.gameObject());
    logger.debugLabels.push_back(&label);
    // The handler holds a reference to the logger and a copy of the index; the logger must exist
    // as long as the button can be clicked.
    button.onClick.Subscribe([&logger, index] { logger.OpenCloseDebugMenu(index); });
    return {&canvas, &button, &panel, &label, index};
}

// The toggle and the StatsMenu component sit on the root, beside the panel and not in it, so
// hiding the panel leaves both working, while deactivating the root hides everything.
StatsOverlayWidgets AddStatsOverlay(GameObject& canvas, const DiagnosticsLayout& layout) {
    GameObject& root = canvas.CreateChild("StatsMenu");
    root.SetActive(false);
    root.AddComponent<ui::RectTransform>().Stretch();
    ui::Button& toggle = AddButton(root, "StatsToggle", "Stats", true, layout);
    GameObject& holder = AddPanel(root, "StatsHolder", 0.5f, 1);
    holder.SetActive(layout.statsShownAtStart);
    GameObject& labelObject = holder.CreateChild("StatsText");
    labelObject.AddComponent<ui::RectTransform>().Stretch({12, 12}, {12, 12});
    ui::Text& label = AddText(labelObject, layout, ui::TextAnchor::UpperLeft);
    label.richText = false;  // packet and device texts are shown as they are

    auto& stats = root.AddComponent<StatsMenu>();
    stats.statLabel = &label;
    stats.statsHolder = &holder;
    toggle.onClick.Subscribe([&stats] { stats.OnClick(); });
    return {&stats, &toggle, &holder, &label};
}

}  // namespace

Diagnostics BuildDiagnostics(GameObject& runObject, GameObject& faceScreen, GameObject* mainScreen,
                             const DiagnosticsLayout& layout) {
    GameObject& holder = runObject.CreateChild("Diagnostics");
    holder.SetActive(false);
    auto& fileLogger = holder.AddComponent<ExceptionLogger>();
    auto& logger = holder.AddComponent<Logger>();
    logger.bufferSize = layout.bufferSize;
    if (layout.addUiInput && !runObject.scene().FindObjectOfType<ui::UiInput>(true)) holder.AddComponent<ui::UiInput>();

    Diagnostics made{&holder, &fileLogger, &logger, {}, {}};
    if (mainScreen) made.screens.push_back(AddLogPanel(*mainScreen, logger, false, layout));
    made.screens.push_back(AddLogPanel(faceScreen, logger, true, layout));
    // The face screen was added last, so back() is its canvas with or without a main screen.
    made.statsOverlay = AddStatsOverlay(*made.screens.back().canvas, layout);

    // Widgets first, loggers last: the panel component hides the buttons of a release build as
    // it wakes, and must find every one of them in place.
    made.statsOverlay.statsMenu->gameObject().SetActive(true);
    // The overlay's root was marked active while its canvas was still inactive, so StatsMenu can
    // wake only here, with the face screen's canvas.
    for (const LogPanelWidgets& screen : made.screens) screen.canvas->SetActive(true);
    holder.SetActive(true);
    return made;
}

}  // namespace Orbenix::Dev
