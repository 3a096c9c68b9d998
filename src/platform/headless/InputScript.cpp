/*
 * Turns a text script into timed input events and named steps, then plays the events into the
 * engine's input and the headless sensors frame by frame. Parsing goes line by line; the helpers
 * throw a Fault at the first thing they cannot accept, and ParseInputScript turns it into a failed
 * result with the line number. Events are stored in order of time, never going back, and the
 * player depends on that: it walks them with a single index. Each Apply first lets go of what is
 * due, then applies new events, then publishes touches and the pointer.
 */
#include "platform/headless/InputScript.h"

#include <cstdio>
#include <span>
#include <utility>

#include "engine/TextLines.h"
#include "platform/headless/HeadlessSensors.h"

namespace platform::headless {
namespace {

using engine::KeyCode;
using Kind = InputEvent::Kind;

// Thrown by the parsing helpers and caught in ParseInputScript, so it does not leave this file.
// The message carries no line number; the catch adds it.
struct Fault {
    std::string message;
};

using engine::Quoted;

// Throws rather than falling back to a default, so a mistyped number stops the script. The message
// is built from the same limits that were checked: for x it ends in "from 0 to 8192".
double Real(std::string_view token, double low, double high, const char* what) {
    if (auto v = engine::ParseReal(token, low, high)) return *v;
    char range[64];
    std::snprintf(range, sizeof range, "%g to %g", low, high);
    throw Fault{std::string(what) + " " + Quoted(token) + " is not a number from " + range};
}

// Named keys are tried first, then single characters. Case matters: "a" is a key, "A" is a fault.
KeyCode Key(std::string_view name) {
    static constexpr std::pair<std::string_view, KeyCode> kNamed[] = {
        {"escape", KeyCode::Escape}, {"space", KeyCode::Space},   {"return", KeyCode::Return},
        {"backspace", KeyCode::Backspace}, {"tab", KeyCode::Tab}, {"left", KeyCode::LeftArrow},
        {"right", KeyCode::RightArrow}, {"up", KeyCode::UpArrow}, {"down", KeyCode::DownArrow},
    };
    for (const auto& [n, k] : kNamed) {
        if (n == name) return k;
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        // Relies on the digit codes following Alpha0 in order: '7' gives Alpha0 + 7. The letters
        // below rely on the same from A, so 'c' gives A + 2.
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (name[0] - 'a'));
    }
    throw Fault{"unknown key " + Quoted(name) + " (escape, space, return, backspace, tab, left, right, up, down, 0-9, a-z)"};
}

// Too many words are refused as well as too few, so nothing on a line is silently ignored.
void Expect(std::span<const std::string_view> args, std::size_t count, const std::string& usage) {
    if (args.size() != count) throw Fault{usage};
}

// The touch's options after its position: "count N", "for S", "pressure P", each at most once.
void TouchOptions(std::span<const std::string_view> args, InputEvent& e, bool isPress) {
    // These flags make a repeated option fall through to the "unexpected" fault, as does "for" on
    // a tap.
    bool sawFor = false, sawCount = false, sawPressure = false;
    // Options go in pairs of word and value: in "count 2 pressure 0.5" the words are at 0 and 2.
    // With an odd number of words the last one has no value and is refused before it is looked up.
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string_view word = args[i];
        if (i + 1 >= args.size()) throw Fault{Quoted(word) + " needs a value"};
        const std::string_view v = args[i + 1];
        if (word == "for" && isPress && !sawFor) {
            e.duration = Real(v, 0, 1e6, "duration");
            sawFor = true;
        } else if (word == "count" && !sawCount) {
            const auto n = engine::ParseInteger(v, 1, 100);
            if (!n) throw Fault{"tap count " + Quoted(v) + " is not a whole number from 1 to 100"};
            e.tapCount = static_cast<int>(*n);
            sawCount = true;
        } else if (word == "pressure" && !sawPressure) {
            e.pressure = static_cast<float>(Real(v, 0, 1, "pressure"));
            sawPressure = true;
        } else {
            throw Fault{"unexpected " + Quoted(word) + (isPress ? " (expected for, count or pressure)" : " (expected count or pressure)")};
        }
    }
    if (isPress && !sawFor) throw Fault{"press needs 'for SECONDS'"};
}

