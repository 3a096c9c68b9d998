// Time and heap allocations of the Linux sensors in a steady frame, release flavour: the frame's
// pump (the D-Bus connection polled, nothing arriving) and the readings one SYNC packet asks for
// (orientation, compass, acceleration and user acceleration, each axis twice), from a fake IIO tree.
//   Frame/0: IIO only.   Frame/1: with the sensor proxy and GeoClue2 stand-ins on a private bus.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/linux/LinuxSensors.h"
#include "support/CountingAllocator.h"
#include "support/PrivateBus.h"

namespace {

namespace fs = std::filesystem;
using platform::linuxbackend::LinuxSensorOptions;
using platform::linuxbackend::LinuxSensors;

void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::trunc) << text; }

void BM_Frame(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("zelto-iio-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "iio:device0");
    fs::create_directories(root / "iio:device1");
    for (auto [file, text] : {std::pair{"in_accel_x_raw", "3"}, {"in_accel_y_raw", "-98"}, {"in_accel_z_raw", "12"},
                              {"in_accel_scale", "0.0980665"}, {"in_accel_mount_matrix", "1, 0, 0; 0, 1, 0; 0, 0, 1"}}) {
        WriteFile(root / "iio:device0" / file, text);
    }
    for (auto [file, text] : {std::pair{"in_magn_x_raw", "200"}, {"in_magn_y_raw", "10"}, {"in_magn_z_raw", "-400"}}) {
        WriteFile(root / "iio:device1" / file, text);
    }
    std::unique_ptr<testsupport::PrivateBus> bus;
    testsupport::ChildProcess fake;
    LinuxSensorOptions options;
    options.iioRoot = root.string();
    options.useBus = state.range(0) != 0;
    if (options.useBus) {
        bus = std::make_unique<testsupport::PrivateBus>();
        options.busAddress = bus->address();
        fake.Start({ZELTO_FAKE_SENSORS, "--bus", bus->address()}, (root / "fake.txt").string());
        testsupport::WaitForText((root / "fake.txt").string(), "ready");
    }
    {
        LinuxSensors sensors(options);
        sensors.SetCompassEnabled(true);
        sensors.SetGyroEnabled(true);
        sensors.StartLocation();
        // Let the services answer and the location run, as they do after the first second.
        for (int i = 0; i < 200; ++i) {
            sensors.DeliverMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const std::uint64_t before = benchsupport::allocationCount();
        float sum = 0;
        for (auto _ : state) {
            sensors.DeliverMessages();
            for (int twice = 0; twice < 2; ++twice) {
                sum += static_cast<float>(sensors.GetScreenOrientation()) + sensors.CompassTrueHeading();
                const engine::Vec3 a = sensors.Acceleration(), u = sensors.UserAcceleration();
                sum += a.x + a.y + a.z + u.x + u.y + u.z + sensors.LastLocation().latitude;
            }
            benchmark::DoNotOptimize(sum);
        }
        state.counters["allocs_per_frame"] =
            benchmark::Counter(static_cast<double>(benchsupport::allocationCount() - before), benchmark::Counter::kAvgIterations);
        if (options.useBus && sensors.LocationStatus() != engine::LocationServiceStatus::Running) {
            state.SkipWithError("the location service did not run");
        }
    }
    fake.Stop();
    bus.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
