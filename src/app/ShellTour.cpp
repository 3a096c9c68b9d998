/*
 * Writes an input script that taps through the app's screens and marks the moments worth a frame.
 * The tap positions come from the live widgets, read once while the script is built, so the
 * screens must already be laid out at the size the script will be played at. A running time t
 * carries through the function, and each tap and step is placed relative to it.
 */
#include "app/ShellTour.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "shell/ShellLayout.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

namespace app {
namespace {

// A widget's centre in the script's pixels: from the top-left corner.
struct Point {
    int x, y;
};
Point CentreOf(const engine::Component& widget) {
    const auto* t = widget.gameObject().GetComponent<engine::ui::RectTransform>();
    const auto c = t ? t->pixelRect().center() : engine::Vec2{};
    // The engine measures y from the bottom and the script from the top: at height 800, a centre
    // at y 700 becomes 100.
    return {static_cast<int>(std::lround(c.x)), static_cast<int>(std::lround(static_cast<float>(engine::Screen::height()) - c.y))};
}

class Script {
public:
    void Tap(double at, Point p) { Line("at %.2f tap %d %d", at, p.x, p.y); }
    void Step(double at, const char* name, const char* description) { Line("# step %.2f %s %s", at, name, description); }
    void Quit(double at) { Line("at %.2f quit", at); }
    void Comment(const char* text) { text_ += std::string("# ") + text + "\n"; }
    std::string text() const { return text_; }

private:
    template <typename... Args>
    void Line(const char* format, Args... args) {
        // Longer lines would be cut at 159 characters.
        char line[160];
        std::snprintf(line, sizeof line, format, args...);
        text_ += line;
        text_ += '\n';
    }
    std::string text_;
};

}  // namespace

std::string ShellTourScript(const shell::ShellScreens& s, int requiredClicks, double* endTime) {
    constexpr double kTapGap = 0.3;    // taps on the title, quick as a user's
    constexpr double kFaceGap = 2.0;   // face taps, slow enough to see each blend (and keep the menu up)
    constexpr double kSettle = 1.5;    // from a face tap to its frame, once the blend has settled
    Script script;
    script.Comment("The app's own tour: main screen, preview mode, three moods, two eye colours, back.");
    script.Step(1.0, "main", "the main screen with its first-run help tour");

    double t = 1.5;
    const Point title = CentreOf(*s.hiddenPreviewControl);
    // The gap is also added after the last tap: five clicks run from 1.5 to 2.7 and leave t at
    // 3.0, so the preview step falls at 3.7.
    for (int i = 0; i < requiredClicks; ++i, t += kTapGap) script.Tap(t, title);
    t += 0.7;
    script.Step(t, "preview", "preview mode: the face with its preview label");

    const Point mood = CentreOf(*s.emotionTapArea);
    const Point colour = CentreOf(*s.colourTapArea);
    static const char* const kMoods[] = {"emotion1", "emotion2", "emotion3"};
    static const char* const kColours[] = {"colour1", "colour2"};
    for (const char* name : kMoods) {
        t += 0.5;
        script.Tap(t, mood);
        script.Step(t + kSettle, name, "a tap on the face's left half: the next mood");
        // Each round adds kFaceGap in total. From 3.7, the tap is at 4.2, its step at 5.7, and t
        // ends at 5.7.
        t += kFaceGap - 0.5;
    }
    for (const char* name : kColours) {
        t += 0.5;
        script.Tap(t, colour);
        script.Step(t + kSettle, name, "a tap on the face's right half: the next eye colour");
        t += kFaceGap - 0.5;
    }
    t += 0.5;
    script.Tap(t, CentreOf(*s.backButton));
    script.Step(t + 1.0, "back", "back on the main screen");
    // A caller that takes the end time gets no quit line and has to end the run itself. Either way
    // the end comes half a second after the last step.
    if (endTime) {
        *endTime = t + 1.5;
    } else {
        script.Quit(t + 1.5);
    }
    return script.text();
}

}  // namespace app
