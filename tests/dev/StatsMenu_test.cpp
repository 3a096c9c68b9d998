/*
 * Checks the text of the stats overlay line by line against a phone, a link and a face store with
 * known readings. The fixture leaves the overlay's object inactive, so a test can still change
 * readings or build flags; Wake then activates it and a scene step produces the text. Three modes
 * are covered: a development build shows real readings, a development host shows made-up ones, and
 * a build with neither hides the object. Touches and the face store are static, so the fixture
 * clears them before and after each test.
 */
#include "dev/StatsMenu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "ble/HexText.h"
#include "engine/Build.h"
#include "engine/Input.h"
#include "engine/NumberText.h"
#include "engine/Time.h"
#include "engine/ui/Text.h"
#include "support/Stage.h"

namespace {

using engine::GameObject;
using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;
using Orbenix::Dev::StatsMenu;

using testsupport::kFrame;

// Formats expected times through the engine's own number text, so they can be compared as strings
// with the overlay's output.
std::string FloatText(float value) { return engine::NumberText(value); }

// A newline at the very end gives no extra empty entry, which is why the test of the full text
// checks the final newline separately.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The overlay on its own object with the panel and label under it, on a phone with set
// readings. The link has answered one ping, so both packet lines have something to show.
class StatsMenuTest : public ::testing::Test, public testsupport::Stage {
protected:
    StatsMenuTest() {
        engine::Build::SetDevelopment(true);
        engine::Screen::SetSize(1080, 2340);
        engine::Input::ClearTouches();
        sensors.batteryLevel = 0.5f;
        sensors.batteryStatus = engine::BatteryStatus::Charging;
        sensors.orientation = engine::ScreenOrientation::Portrait;
        sensors.trueHeading = 90;
        sensors.acceleration = {0, 0, -1};
        FaceState::ResetState();

        auto& link = scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
        // The order matters: the connection is requested, the fake radio completes it with the
        // service and its two characteristics, and then the ping arrives. The link's answer to
        // that ping is what "Last sent" shows.
        link.TryConnect("ZeltoDongleABC", "dongle");
        radio.CompleteConnection(FaceState::DONGLE_SERVICE_UUID,
                                 {FaceState::DONGLE_READ_CHARACTERISTIC_UUID, FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID});
        const std::uint8_t ping[] = {0x05, 0x01, 0x02, 0x07, 0xFF};
        link.CharacteristicUpdateCallback("dongle", FaceState::DONGLE_READ_CHARACTERISTIC_UUID, ping);

        // Deactivated before the component is added, so it does not wake until its holder and
        // label are set and the test has chosen its build flags.
        root.SetActive(false);
        stats = &root.AddComponent<StatsMenu>();
        stats->statsHolder = &holder;
        stats->statLabel = &holder.CreateChild("Label").AddComponent<engine::ui::Text>();
    }
    ~StatsMenuTest() override {
        engine::Input::ClearTouches();
        FaceState::ResetState();
    }

    void Wake() { root.SetActive(true); }
    std::vector<std::string> Shown() const { return Lines(stats->statLabel->text); }
    // Finds the first line with this start, so for repeated labels such as "Acceleration: " it
    // gives just the first. When none matches, the returned placeholder names the missing label in
    // the failure output.
    std::string ShownLine(std::string_view start) const {
        for (const std::string& line : Shown()) {
            if (line.starts_with(start)) return line;
        }
        return "(no line " + std::string(start) + ")";
    }