// Needs at least one word; the caller makes sure of it by refusing lines of fewer than three
// tokens. Time and line number are left for the caller to fill in, and fields an instruction does
// not mention keep the defaults of InputEvent.
InputEvent Instruction(std::span<const std::string_view> words) {
    InputEvent e;
    const std::string_view what = words[0];
    const auto args = words.subspan(1);
    if (what == "tap" || what == "press") {
        if (args.size() < 2) throw Fault{std::string(what) + " needs an x and a y in pixels"};
        e.kind = Kind::Touch;
        // Kept as written in the script, with y counted down from the top; Apply turns it over
        // when the event is played.
        e.position = {static_cast<float>(Real(args[0], 0, 8192, "x")), static_cast<float>(Real(args[1], 0, 8192, "y"))};
        TouchOptions(args.subspan(2), e, what == "press");
    } else if (what == "scroll") {
        Expect(args, 3, "scroll needs an x and a y in pixels and the notches (> 0: away from the user)");
        e.kind = Kind::Scroll;
        e.position = {static_cast<float>(Real(args[0], 0, 8192, "x")), static_cast<float>(Real(args[1], 0, 8192, "y"))};
        e.number = static_cast<float>(Real(args[2], -1000, 1000, "notches"));
    } else if (what == "key") {
        Expect(args, 1, "key needs one key name");
        e.kind = Kind::Key;
        e.key = Key(args[0]);
    } else if (what == "hold") {
        if (args.size() != 3 || args[1] != "for") throw Fault{"hold needs a key name and 'for SECONDS'"};
        // Makes the same kind of event as "key", but with a duration of its own.
        e.kind = Kind::Key;
        e.key = Key(args[0]);
        e.duration = Real(args[2], 0, 1e6, "duration");
    } else if (what == "quit") {
        Expect(args, 0, "quit takes nothing after it");
        e.kind = Kind::Quit;
    } else if (what == "sensor") {
        if (args.empty()) throw Fault{"sensor needs a reading"};
        const std::string_view s = args[0];
        const auto values = args.subspan(1);
        if (s == "battery") {
            Expect(values, 1, "sensor battery needs a level from 0 to 1 (or -1)");
            e.kind = Kind::Battery;
            e.number = static_cast<float>(Real(values[0], -1, 1, "battery level"));
            // Real has let through everything from -1 to 1, so the gap between is closed here:
            // -0.5 is refused, while exactly -1 passes.
            if (e.number < 0 && e.number != -1) throw Fault{"battery level " + Quoted(values[0]) + " is not from 0 to 1 (or -1)"};
        } else if (s == "battery-status") {
            Expect(values, 1, "sensor battery-status needs one status");
            e.kind = Kind::BatteryStatus;
            constexpr std::pair<std::string_view, engine::BatteryStatus> kStatus[] = {
                {"unknown", engine::BatteryStatus::Unknown}, {"charging", engine::BatteryStatus::Charging},
                {"discharging", engine::BatteryStatus::Discharging}, {"not-charging", engine::BatteryStatus::NotCharging},
                {"full", engine::BatteryStatus::Full}};
            bool found = false;
            for (const auto& [n, v] : kStatus) {
                if (n == values[0]) e.batteryStatus = v, found = true;
            }
            if (!found) throw Fault{"unknown battery status " + Quoted(values[0]) + " (unknown, charging, discharging, not-charging, full)"};
        } else if (s == "orientation") {
            Expect(values, 1, "sensor orientation needs one orientation");
            e.kind = Kind::Orientation;
            constexpr std::pair<std::string_view, engine::ScreenOrientation> kOrientation[] = {
                {"unknown", engine::ScreenOrientation::Unknown}, {"portrait", engine::ScreenOrientation::Portrait},
                {"portrait-upside-down", engine::ScreenOrientation::PortraitUpsideDown},
                {"landscape-left", engine::ScreenOrientation::LandscapeLeft},
                {"landscape-right", engine::ScreenOrientation::LandscapeRight}};
            bool found = false;
            for (const auto& [n, v] : kOrientation) {
                if (n == values[0]) e.orientation = v, found = true;
            }
            if (!found) {
                throw Fault{"unknown orientation " + Quoted(values[0]) +
                            " (unknown, portrait, portrait-upside-down, landscape-left, landscape-right)"};
            }
        } else if (s == "heading") {
            Expect(values, 1, "sensor heading needs degrees from 0 to 360");
            e.kind = Kind::Heading;
            e.number = static_cast<float>(Real(values[0], 0, 360, "heading"));
        } else if (s == "acceleration" || s == "user-acceleration") {
            Expect(values, 3, "sensor " + std::string(s) + " needs x, y and z in standard gravities");
            e.kind = s == "acceleration" ? Kind::Acceleration : Kind::UserAcceleration;
            e.vector = {static_cast<float>(Real(values[0], -100, 100, "x")), static_cast<float>(Real(values[1], -100, 100, "y")),
                        static_cast<float>(Real(values[2], -100, 100, "z"))};
        } else if (s == "location") {
            Expect(values, 3, "sensor location needs latitude, longitude and altitude");
            e.kind = Kind::Location;
            // The vector is borrowed for latitude, longitude and altitude, in that order; Apply
            // unpacks it the same way, so the two must change together.
            e.vector = {static_cast<float>(Real(values[0], -90, 90, "latitude")),
                        static_cast<float>(Real(values[1], -180, 180, "longitude")),
                        static_cast<float>(Real(values[2], -11000, 9000, "altitude"))};
        } else {
            throw Fault{"unknown reading " + Quoted(s) +
                        " (battery, battery-status, orientation, heading, acceleration, user-acceleration, location)"};
        }
    } else {
        throw Fault{"unknown instruction " + Quoted(what) + " (expected tap, press, scroll, key, hold, sensor or quit)"};
    }
    return e;
}

