#pragma once
// The compass heading, tilt-compensated: the magnetic field is projected onto the horizontal
// plane that gravity defines. The heading is where the screen's top edge points while the device
// lies more flat than upright, and where its back faces (where a camera on the back looks) while
// it stands more upright than flat; for a device tilted forward or back both are the same.

#include <optional>

#include "engine/Math.h"

namespace platform::linuxbackend {

// Degrees clockwise from magnetic north plus `declination`, in [0, 360). `gravity` is the
// accelerometer's reading (pointing the way gravity pulls), `field` the magnetometer's, both in
// the device's axes. Unknown when either is missing, when they are (nearly) parallel, or when
// the screen's top points straight up or down, where no heading exists.
std::optional<float> TiltCompensatedHeading(const std::optional<engine::Vec3>& gravity,
                                            const std::optional<engine::Vec3>& field, float declination = 0);

}  // namespace platform::linuxbackend
