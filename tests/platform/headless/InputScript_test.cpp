/*
 * Tests scripted input in two stages. Parsing turns text into timed events and named steps, or
 * into one error with its line number. A player then applies the events to engine::Input and the
 * sensors as frames advance, and the tests look at that state after each frame. engine::Input and
 * engine::Screen are reached through static calls, so the fixture resets the input around each
 * test and sets a known screen size.
 */
#include "platform/headless/InputScript.h"

#include <gtest/gtest.h>

#include "platform/headless/HeadlessSensors.h"

namespace platform::headless {
namespace {

// For scripts that should be valid. The function returns a value, so it cannot use ASSERT; a fault
// is reported with its line and the test goes on with an empty script.
InputScript Parse(std::string_view text) {
    auto parsed = ParseInputScript(text);
    EXPECT_TRUE(parsed.value) << "line " << parsed.error.line << ": " << parsed.error.message;
    return parsed.value.value_or(InputScript{});
}

TEST(InputScript, MalformedLinesAreNamedWithTheirFault) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    // Messages are compared whole, so a change of wording has to be made here too. Battery level
    // has two checks: 1.5 fails the range from -1 to 1, while -0.5 passes it and fails the second,
    // which lets only -1 stand below zero. In the press case the first 'for' is used up, so the
    // second is unexpected although the message still lists the word.
    const Case cases[] = {
        {"tap 1 2", 1, "a line starts with 'at SECONDS' or 'after SECONDS', not 'tap'"},
        {"at 1", 1, "at takes a time and an instruction"},
        {"at x tap 1 2", 1, "time 'x' is not a number from 0 to 1e+07"},
        {"at 2 quit\nat 1 quit", 2, "time 1 is before the line above (2 s)"},
        {"at 1 poke 1 2", 1, "unknown instruction 'poke' (expected tap, press, scroll, key, hold, sensor or quit)"},
        {"at 1 scroll 5 2", 1, "scroll needs an x and a y in pixels and the notches (> 0: away from the user)"},
        {"at 1 scroll 5 2 up", 1, "notches 'up' is not a number from -1000 to 1000"},
        {"at 1 tap 5", 1, "tap needs an x and a y in pixels"},
        {"at 1 tap -5 2", 1, "x '-5' is not a number from 0 to 8192"},
        {"at 1 tap 5 2 count", 1, "'count' needs a value"},
        {"at 1 tap 5 2 count 0", 1, "tap count '0' is not a whole number from 1 to 100"},
        {"at 1 tap 5 2 count 1.5", 1, "tap count '1.5' is not a whole number from 1 to 100"},
        {"at 1 tap 5 2 for 1", 1, "unexpected 'for' (expected count or pressure)"},
        {"at 1 tap 5 2 pressure 2", 1, "pressure '2' is not a number from 0 to 1"},
        {"at 1 press 5 2", 1, "press needs 'for SECONDS'"},
        {"at 1 press 5 2 for 1 for 2", 1, "unexpected 'for' (expected for, count or pressure)"},
        {"at 1 key", 1, "key needs one key name"},
        {"at 1 key f5", 1, "unknown key 'f5' (escape, space, return, backspace, tab, left, right, up, down, 0-9, a-z)"},
        {"at 1 hold space 2", 1, "hold needs a key name and 'for SECONDS'"},
        {"at 1 quit now", 1, "quit takes nothing after it"},
        {"at 1 sensor", 1, "sensor needs a reading"},
        {"at 1 sensor smell 3", 1,
         "unknown reading 'smell' (battery, battery-status, orientation, heading, acceleration, user-acceleration, location)"},
        {"at 1 sensor battery 1.5", 1, "battery level '1.5' is not a number from -1 to 1"},
        {"at 1 sensor battery -0.5", 1, "battery level '-0.5' is not from 0 to 1 (or -1)"},
        {"at 1 sensor battery-status hot", 1, "unknown battery status 'hot' (unknown, charging, discharging, not-charging, full)"},
        {"at 1 sensor orientation up", 1,
         "unknown orientation 'up' (unknown, portrait, portrait-upside-down, landscape-left, landscape-right)"},
        {"at 1 sensor heading 400", 1, "heading '400' is not a number from 0 to 360"},
        {"at 1 sensor acceleration 0 0", 1, "sensor acceleration needs x, y and z in standard gravities"},
        {"at 1 sensor location 91 0 0", 1, "latitude '91' is not a number from -90 to 90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ParseInputScript(c.text);
        EXPECT_FALSE(parsed.value);
        EXPECT_EQ(parsed.error.line, c.line);
        EXPECT_EQ(parsed.error.message, c.message);
    }
}

TEST(InputScript, AByteOrderMarkAndEveryLineEndAreAccepted) {
    // The byte order mark is a literal of its own because a hex escape takes in every hex digit
    // that follows, and the 'a' of "at" is one.
    for (const char* text : {"\xEF\xBB\xBF" "at 1 key escape\nat 2 quit\n", "at 1 key escape\r\nat 2 quit\r\n",
                             "at 1 key escape\rat 2 quit\r", "at 1 key escape\nat 2 quit"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        const InputScript s = Parse(text);
        ASSERT_EQ(s.events.size(), 2u);
        EXPECT_EQ(s.events[1].kind, InputEvent::Kind::Quit);
        EXPECT_EQ(s.events[1].line, 2);
    }
}

TEST(InputScript, StepLinesNameFramesAndAMistypedOneIsAFault) {
    const InputScript s = Parse(
        "# The tour.\n"
        "# step 1.00 main the main screen\n"
        "at 1.5 tap 10 10\n"
        "  #step 2 preview\n"
        "# steps below are few\n");  // "steps" is another word: a comment
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[0].line, 2);
    EXPECT_DOUBLE_EQ(s.steps[0].time, 1.0);
    EXPECT_EQ(s.steps[0].name, "main");
    EXPECT_EQ(s.steps[0].description, "the main screen");
    EXPECT_EQ(s.steps[1].name, "preview");
    // The description may be left out, but the name may not: "#step 2" is among the faults below.
    EXPECT_EQ(s.steps[1].description, "");

    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    // Once the word after '#' is exactly "step", the line is no longer a free comment, and a
    // mistake in it fails the whole script, even after a good instruction as in the first case.
    const Case cases[] = {
        {"at 1 quit\n# step abc main", 2, "step time 'abc' is not a number from 0 to 1e+07"},
        {"#step 2", 1, "a step line is '# step SECONDS NAME DESCRIPTION'"},
        {"# step", 1, "a step line is '# step SECONDS NAME DESCRIPTION'"},
        {"# step 1e300 main", 1, "step time '1e300' is not a number from 0 to 1e+07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ParseInputScript(c.text);
        EXPECT_FALSE(parsed.value);
        EXPECT_EQ(parsed.error.line, c.line);
        EXPECT_EQ(parsed.error.message, c.message);
    }
}

class Player : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Input::Reset();
        // Scripts measure y from the top and the engine from the bottom, so the height of 300
        // fixes the expected values: a script y of 100 becomes 300 - 100 = 200.
        engine::Screen::SetSize(400, 300);
    }
    void TearDown() override { engine::Input::Reset(); }

