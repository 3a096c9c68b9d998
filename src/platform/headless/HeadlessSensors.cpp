/*
 * Takes the location service from Stopped or Failed to Initializing on a start, and on to Running
 * at the next tick.
 */
#include "platform/headless/HeadlessSensors.h"

#include "engine/Log.h"

namespace platform::headless {

// While Initializing or Running, another start changes nothing.
void HeadlessSensors::StartLocation() {
    if (locationStatus == engine::LocationServiceStatus::Stopped || locationStatus == engine::LocationServiceStatus::Failed) {
        locationStatus = engine::LocationServiceStatus::Initializing;
    }
}

void HeadlessSensors::Vibrate() {
    ++vibrations;
    engine::Debug::Log("Vibrate (headless: no motor)");
}

void HeadlessSensors::Tick() {
    if (locationStatus == engine::LocationServiceStatus::Initializing) locationStatus = engine::LocationServiceStatus::Running;
}

}  // namespace platform::headless
