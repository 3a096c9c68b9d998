#pragma once
// The phone's position. Until the location service runs, the readings are the bottom ends of
// the ranges the link uses, so a dongle sees "no fix" rather than a made-up place.

#include "engine/Component.h"

namespace Orbenix::Metrics {

class LocationMonitor : public engine::Component {
public:
    static void StartLocationServices();  // only from stopped or failed; a starting service is left alone
    static void StopLocationServices();
    static bool IsServiceRunning();
    static float Latitude();   // degrees; -90 without a fix
    static float Longitude();  // degrees; -180 without a fix
    static float Altitude();   // metres; -11000 without a fix
};

}  // namespace Orbenix::Metrics
