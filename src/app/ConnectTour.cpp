/*
 * Writes a timed input script as text: step lines that mark moments, and taps aimed at where the
 * widgets are on the screen right now. A clock moves on from start while the text grows, so the
 * layout and the screen size must be settled before the call. A null widget loses its tap, but
 * later times do not shift.
 */
#include "app/ConnectTour.h"

#include <cmath>
#include <cstdio>

#include "shell/ShellLayout.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "gui/DongleChooserLayout.h"

namespace app {
namespace {

struct Point {
    int x, y;  // pixels from the top-left, as input scripts give them
};

// UI rectangles count y upwards from the bottom, taps count it downwards from the top: on a screen
// 720 high, y 700 becomes 20.
Point FromBottomLeft(engine::Vec2 p) {
    return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(static_cast<float>(engine::Screen::height()) - p.y))};
}

Point CentreOf(const engine::GameObject& o) {
    const auto* t = o.GetComponent<engine::ui::RectTransform>();
    return FromBottomLeft(t ? t->pixelRect().center() : engine::Vec2{});
}

// Where the first entry of the list goes: the top band of the entries' rectangle.
Point FirstEntry(const engine::GameObject& entries) {
    const auto* t = entries.GetComponent<engine::ui::RectTransform>();
    if (!t) return {0, 0};
    const engine::ui::Rect r = t->pixelRect();
    // The entry height is in layout units, so it is scaled to screen pixels before half of it
    // comes off the top edge.
    const float scale = t->scaleFactor({static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())});
    return FromBottomLeft({r.center().x, r.yMax() - 0.5f * Orbenix::GUI::DongleChooserLayout::kEntryHeight * scale});
}

// The format must take one double and then one string. Text past 199 characters is cut, its
// newline included.
void Line(std::string& out, const char* format, double at, const char* rest) {
    char line[200];
    std::snprintf(line, sizeof line, format, at, rest);
    out += line;
}

void Tap(std::string& out, double at, Point p) {
    char line[64];
    std::snprintf(line, sizeof line, "at %.2f tap %d %d\n", at, p.x, p.y);
    out += line;
}

}  // namespace

// With start 0 the steps fall at 3, 7, 11 and 13, the taps at 3.5, 4.0, 11.5 and 12.2, and endTime
// is 14.
std::string ConnectTourScript(const shell::ShellScreens& s, const Orbenix::GUI::DongleChooserParts& d,
                              double start, double& endTime) {
    std::string out = "# Connecting: the first dongle listed, Connect, the face it drives, Back.\n";
    double t = start + 3.0;  // the search that starts with the main screen has found the dongles
    Line(out, "# step %.2f dongles %s\n", t, "the main screen listing the dongles found");
    if (d.entries) Tap(out, t + 0.5, FirstEntry(*d.entries));
    if (d.connectButton) Tap(out, t + 1.0, CentreOf(d.connectButton->gameObject()));
    t += 4.0;
    Line(out, "# step %.2f connected %s\n", t, "the face, driven by the dongle");
    t += 4.0;
    Line(out, "# step %.2f driven %s\n", t, "the dongle still driving the face");
    if (s.emotionTapArea) Tap(out, t + 0.5, CentreOf(s.emotionTapArea->gameObject()));
    if (s.backButton) Tap(out, t + 1.2, CentreOf(s.backButton->gameObject()));
    t += 2.0;
    Line(out, "# step %.2f disconnected %s\n", t, "back on the main screen: Device disconnected.");
    endTime = t + 1.0;
    return out;
}

}  // namespace app