// A comment whose first word is "step" names a frame: "# step SECONDS NAME DESCRIPTION". One that
// says "step" but does not parse would silently lose its frame, so it is a fault, not a comment.
std::optional<InputStep> StepLine(std::string_view comment) {
    comment.remove_prefix(1);  // the '#'
    const auto words = engine::Tokens(comment);
    // Only the exact word counts: "# steps to try" stays an ordinary comment, while "#step"
    // without a space is a step line.
    if (words.empty() || words[0] != "step") return std::nullopt;
    if (words.size() < 3) throw Fault{"a step line is '# step SECONDS NAME DESCRIPTION'"};
    InputStep step;
    step.time = Real(words[1], 0, 1e7, "step time");
    step.name = std::string(words[2]);
    // The tokens are views into comment, so pointer arithmetic gives the offset just past the
    // name. For " step 2.5 menu Main menu" that is 14, and the rest, trimmed, is "Main menu". With
    // nothing after the name the description is empty.
    const std::size_t nameEnd = static_cast<std::size_t>(words[2].data() + words[2].size() - comment.data());
    step.description = std::string(engine::Trim(comment.substr(nameEnd)));
    return step;
}

}  // namespace

// Stops at the first fault and returns that alone; the events read so far are dropped. Blank lines
// and plain comments are skipped.
InputScriptParse ParseInputScript(std::string_view text) {
    InputScript script;
    // Time of the latest event, which "after" counts from; 0 at the start, so a first "after 2"
    // means 2 s. Step lines neither read nor change it.
    double previous = 0;
    engine::TextLines lines(text);
    engine::TextLine line;
    while (lines.Next(line)) {
        const std::string_view body = engine::Trim(line.text);
        try {
            // Must come before WithoutComment below, since a step line is itself a comment.
            if (body.starts_with('#')) {
                if (auto step = StepLine(body)) {
                    step->line = line.number;
                    script.steps.push_back(std::move(*step));
                }
                continue;
            }
            const auto tokens = engine::Tokens(engine::WithoutComment(body));
            if (tokens.empty()) continue;
            const std::string_view when = tokens[0];
            if (when != "at" && when != "after") throw Fault{"a line starts with 'at SECONDS' or 'after SECONDS', not " + Quoted(when)};
            if (tokens.size() < 3) throw Fault{std::string(when) + " takes a time and an instruction"};
            const double t = Real(tokens[1], 0, 1e7, "time");
            // After an event at 5, "after 2" gives 7. A following "at 6" is then refused, but "at
            // 7" is fine: events of equal time are kept in script order.
            const double time = when == "at" ? t : previous + t;
            if (time < previous) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "time %g is before the line above (%g s)", time, previous);
                throw Fault{buf};
            }
            InputEvent e = Instruction(std::span(tokens).subspan(2));
            e.line = line.number;
            e.time = time;
            previous = time;
            script.events.push_back(e);
        } catch (const Fault& f) {
            return InputScriptParse::Fail(line.number, f.message);
        }
    }
    return {std::move(script), {}};
}

InputScriptPlayer::InputScriptPlayer(InputScript script, HeadlessSensors& sensors)
    : script_(std::move(script)), sensors_(sensors) {}