    // One frame at time t: the script's input, then the end of the frame.
    void Frame(InputScriptPlayer& p, double t) {
        // EndFrame comes first and closes the previous frame. What Apply then puts in stays
        // readable for the checks after this call; in the other order, one-frame states such as a
        // key just pressed would be gone before a test could look.
        engine::Input::EndFrame();
        p.Apply(t);
    }
    // Owned by the fixture, so it outlives the players, which are locals of the tests and report
    // their readings into it.
    HeadlessSensors sensors;
};

TEST_F(Player, ATapIsATouchForOneFrameThenEndsAndGoes) {
    InputScriptPlayer p(Parse("at 0.1 tap 40 100 count 2 pressure 0.5"), sensors);
    Frame(p, 0.05);
    EXPECT_EQ(engine::Input::touchCount(), 0);
    Frame(p, 0.1);
    ASSERT_EQ(engine::Input::touchCount(), 1);
    const engine::Touch t = engine::Input::GetTouch(0);
    EXPECT_EQ(t.phase, engine::TouchPhase::Began);
    EXPECT_EQ(t.tapCount, 2);
    EXPECT_FLOAT_EQ(t.pressure, 0.5f);
    EXPECT_FLOAT_EQ(t.position.x, 40);
    EXPECT_FLOAT_EQ(t.position.y, 200);  // 100 from the top of 300
    // The touch also acts as mouse button 0, so code that reads only the mouse sees the tap.
    EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));
    // The ended touch is still listed for this one frame so that its end can be seen; it
    // disappears in the next.
    Frame(p, 0.15);
    ASSERT_EQ(engine::Input::touchCount(), 1);
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Ended);
    EXPECT_FALSE(engine::Input::GetMouseButton(0));
    Frame(p, 0.2);
    EXPECT_EQ(engine::Input::touchCount(), 0);
    EXPECT_TRUE(p.finished());
}

