#include "platform/sdl/SdlSensors.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace platform::sdl {
namespace {

TEST(SdlSensors, AMissingVibrationMotorIsOneLogLine) {
    testsupport::LogCapture logged;
    {
        SdlSensors sensors;
        for (int i = 0; i < 3; ++i) sensors.Vibrate();  // a dongle asking in every packet
    }
    std::size_t lines = 0;
    for (const auto& text : logged.texts()) lines += text == "Vibrate (no haptic device)";
    EXPECT_LE(lines, 1u);  // none where this machine has a rumble device
}

}  // namespace
}  // namespace platform::sdl