// Waits for held touches and keys too, so a script ending in a long press is not finished until
// the press has been released.
bool InputScriptPlayer::finished() const { return next_ >= script_.events.size() && touches_.empty() && keys_.empty(); }

// To be called once a frame, with times that do not go back. Releases come before new events, so
// whatever is pressed in this call stays down until the next one at least, even with a duration of
// 0.
void InputScriptPlayer::Apply(double time) {
    // An event at 1.0 is thus still due in a frame whose summed time came to 0.9999999995, instead
    // of slipping to the next frame.
    constexpr double kSlack = 1e-9;  // frame times are sums of float steps
    // Touches of earlier frames come up once their time is up (a tap in the frame after it began).
    std::erase_if(touches_, [&](const HeldTouch& t) {
        // The test also does the release: returning true drops the touch from the list, so each is
        // released exactly once. The keys below work the same way.
        if (time + kSlack < t.releaseTime) return false;
        tracker_.Release(t.pointer);
        return true;
    });
    std::erase_if(keys_, [&](const HeldKey& k) {
        if (time + kSlack < k.releaseTime) return false;
        engine::Input::SetKey(k.key, false);
        return true;
    });
    sensors_.Tick();

    // A loop, as several events may fall due between two frames: with frames at 0.5 and 1.0,
    // events at 0.6 and 0.8 are both applied at 1.0. It stops at the first event still to come,
    // which is right only because the times are in order.
    while (next_ < script_.events.size() && script_.events[next_].time <= time + kSlack) {
        const InputEvent& e = script_.events[next_++];
        switch (e.kind) {
            case Kind::Touch:
                // The script counts y from the top and the engine from the bottom: on a screen 600
                // high, y 100 becomes 500. The height is read when the event is played, not when
                // the script is parsed.
                tracker_.Press(nextPointer_, {e.position.x, static_cast<float>(engine::Screen::height()) - e.position.y},
                               e.pressure, e.tapCount);
                // Each touch gets a new number, so overlapping touches are released separately.
                // The release time counts from the script's time, not the frame's: a press at 1.0
                // for 0.5 ends at 1.5 even if it was applied at 1.02.
                touches_.push_back({nextPointer_++, e.time + e.duration});
                break;
            case Kind::Scroll:
                // Remembered until the touches are known, because a touch in the same frame
                // decides the pointer's position instead. Of several scrolls in one frame the last
                // position counts, though the notches of each are added.
                scrollAt_ = engine::Vec2{e.position.x, static_cast<float>(engine::Screen::height()) - e.position.y};
                engine::Input::AddScroll({0, e.number});
                break;
            case Kind::Key:
                engine::Input::SetKey(e.key, true);
                keys_.push_back({e.key, e.time + e.duration});
                break;
            case Kind::Battery: sensors_.batteryLevel = e.number; break;
            case Kind::BatteryStatus: sensors_.batteryStatus = e.batteryStatus; break;
            case Kind::Orientation: sensors_.orientation = e.orientation; break;
            case Kind::Heading: sensors_.heading = e.number; break;
            case Kind::Acceleration: sensors_.acceleration = e.vector; break;
            case Kind::UserAcceleration: sensors_.userAcceleration = e.vector; break;
            case Kind::Location: sensors_.location = {e.vector.x, e.vector.y, e.vector.z}; break;
            // Only raises a flag; other events due in this frame are still applied.
            case Kind::Quit: quit_ = true; break;
        }
    }

    // Comes after all presses and releases of the frame, and before the touches are read back from
    // Input below.
    tracker_.Publish();
    // The pointer follows the first touch and is down while any touch is.
    bool pointerDown = false;
    for (int i = 0; i < engine::Input::touchCount(); ++i) {
        // A touch that has just ended is still listed, so in that frame the pointer stays at its
        // position while the button goes up.
        pointerDown = pointerDown || engine::Input::GetTouch(i).phase != engine::TouchPhase::Ended;
    }
    // With neither a touch nor a scroll the pointer stays where it last was.
    if (engine::Input::touchCount() > 0) {
        engine::Input::SetMousePosition(engine::Input::GetTouch(0).position);
    } else if (scrollAt_) {
        engine::Input::SetMousePosition(*scrollAt_);
    }
    scrollAt_.reset();
    engine::Input::SetMouseButton(0, pointerDown);
}

}  // namespace platform::headless