TEST_F(Player, APressIsHeldForItsDurationBesideOtherTouches) {
    // "after 0.1" counts from the time of the line above, not from the end of its press, so the
    // tap is due at 0 + 0.1 while the press is still held.
    InputScriptPlayer p(Parse("at 0 press 10 10 for 0.3\nafter 0.1 tap 20 20"), sensors);
    std::vector<std::vector<engine::TouchPhase>> phases;
    // Repeated addition makes the fourth time slightly more than 0.3, so the press has reached its
    // end by that frame. The loop runs five frames.
    for (double t = 0; t < 0.5; t += 0.1) {
        Frame(p, t);
        std::vector<engine::TouchPhase> now;
        for (int i = 0; i < engine::Input::touchCount(); ++i) now.push_back(engine::Input::GetTouch(i).phase);
        phases.push_back(now);
    }
    using P = engine::TouchPhase;
    // By frame: at 0 the press begins; at 0.1 it is held and the tap begins; at 0.2 the tap ends;
    // at 0.3 the press ends; at 0.4 nothing is left.
    const std::vector<std::vector<P>> expected = {
        {P::Began}, {P::Stationary, P::Began}, {P::Stationary, P::Ended}, {P::Ended}, {}};
    EXPECT_EQ(phases, expected);
}

TEST_F(Player, AScrollTurnsTheWheelForOneFrameAtItsPoint) {
    InputScriptPlayer p(Parse("at 0.1 scroll 40 100 -3\nat 0.1 scroll 40 100 -1"), sensors);
    Frame(p, 0);
    EXPECT_EQ(engine::Input::scrollDelta(), (engine::Vec2{}));
    Frame(p, 0.1);
    // Both lines fall due in this frame: -3 + -1 = -4. Negative notches turn the wheel towards the
    // user.
    EXPECT_EQ(engine::Input::scrollDelta(), (engine::Vec2{0, -4})) << "turns in one frame add up";
    EXPECT_EQ(engine::Input::mousePosition(), (engine::Vec2{40, 200}));
    // Scrolling moves the mouse position but makes no touch, so it cannot be taken for a tap.
    EXPECT_EQ(engine::Input::touchCount(), 0);
    Frame(p, 0.2);
    EXPECT_EQ(engine::Input::scrollDelta(), (engine::Vec2{})) << "the frame's end clears it";
    EXPECT_TRUE(p.finished());
}

TEST_F(Player, KeysSensorsAndQuitFollowTheScript) {
    // The raw string starts with a line break and indents its lines, so this also relies on blank
    // lines and leading spaces being accepted.
    InputScriptPlayer p(Parse(R"(
        at 0 key escape
        at 0 hold space for 0.2
        at 0.1 sensor battery 0.25
        at 0.1 sensor battery-status charging
        at 0.1 sensor orientation portrait-upside-down
        at 0.1 sensor heading 90
        at 0.1 sensor acceleration 0.5 -1 0
        at 0.1 sensor location 52.5 4.5 12
        at 0.3 quit
    )"), sensors);
    Frame(p, 0);
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
    EXPECT_TRUE(engine::Input::GetKey(engine::KeyCode::Space));
    Frame(p, 0.1);
    // A key lasts one frame, so Escape is already up, while Space is held from 0 and released in
    // the frame at 0.2.
    EXPECT_FALSE(engine::Input::GetKey(engine::KeyCode::Escape));
    EXPECT_TRUE(engine::Input::GetKey(engine::KeyCode::Space));
    EXPECT_FLOAT_EQ(sensors.BatteryLevel(), 0.25f);
    EXPECT_EQ(sensors.GetBatteryStatus(), engine::BatteryStatus::Charging);
    EXPECT_EQ(sensors.GetScreenOrientation(), engine::ScreenOrientation::PortraitUpsideDown);
    EXPECT_FLOAT_EQ(sensors.CompassTrueHeading(), 90);
    EXPECT_EQ(sensors.Acceleration(), (engine::Vec3{0.5f, -1, 0}));
    EXPECT_FLOAT_EQ(sensors.LastLocation().altitude, 12);
    Frame(p, 0.2);
    EXPECT_FALSE(engine::Input::GetKey(engine::KeyCode::Space));
    EXPECT_FALSE(p.quitRequested());
    Frame(p, 0.3);
    EXPECT_TRUE(p.quitRequested());
}

TEST_F(Player, ALocationRequestRunsFromTheNextFrame) {
    InputScriptPlayer p(InputScript{}, sensors);
    sensors.StartLocation();
    EXPECT_EQ(sensors.LocationStatus(), engine::LocationServiceStatus::Initializing);
    // The script is empty and this is the only call between the two checks, so a frame must move
    // the request on even when no event is due.
    Frame(p, 0);
    EXPECT_EQ(sensors.LocationStatus(), engine::LocationServiceStatus::Running);
}

}  // namespace
}  // namespace platform::headless