    // These initialisers use the scene from the Stage base class, which is constructed before the
    // members; the constructor body then finds both objects ready.
    GameObject& root = scene.CreateObject("StatsMenu");
    GameObject& holder = root.CreateChild("StatsHolder");
    StatsMenu* stats = nullptr;
};

TEST_F(StatsMenuTest, ShowsTheLinkThePhoneAndTheFaceOfAKnownState) {
    FaceState::EmotionPoses.SetWeight(FaceState::EMOTION_HAPPY, 0.5f);
    FaceState::SetFocusGoalLeft(std::make_shared<FaceState::FocusGoal>(FaceState::FocusGoal{1.5f, -2, 0}));
    // A touch in the middle of the 1080 x 2340 screen, at half pressure: it shows as position 100,
    // 100 and pressure 50.
    const engine::Touch touch{0, {540, 1170}, 0.5f, 1.0f, engine::TouchPhase::Stationary, 1};
    engine::Input::SetTouches(&touch, 1);
    Wake();
    scene.Step(kFrame);

    // Two-byte readings are scaled over their range and written low byte first. A heading of 90 is
    // a quarter of 360, so 0x4000 shows as 00-40. Acceleration runs from -20 to 20: 0 lies in the
    // middle, 00-80, and the sensor's -1 shows as -10, a quarter of the way up, 00-40. The
    // location lines show four-byte floats, also low byte first: -180 is 0xC3340000, hence
    // 00-00-34-C3.
    const std::vector<std::string> expected{
        "Currently connected to ZeltoDongleABC",
        "Last received: 05-01-02-07-FF",
        "Last sent: 05-02-07-05-01-41",
        "Battery: 50, 1",
        "Screen orientation: 1",
        "Touch count: 1",
        " From device: 1",
        " From array: 1",
        "Touch pressure: 50",
        "Touch position X: 100 Y: 100",
        "46: 1, 47: 0, 48: 0.5, 49: 0, ",
        "50: 0, 51: 0, 52: 0, 53: 0, ",
        "108: 0, 109: 0, 110: 0, 111: 0, ",
        "112: 0, 113: 0, Focus:",
        " Left: 1.5, -2",
        "Right: 0, 0",
        "Last left blink: 0 seconds, triggered at: 0",
        "Last right blink: 0 seconds, triggered at: 0",
        "Compass: 90.00 bytes: 00-40",
        "Acceleration: 0.00 bytes: 00-80",
        "Acceleration: 0.00 bytes: 00-80",
        "Acceleration: -10.00 bytes: 00-40",
        "User Acceleration: 0.00 bytes: 00-80",
        "User Acceleration: 0.00 bytes: 00-80",
        "User Acceleration: 0.00 bytes: 00-80",
        // No fix yet (the overlay has just started the location service): the link's defaults.
        "Longitude: -180 bytes: 00-00-34-C3",
        "Latitude: -90 bytes: 00-00-B4-C2",
        "Altitude: -11000 bytes: 00-E0-2B-C6",
    };
    EXPECT_EQ(Shown(), expected);
    EXPECT_TRUE(stats->statLabel->text.ends_with("\n"));
    // Waking in a development build starts the location service exactly once.
    EXPECT_EQ(sensors.locationStarts, 1);
}

TEST_F(StatsMenuTest, ReadingsWithoutANumberOrAStoreNotYetResetShowAsMissing) {
    // The fixture has already set normal readings; these replace them before the overlay wakes, so
    // its first text is built from the missing values.
    sensors.batteryLevel = std::numeric_limits<float>::quiet_NaN();
    sensors.trueHeading = std::numeric_limits<float>::quiet_NaN();
    FaceState::SetFocusGoalRight(nullptr);
    Wake();
    scene.Step(kFrame);
    EXPECT_EQ(ShownLine("Battery: "), "Battery: n/a, 1");
    EXPECT_EQ(ShownLine("Right: "), "Right: n/a, n/a");
    // The number itself prints as "nan", while the bytes, which cannot be scaled from it, read
    // n/a.
    EXPECT_EQ(ShownLine("Compass: "), "Compass: nan bytes: n/a");
}

TEST_F(StatsMenuTest, AManualBlinkStampsEveryFrameItIsPendingAndOnlyWhileShown) {
    const auto left = [](std::string_view blink, float at) {
        return "Last left blink: " + std::string(blink) + " seconds, triggered at: " + FloatText(at);
    };
    Wake();
    scene.Step(kFrame);
    EXPECT_EQ(ShownLine("Last left blink: "), left("0", 0));
    // The blink stays pending until something sets it back to 0; here that is the test itself, two
    // frames later.
    FaceState::SetManualBlinkLeft(1.5f);
    scene.Step(kFrame);
    EXPECT_EQ(ShownLine("Last left blink: "), left("1.5", engine::Time::time()));
    scene.Step(kFrame);
    // Saved now because the clock moves with the next step. The stamp follows the current frame
    // while the blink is pending, then stays at this last pending frame once the value is 0.
    const float lastPending = engine::Time::time();
    EXPECT_EQ(ShownLine("Last left blink: "), left("1.5", lastPending));
    FaceState::SetManualBlinkLeft(0);
    scene.Step(kFrame);
    EXPECT_EQ(ShownLine("Last left blink: "), left("0", lastPending));

    // Hidden, the overlay neither builds its text nor notices blinks.
    stats->OnClick();
    EXPECT_FALSE(holder.activeSelf());
    // The blink is raised and cleared entirely while the overlay is hidden, with one frame
    // between. Left pending, it would be stamped as soon as the overlay is shown again.
    FaceState::SetManualBlinkRight(1);
    scene.Step(kFrame);
    FaceState::SetManualBlinkRight(0);
    stats->OnClick();
    EXPECT_TRUE(holder.activeSelf());
    scene.Step(kFrame);
    EXPECT_EQ(ShownLine("Last right blink: "), "Last right blink: 0 seconds, triggered at: 0");
}

TEST_F(StatsMenuTest, TheDevelopmentHostShowsMadeUpValuesRedrawnEveryFiveSeconds) {
    engine::Build::SetDevelopment(false);
    // Set before Wake, with the development flag off, so the made-up values are in use from the
    // first frame.
    engine::Build::SetDevelopmentHost(true);
    Wake();

    std::string last;
    std::vector<float> changes;
    // Sixteen seconds leave room for the draws at the start, after 5 s and after 10 s.
    while (engine::Time::time() < 16) {
        scene.Step(kFrame);
        const std::vector<std::string> lines = Shown();
        ASSERT_EQ(lines.size(), 28u);
        // Eighteen lines about the link, the touches and the face come first. The ten that remain
        // are the compass, three accelerations, three user accelerations, longitude, latitude and
        // altitude, at indexes 0 to 9.
        const std::vector<std::string> sensorLines(lines.begin() + 18, lines.end());

        int compass = 0, acceleration = 0, latitude = 0, altitude = 0;
        // sscanf returns 1 once the number is read, whether or not " bytes:" follows. The full
        // wording is checked further down, where each line is rebuilt from its number.
        ASSERT_EQ(std::sscanf(sensorLines[0].c_str(), "Compass: %d bytes:", &compass), 1) << sensorLines[0];
        ASSERT_EQ(std::sscanf(sensorLines[1].c_str(), "Acceleration: %d bytes:", &acceleration), 1);
        ASSERT_EQ(std::sscanf(sensorLines[8].c_str(), "Latitude: %d bytes:", &latitude), 1);
        ASSERT_EQ(std::sscanf(sensorLines[9].c_str(), "Altitude: %d bytes:", &altitude), 1);
        EXPECT_TRUE(compass >= 0 && compass < 360 && acceleration >= -20 && acceleration < 20 && latitude >= 0 &&
                    latitude < 90 && altitude >= -11000 && altitude < 9000);

        using Orbenix::BleCommunication::ToHexText;
        EXPECT_EQ(sensorLines[0], "Compass: " + std::to_string(compass) + " bytes: " +
                                      ToHexText(CentralZeltoScript::FloatToBytes(static_cast<float>(compass), 0, 360, 2).view()));
        // One drawn value serves all six acceleration lines, so a single expected text is enough
        // for both groups.
        const std::string accelerationText =
            std::to_string(acceleration) + " bytes: " +
            ToHexText(CentralZeltoScript::FloatToBytes(static_cast<float>(acceleration), -20, 20, 2).view());
        for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(sensorLines[i], "Acceleration: " + accelerationText);
        for (std::size_t i = 4; i <= 6; ++i) EXPECT_EQ(sensorLines[i], "User Acceleration: " + accelerationText);
        EXPECT_EQ(sensorLines[7], "Longitude: 12.37188 bytes: 38-F3-45-41");
        // Here latitude and altitude are shown as four-byte integers, low byte first: 45 gives
        // 2D-00-00-00 and -11000 gives 08-D5-FF-FF. The cast to unsigned keeps the bit pattern of
        // a negative value while it is shifted apart.
        const auto le = [](std::int32_t v) {
            const auto u = static_cast<std::uint32_t>(v);
            const std::uint8_t b[] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                      static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
            return ToHexText(b);
        };
        EXPECT_EQ(sensorLines[8], "Latitude: " + std::to_string(latitude) + " bytes: " + le(latitude));
        EXPECT_EQ(sensorLines[9], "Altitude: " + std::to_string(altitude) + " bytes: " + le(altitude));

        std::string now;
        for (const std::string& l : sensorLines) now += l + "\n";
        // The first frame differs from the empty string, so the start counts as a change. A redraw
        // that happened to give the same numbers would go unnoticed, so the gaps are held to a
        // minimum and not to exactly five seconds.
        if (now != last) changes.push_back(engine::Time::time());
        last = now;
    }
    ASSERT_GE(changes.size(), 3u);  // at the start, after 5 s and after 10 s
    // The small allowance covers rounding in times that are added up frame by frame.
    for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_GE(changes[i] - changes[i - 1], 5.0f - 1e-3f);
    EXPECT_EQ(sensors.locationStarts, 0);  // only a development build starts it
}

TEST_F(StatsMenuTest, AReleaseBuildHidesItsObjectAndBuildsNothing) {
    engine::Build::SetDevelopment(false);
    // A marker text: if the overlay wrote to its label even once, it would be replaced.
    stats->statLabel->text = "untouched";
    Wake();
    for (int i = 0; i < 3; ++i) scene.Step(kFrame);
    // Wake activated this object, so finding it inactive shows that the overlay switched it off
    // itself.
    EXPECT_FALSE(root.activeSelf());
    EXPECT_EQ(stats->statLabel->text, "untouched");
    EXPECT_EQ(stats->text(), "");
}

}  // namespace
