// libFuzzer target over the Linux sensors' reading of what they are given: sysfs text (numbers,
// mount matrices, a whole IIO device written from the input), and the decoded property
// dictionaries of iio-sensor-proxy and GeoClue2, without a bus. A reading is a finite number or
// unknown, never anything else.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzBytes.h"
#include "platform/linux/GeoClueClient.h"
#include "platform/linux/IioReader.h"
#include "platform/linux/RateLimitedLog.h"
#include "platform/linux/SensorProxyClient.h"

namespace {

namespace fs = std::filesystem;
namespace lb = platform::linuxbackend;

// Both the shared in_accel_scale and the per-axis in_accel_x_scale are here, so a generated tree
// can hold either, both or neither.
const std::vector<std::string_view> kFiles = {"name", "in_accel_x_raw", "in_accel_y_raw", "in_accel_z_raw", "in_accel_scale",
                                              "in_accel_x_scale", "in_accel_offset", "in_accel_mount_matrix", "in_mount_matrix",
                                              "in_magn_x_raw", "in_magn_y_raw", "in_magn_z_raw", "in_magn_scale"};
// One list serves both dictionary cases, so each decoder also meets the other service's keys.
const std::vector<std::string_view> kKeys = {"HasAccelerometer", "AccelerometerOrientation", "Latitude", "Longitude", "Altitude",
                                             "Accuracy"};
const std::vector<std::string_view> kWords = {"normal", "bottom-up", "left-up", "right-up", "undefined", "", "1", "0.5"};

// An empty optional passes as an unknown reading; a single NaN or infinite axis traps.
void Finite(const std::optional<engine::Vec3>& v) {
    if (v && !(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    // The remainder picks the reader under test: a first byte of 6 gives 6 % 4 = 2, the
    // iio-sensor-proxy dictionaries.
    switch (in.Byte() % 4) {
        case 0: {
            const std::string text = in.Text(255);
            if (auto v = lb::ParseSysfsNumber(text); v && !std::isfinite(*v)) __builtin_trap();
            if (auto m = lb::ParseMountMatrix(text)) {
                for (double x : *m) {
                    if (!std::isfinite(x)) __builtin_trap();
                }
            }
            break;
        }
        case 1: {
            // A device tree as a driver, or a broken one, leaves it.
            const fs::path root = fs::temp_directory_path() / ("zelto-fuzz-iio-" + std::to_string(::getpid()));
            // The path stays the same for the life of the process, so files left from an earlier
            // input would leak into this one.
            fs::remove_all(root);
            fs::create_directories(root / "iio:device0");
            while (!in.empty()) {
                const std::string file = in.Pick(kFiles);
                // Keeps every write inside the device folder: a slash or ".." could lead out of
                // it.
                if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..") continue;
                // Opening truncates, so a file picked twice keeps only its last text; the
                // temporary stream closes here, before the reader looks.
                std::ofstream(root / "iio:device0" / file) << in.Text(40);
            }
            // The log's clock reads this variable by reference, so the rounds below run at 0, 2
            // and 4 seconds without waiting.
            double now = 0;
            lb::RateLimitedLog log([&now] { return now; });
            lb::IioReader reader(root.string(), log);
            for (int i = 0; i < 3; ++i, now += 2) {
                Finite(reader.ReadAcceleration());
                Finite(reader.ReadMagneticField());
            }
            // With an error code a failed cleanup does not throw, so it is not taken for a
            // finding.
            std::error_code ec;
            fs::remove_all(root, ec);
            break;
        }
        case 2: {
            const auto answer = lb::SensorProxyClient::ReadProperties(fuzz::MakeProperties(in, kKeys, kWords));
            if (!answer.hasAccelerometer && answer.problem.empty()) __builtin_trap();
            std::string problem;
            // The result goes unchecked: only a crash or a sanitizer report counts here.
            lb::SensorProxyClient::ReadOrientation(fuzz::MakeVariant(in, kWords), problem);
            break;
        }
        default: {
            std::string problem;
            const auto fix = lb::GeoClueClient::LocationOf(fuzz::MakeProperties(in, kKeys, kWords), problem);
            // The ranges are negated as a whole so that NaN traps too: fabs(NaN) <= 90 is false. A
            // latitude of 90 passes, 90.5 does not.
            if (fix && !(std::fabs(fix->latitude) <= 90 && std::fabs(fix->longitude) <= 180 && std::isfinite(fix->altitude))) {
                __builtin_trap();
            }
            if (!fix && problem.empty()) __builtin_trap();
            break;
        }
    }
    return 0;
}
