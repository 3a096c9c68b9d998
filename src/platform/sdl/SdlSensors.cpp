/*
 * Answers the engine's questions about the device from SDL: battery, screen orientation,
 * acceleration and vibration. Both battery getters go through ReadPower, which keeps one shared
 * reading for a second. The accelerometer and the haptic device are looked for on first use, once,
 * and what was opened is held until the destructor closes it. Where SDL has nothing to tell, the
 * getters return a neutral value rather than an error.
 */
#include "platform/sdl/SdlSensors.h"

#include "engine/Log.h"

namespace platform::sdl {

SdlSensors::~SdlSensors() {
    if (accelerometer_) SDL_SensorClose(accelerometer_);
    if (haptic_) SDL_HapticClose(haptic_);
}

void SdlSensors::ReadPower() {
    const Uint64 now = SDL_GetTicks64();
    // powerRead_ lets the first call through: in SDL's first second now - 0 is itself below 1000.
    if (powerRead_ && now - powerReadAt_ < 1000) return;
    powerRead_ = true;
    powerReadAt_ = now;
    int percent = -1;
    switch (SDL_GetPowerInfo(nullptr, &percent)) {
        case SDL_POWERSTATE_ON_BATTERY: batteryStatus_ = engine::BatteryStatus::Discharging; break;
        case SDL_POWERSTATE_CHARGING: batteryStatus_ = engine::BatteryStatus::Charging; break;
        case SDL_POWERSTATE_CHARGED: batteryStatus_ = engine::BatteryStatus::Full; break;
        case SDL_POWERSTATE_NO_BATTERY: batteryStatus_ = engine::BatteryStatus::NotCharging; break;
        default: batteryStatus_ = engine::BatteryStatus::Unknown; break;
    }
    // SDL reports an unknown charge as -1, which stays -1 here; 57 becomes 0.57.
    batteryLevel_ = percent < 0 ? -1.0f : static_cast<float>(percent) / 100.0f;
}

float SdlSensors::BatteryLevel() {
    ReadPower();
    return batteryLevel_;
}

engine::BatteryStatus SdlSensors::GetBatteryStatus() {
    ReadPower();
    return batteryStatus_;
}

engine::ScreenOrientation SdlSensors::GetScreenOrientation() {
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    // A negative index is SDL's error value; the first display stands in.
    if (display < 0) display = 0;
    switch (SDL_GetDisplayOrientation(display)) {
        case SDL_ORIENTATION_LANDSCAPE: return engine::ScreenOrientation::LandscapeLeft;
        case SDL_ORIENTATION_LANDSCAPE_FLIPPED: return engine::ScreenOrientation::LandscapeRight;
        case SDL_ORIENTATION_PORTRAIT: return engine::ScreenOrientation::Portrait;
        case SDL_ORIENTATION_PORTRAIT_FLIPPED: return engine::ScreenOrientation::PortraitUpsideDown;
        default: break;
    }
    // Desktop displays rarely say; their shape does.
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) == 0) {
        // A square display counts as landscape; 1080 by 1920 gives Portrait.
        return bounds.w >= bounds.h ? engine::ScreenOrientation::LandscapeLeft : engine::ScreenOrientation::Portrait;
    }
    return engine::ScreenOrientation::Unknown;
}

engine::Vec3 SdlSensors::Acceleration() {
    if (!sensorTried_) {
        // Set before the attempt, so a machine without a sensor is not searched again on every
        // call.
        sensorTried_ = true;
        if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
            for (int i = 0; i < SDL_NumSensors(); ++i) {
                if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
                    accelerometer_ = SDL_SensorOpen(i);
                    break;
                }
            }
        }
    }
    if (accelerometer_) {
        SDL_SensorUpdate();
        float data[3] = {0, 0, 0};
        if (SDL_SensorGetData(accelerometer_, data, 3) == 0) {
            // SDL measures in metres per second squared, the engine's value is in g: 9.80665
            // becomes 1.
            return {data[0] / SDL_STANDARD_GRAVITY, data[1] / SDL_STANDARD_GRAVITY, data[2] / SDL_STANDARD_GRAVITY};
        }
    }
    return {0, 0, -1};  // lying still, screen up
}

void SdlSensors::Vibrate() {
    if (!hapticTried_) {
        hapticTried_ = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            haptic_ = SDL_HapticOpen(0);
            // The device can be open while rumble_ is false; the destructor closes it either way.
            rumble_ = haptic_ && SDL_HapticRumbleSupported(haptic_) == SDL_TRUE && SDL_HapticRumbleInit(haptic_) == 0;
        }
    }
    if (rumble_ && SDL_HapticRumblePlay(haptic_, 0.75f, 400) == 0) return;
    // Once: a dongle may ask for a vibration in every packet.
    if (!noHapticLogged_) engine::Debug::Log("Vibrate (no haptic device)");
    noHapticLogged_ = true;
}

}  // namespace platform::sdl
