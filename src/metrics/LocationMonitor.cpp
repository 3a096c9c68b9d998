/*
 * Passes location requests to the platform's sensors and reads the position back. Nothing is
 * stored here: each call looks up the sensors and goes by their current status. A position reading
 * passes through only while that status is Running; otherwise the caller gets a fixed fallback
 * number.
 */
#include "metrics/LocationMonitor.h"

#include "engine/Platform.h"

namespace Orbenix::Metrics {

void LocationMonitor::StartLocationServices() {
    engine::Sensors& sensors = engine::Platform::sensors();
    const engine::LocationServiceStatus status = sensors.LocationStatus();
    // A start is requested only from these two states, so repeated calls are harmless.
    // MetricsMonitor::Compass relies on this and calls without checking the status first.
    if (status == engine::LocationServiceStatus::Stopped || status == engine::LocationServiceStatus::Failed) {
        sensors.StartLocation();
    }
}

void LocationMonitor::StopLocationServices() { engine::Platform::sensors().StopLocation(); }

bool LocationMonitor::IsServiceRunning() {
    return engine::Platform::sensors().LocationStatus() == engine::LocationServiceStatus::Running;
}

// One lookup of the sensors for the state and the fix together.
float LocationMonitor::Latitude() {
    engine::Sensors& sensors = engine::Platform::sensors();
    return sensors.LocationStatus() == engine::LocationServiceStatus::Running ? sensors.LastLocation().latitude
                                                                                : -90.0f;
}

// -180 is also a legal longitude, so the number alone does not prove that the service is off;
// IsServiceRunning does.
float LocationMonitor::Longitude() {
    engine::Sensors& sensors = engine::Platform::sensors();
    return sensors.LocationStatus() == engine::LocationServiceStatus::Running ? sensors.LastLocation().longitude
                                                                                : -180.0f;
}

float LocationMonitor::Altitude() {
    engine::Sensors& sensors = engine::Platform::sensors();
    return sensors.LocationStatus() == engine::LocationServiceStatus::Running ? sensors.LastLocation().altitude
                                                                                : -11000.0f;
}

}  // namespace Orbenix::Metrics
