/*
 * Shows a live text panel of the link, sensor, touch and face readings for development. Enabling
 * it either hides the whole object, in a build without diagnostics, or lists the emotion keys to
 * show. While the panel is visible, each update rebuilds one shared string from the current
 * readings and copies it to the label. The sensor part at the end comes from the device's
 * monitors, or from made-up numbers on a development host, and puts the bytes of each value beside
 * its text. Readings without a value appear as a placeholder word.
 */
#include "dev/StatsMenu.h"

#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "ble/HexText.h"
#include "engine/Build.h"
#include "engine/Input.h"
#include "engine/NumberText.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "metrics/LocationMonitor.h"
#include "metrics/MetricsMonitor.h"
#include "metrics/UserInputMonitor.h"

namespace Orbenix::Dev {

namespace {

using BleCommunication::CentralZeltoScript;
using BleCommunication::FaceState;
using Metrics::LocationMonitor;
using Metrics::MetricsMonitor;
using Metrics::UserInputMonitor;

// What a reading without a value (not a number, a store not yet reset) shows.
constexpr std::string_view kMissing = "n/a";

bool Diagnostics() { return engine::Build::isDevelopment() || engine::Build::isDevelopmentHost(); }

void AppendInt(std::string& out, long long value) {
    // The longest 64-bit number, with its sign, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

void AppendByte(std::string& out, std::optional<std::uint8_t> value) {
    if (value) AppendInt(out, *value);
    else out.append(kMissing);
}

// The runtime's text of a float: the shortest that reads back as the same value.
void AppendFloat(std::string& out, float value) {
    char digits[48];
    const auto r = engine::WriteNumber(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

// "0.00": at least one integer digit and exactly two decimals.
void AppendFixed2(std::string& out, float value) {
    char digits[64];
    const auto r = engine::WriteFixed(digits, digits + sizeof digits, static_cast<double>(value), 2);
    if (r.ec != std::errc{}) {
        out.append(kMissing);
        return;
    }
    out.append(digits, r.ptr);
}

void AppendHex(std::string& out, std::span<const std::uint8_t> bytes) {
    out.append(BleCommunication::ToHexText(bytes));
}

void AppendEncoded(std::string& out, const CentralZeltoScript::EncodedValue& value) {
    if (value.ok) AppendHex(out, value.view());
    else out.append(kMissing);
}

// The bytes of a value in memory order.
template <typename T>
void AppendRawHex(std::string& out, T value) {
    // The order is the machine's own: on a little-endian device 1.0f gives the bytes 00 00 80 3F.
    std::array<std::uint8_t, sizeof(T)> bytes;
    std::memcpy(bytes.data(), &value, sizeof(T));
    AppendHex(out, bytes);
}

// A goal is a pair, so a missing one prints the placeholder twice to keep the line's shape.
void AppendGoal(std::string& out, const std::shared_ptr<FaceState::FocusGoal>& goal) {
    if (!goal) {
        out.append(kMissing).append(", ").append(kMissing);
        return;
    }
    AppendFloat(out, (*goal)[0]);
    out.append(", ");
    AppendFloat(out, (*goal)[1]);
}

}  // namespace

void StatsMenu::OnEnable() {
    if (!Diagnostics()) {
        // Deactivating the object also stops its updates, so nothing is rebuilt in such a build.
        gameObject().SetActive(false);
        return;
    }
    // Location services are started here if they are not running yet, because the location lines
    // at the end of the panel read from them.
    if (engine::Build::isDevelopment() && !LocationMonitor::IsServiceRunning()) LocationMonitor::StartLocationServices();
    debugData = std::string();
    // Emptied first, so enabling again does not list the emotions twice. The keys are a snapshot:
    // one added to the poses later appears after the next enable.
    eyeKeys.clear();
    for (const auto& entry : FaceState::EmotionPoses) eyeKeys.push_back(entry.first);
}

void StatsMenu::OnClick() {
    if (!statsHolder) return;
    // Goes by what is really visible: if a parent is hidden, this counts as hidden and the holder
    // is switched on.
    statsHolder->SetActive(!statsHolder->activeInHierarchy());
}

void StatsMenu::Update() {
    // A hidden panel skips the rebuild altogether, which also means that the blink times below are
    // not followed while it is closed.
    if (!statsHolder || !statsHolder->activeInHierarchy()) return;
    Rebuild();
    if (statLabel) statLabel->text = debugData;
}

void StatsMenu::Rebuild() {
    // The sensor methods append to this same string, so they have to run after the clear. Clearing
    // and refilling one member lets its storage be reused from one rebuild to the next.
    std::string& d = debugData;
    d.clear();

    const std::string_view device = CentralZeltoScript::CurrentlyConnectedDevice();
    // No connected device is reported as an empty name, shown as preview mode.
    d.append("Currently connected to ").append(device.empty() ? std::string_view("Preview mode") : device).append("\n");
    d.append("Last received: ").append(CentralZeltoScript::LastPackageReceived()).append("\n");
    d.append("Last sent: ").append(CentralZeltoScript::LastPackageSent()).append("\n");

    d.append("Battery: ");
    AppendByte(d, MetricsMonitor::BatteryPercentage());
    d.append(", ");
    AppendInt(d, MetricsMonitor::BatteryStatus());
    d.append("\nScreen orientation: ");
    AppendInt(d, MetricsMonitor::ScreenOrientation());
    // The engine keeps one list of touches, so the device's count and the list's length agree.
    d.append("\nTouch count: ");
    AppendInt(d, UserInputMonitor::CurrentTouchCount());
    d.append("\n From device: ");
    AppendInt(d, engine::Input::touchCount());
    d.append("\n From array: ");
    AppendInt(d, engine::Input::touchCount());
    d.append("\nTouch pressure: ");
    AppendByte(d, UserInputMonitor::TouchPressure(0));
    d.append("\nTouch position X: ");
    AppendByte(d, UserInputMonitor::TouchPosition(0, true));
    d.append(" Y: ");
    AppendByte(d, UserInputMonitor::TouchPosition(0, false));
    d.append("\n");

    // Four emotions to a text line; the last one runs on into "Focus:".
    for (std::size_t i = 0; i < eyeKeys.size(); ++i) {
        const std::uint8_t k = eyeKeys[i];
        AppendInt(d, k);
        d.append(": ");
        AppendFloat(d, FaceState::EmotionPoses.Weight(k));
        d.append(", ");
        if (i % 4 == 3) d.append("\n");
    }

    d.append("Focus:\n Left: ");
    AppendGoal(d, FaceState::FocusGoalLeft());
    d.append("\nRight: ");
    AppendGoal(d, FaceState::FocusGoalRight());
    d.append("\n");

    // Renewed at each rebuild while the value is above zero, so once a blink is over this holds
    // the time of the last rebuild that still saw it. The member keeps that time across rebuilds.
    if (FaceState::ManualBlinkLeft() > 0) lastLeftBlinkTime = engine::Time::time();
    d.append("Last left blink: ");
    AppendFloat(d, FaceState::ManualBlinkLeft());
    d.append(" seconds, triggered at: ");
    AppendFloat(d, lastLeftBlinkTime);
    d.append("\n");
    if (FaceState::ManualBlinkRight() > 0) lastRightBlinkTime = engine::Time::time();
    d.append("Last right blink: ");
    AppendFloat(d, FaceState::ManualBlinkRight());
    d.append(" seconds, triggered at: ");
    AppendFloat(d, lastRightBlinkTime);
    d.append("\n");

    if (engine::Build::isDevelopmentHost()) {
        AppendMadeUpSensors();
    } else {
        AppendPhoneSensors();
    }
}

void StatsMenu::AppendPhoneSensors() {
    std::string& d = debugData;
    // Read once, so that the text and the encoded bytes show the same reading.
    const float heading = MetricsMonitor::Compass();
    d.append("Compass: ");
    AppendFixed2(d, heading);
    d.append(" bytes: ");
    // The limits belong to the reading: 0 to 360 for the heading, -20 to 20 for the accelerations
    // below. A value that cannot be encoded shows the placeholder in place of its bytes.
    AppendEncoded(d, CentralZeltoScript::FloatToBytes(heading, 0, 360, 2));
    d.append("\n");

    const auto accelerationLine = [&](std::string_view label, float value) {
        d.append(label);
        AppendFixed2(d, value);
        d.append(" bytes: ");
        AppendEncoded(d, CentralZeltoScript::FloatToBytes(value, -20, 20, 2));
        d.append("\n");
    };
    accelerationLine("Acceleration: ", MetricsMonitor::AccelerationX());
    accelerationLine("Acceleration: ", MetricsMonitor::AccelerationY());
    accelerationLine("Acceleration: ", MetricsMonitor::AccelerationZ());
    accelerationLine("User Acceleration: ", MetricsMonitor::UserAccelerationX());
    accelerationLine("User Acceleration: ", MetricsMonitor::UserAccelerationY());
    accelerationLine("User Acceleration: ", MetricsMonitor::UserAccelerationZ());

    // Locations show the plain bytes of the float rather than a ranged encoding, so no limits are
    // needed here.
    const auto locationLine = [&](std::string_view label, float value) {
        d.append(label);
        AppendFloat(d, value);
        d.append(" bytes: ");
        AppendRawHex(d, value);
        d.append("\n");
    };
    locationLine("Longitude: ", LocationMonitor::Longitude());
    locationLine("Latitude: ", LocationMonitor::Latitude());
    locationLine("Altitude: ", LocationMonitor::Altitude());
}

void StatsMenu::AppendMadeUpSensors() {
    // New values are drawn once the time has passed, then held for randomUpdateTime. Without this
    // the numbers would change at each rebuild and could not be read.
    if (engine::Time::time() > nextUpdateTime) {
        compass = engine::Random::Range(0, 360);
        acceleration = engine::Random::Range(-20, 20);
        // The longitude is fixed while the other readings are drawn at random, and it is the one
        // float among them with a fraction.
        longitude = 12.37188f;
        latitude = engine::Random::Range(0, 90);
        altitude = engine::Random::Range(-11000, 9000);
        nextUpdateTime = engine::Time::time() + randomUpdateTime;
    }
    std::string& d = debugData;
    d.append("Compass: ");
    AppendInt(d, compass);
    d.append(" bytes: ");
    AppendEncoded(d, CentralZeltoScript::FloatToBytes(static_cast<float>(compass), 0, 360, 2));
    d.append("\n");
    // All six lines show the one made-up acceleration, so they agree with each other.
    for (std::string_view label : {"Acceleration: ", "Acceleration: ", "Acceleration: ", "User Acceleration: ",
                                   "User Acceleration: ", "User Acceleration: "}) {
        d.append(label);
        AppendInt(d, acceleration);
        d.append(" bytes: ");
        AppendEncoded(d, CentralZeltoScript::FloatToBytes(static_cast<float>(acceleration), -20, 20, 2));
        d.append("\n");
    }
    d.append("Longitude: ");
    AppendFloat(d, longitude);
    d.append(" bytes: ");
    AppendRawHex(d, longitude);
    d.append("\nLatitude: ");
    AppendInt(d, latitude);
    d.append(" bytes: ");
    // The cast fixes the size at four bytes and gives the bytes of an integer, unlike the float
    // bytes of the longitude: 45 is 2D 00 00 00 on a little-endian machine.
    AppendRawHex(d, static_cast<std::int32_t>(latitude));
    d.append("\nAltitude: ");
    AppendInt(d, altitude);
    d.append(" bytes: ");
    // Altitudes can be below zero and then show in two's complement: -1 is FF FF FF FF.
    AppendRawHex(d, static_cast<std::int32_t>(altitude));
    d.append("\n");
}

}  // namespace Orbenix::Dev
