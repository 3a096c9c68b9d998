#pragma once
// The device's readings as the browser gives them: motion (acceleration with and without
// gravity), absolute orientation for the compass, the screen's orientation, the battery where
// the browser tells it, geolocation only once the app starts the location service (the browser
// asks the user then), and vibration. A reading the browser does not give is unknown, as on any
// device without that sensor.

#include "engine/Sensors.h"
#include "platform/web/WebBrowser.h"

namespace platform::web {

class WebSensors final : public engine::Sensors {
public:
    engine::Vec3 Acceleration() override;
    engine::Vec3 UserAcceleration() override;
    bool GyroEnabled() override { return gyroEnabled_; }
    void SetGyroEnabled(bool enabled) override { gyroEnabled_ = enabled; }
    bool CompassEnabled() override { return compassEnabled_; }
    void SetCompassEnabled(bool enabled) override { compassEnabled_ = enabled; }
    float CompassTrueHeading() override;
    engine::LocationServiceStatus LocationStatus() override;
    void StartLocation() override { zw_location_start(); }
    void StopLocation() override { zw_location_stop(); }
    engine::LocationFix LastLocation() override;
    float BatteryLevel() override;
    engine::BatteryStatus GetBatteryStatus() override;
    engine::ScreenOrientation GetScreenOrientation() override;
    void Vibrate() override { zw_vibrate(400); }  // about a phone's default buzz

private:
    const BrowserReadings& Read();
    BrowserReadings readings_{};
    bool gyroEnabled_ = false, compassEnabled_ = false;
};

}  // namespace platform::web
