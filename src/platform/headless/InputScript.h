#pragma once
// Timed input for a run without a window: taps, presses, keys and sensor readings.
//
// One instruction a line; '#' starts a comment. Any line end works and a UTF-8 byte-order mark is
// skipped. Times are seconds of face time; positions are pixels from the top-left corner, as in
// the written frames.
//
//   at 1.5 tap 540 1200                a touch for one frame (also pointer button 0)
//   at 1.5 tap 540 1200 count 2        the second tap of a double tap
//   at 2 press 100 200 for 0.5         a touch held for 0.5 s
//   at 2 press 100 200 for 0.5 pressure 0.3
//   at 2 scroll 540 1200 -3            the wheel turned 3 notches toward the user at that point
//   at 2 key escape                    a key pressed for one frame
//   at 2 hold space for 1              a key held for 1 s
//   after 0.5 <instruction>            0.5 s after the line above (or after the start)
//   at 3 sensor battery 0.42           battery level 0..1, or -1 for unknown
//   at 3 sensor battery-status charging      unknown | charging | discharging | not-charging | full
//   at 3 sensor orientation portrait   unknown | portrait | portrait-upside-down | landscape-left | landscape-right
//   at 3 sensor heading 90             compass, degrees 0..360
//   at 3 sensor acceleration 0 0 -1    standard gravities
//   at 3 sensor user-acceleration 0.1 0 0
//   at 3 sensor location 52.37 4.89 2  latitude, longitude (degrees), altitude (metres)
//   at 5 quit                          end the run
//   # step 4.5 main the main screen    a frame to write and list; a "# step" line that does not
//                                      read like this is a fault, not a comment
//
// Keys: escape, space, return, backspace, tab, left, right, up, down, 0-9, a-z.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/Sensors.h"
#include "engine/TextLines.h"
#include "engine/TouchTracker.h"

namespace platform::headless {

class HeadlessSensors;

struct InputEvent {
    enum class Kind { Touch, Scroll, Key, Battery, BatteryStatus, Orientation, Heading, Acceleration, UserAcceleration,
                      Location, Quit };
    int line = 0;
    double time = 0;
    Kind kind = Kind::Quit;
    double duration = 0;              // touch or key: how long it is held; 0 for one frame
    engine::Vec2 position;            // touch or scroll, top-left pixels
    int tapCount = 1;
    float pressure = 1;               // 0..1 of the largest pressure
    engine::KeyCode key = engine::KeyCode::None;
    engine::Vec3 vector;              // accelerations; location as (latitude, longitude, altitude)
    float number = 0;                 // battery level, heading, scroll notches
    engine::BatteryStatus batteryStatus = engine::BatteryStatus::Unknown;
    engine::ScreenOrientation orientation = engine::ScreenOrientation::Unknown;
};

// A frame worth looking at, named by a "# step" line.
struct InputStep {
    int line = 0;
    double time = 0;           // seconds of face time
    std::string name;          // one word: main, preview, emotion1, ...
    std::string description;
};

struct InputScript {
    std::vector<InputEvent> events;  // in time order
    std::vector<InputStep> steps;    // in the order written
};

using InputScriptParse = engine::TextParse<InputScript>;  // the script, or the text's first fault

InputScriptParse ParseInputScript(std::string_view text);

// Plays a script into engine::Input and the headless sensors, one frame at a time.
class InputScriptPlayer {
public:
    InputScriptPlayer(InputScript script, HeadlessSensors& sensors);

    // Before the frame whose time will be `time`: ends what ended, begins what is due.
    void Apply(double time);
    bool quitRequested() const { return quit_; }
    bool finished() const;  // every event applied and released

private:
    struct HeldTouch {
        int pointer;
        double releaseTime;
    };
    struct HeldKey {
        engine::KeyCode key;
        double releaseTime;
    };

    InputScript script_;
    HeadlessSensors& sensors_;
    std::size_t next_ = 0;
    engine::TouchTracker tracker_;
    std::vector<HeldTouch> touches_;
    std::vector<HeldKey> keys_;
    int nextPointer_ = 0;
    bool quit_ = false;
    std::optional<engine::Vec2> scrollAt_;  // where this frame's wheel turns, bottom-left pixels
};

}  // namespace platform::headless
