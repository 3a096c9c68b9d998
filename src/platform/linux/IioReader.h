#pragma once
// The kernel's IIO accelerometer and magnetometer, read from sysfs under a root directory
// (/sys/bus/iio/devices on a device, a fake tree in tests).
//
// A device directory iio:deviceN is an accelerometer when it has in_accel_{x,y,z}_raw and a
// magnetometer when it has in_magn_{x,y,z}_raw. A value is (raw + offset) x scale per axis, with
// the per-axis in_<type>_<axis>_scale / _offset taken before the shared in_<type>_scale /
// _offset (offset 0 when there is none), then turned into the device's axes by the mount matrix
// (in_<type>_mount_matrix, else in_mount_matrix or mount_matrix; the identity when there is
// none). After the mount matrix the axes are the screen's: x to the right, y to the top, z out
// of the screen, and a device at rest reads the way gravity pulls (flat with the screen up:
// 0, 0, -1 g), which is the convention of engine::Sensors.
//
// Scales, offsets and the matrix are read when the device is found; the raw values at every
// read. Any fault (a missing or unreadable file, a value that is not a number, a vanished
// device) makes that read unknown with one log line, and the device is looked for again at
// most once a second.

#include <array>
#include <optional>
#include <string>

#include "engine/Math.h"
#include "platform/linux/RateLimitedLog.h"

namespace platform::linuxbackend {

class IioReader {
public:
    IioReader(std::string root, RateLimitedLog& log);

    std::optional<engine::Vec3> ReadAcceleration();  // standard gravities, device axes
    std::optional<engine::Vec3> ReadMagneticField(); // device axes, the driver's unit (direction matters)

    // Whether an accelerometer is there now (looks once more when none was found).
    bool HasAccelerometer();

    static constexpr double kStandardGravity = 9.80665;  // m/s^2 per g

private:
    struct Device {
        bool found = false;
        double lookedAt = -1e300;       // when it was last looked for
        std::string name;               // the driver's, for log lines
        std::array<std::string, 3> rawPaths;
        std::array<double, 3> scale{}, offset{};
        std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    };

    // The first usable device of this type ("accel", "magn"); false with `problem` set otherwise.
    bool Find(const char* type, Device& device, std::string& problem);
    std::optional<engine::Vec3> Read(const char* type, Reading reading, Device& device, double unitsPerValue);

    std::string root_;
    RateLimitedLog& log_;
    Device accel_, magn_;
};

// Parsers of sysfs text, exposed for tests: a whole number, a decimal number, and a mount matrix
// "a, b, c; d, e, f; g, h, i" (rows). Surrounding white space is allowed, anything else is not.
std::optional<double> ParseSysfsNumber(std::string_view text);
std::optional<std::array<double, 9>> ParseMountMatrix(std::string_view text);

}  // namespace platform::linuxbackend
