/*
 * Keeps one table of the places sensor readings can come from, and chooses and builds from it.
 * ChosenSensors settles on a row, whose make function turns the request and the output into a
 * SensorSource, holding either sensors built for it or a reference to the output's own. The
 * table's order counts: rows are tried for availability from the top, the first row is the last
 * resort, and SensorChoices lists the names in the same order.
 */
#include "app/SensorRows.h"

#include "app/Outputs.h"
#include "platform/headless/HeadlessSensors.h"
#include "platform/linux/LinuxSensors.h"
#include "platform/sdl/SdlSensors.h"

namespace app {
namespace {

// Sensors the source made itself.
class Owned final : public SensorSource {
public:
    Owned(std::unique_ptr<engine::Sensors> sensors, engine::MessagePump* pump) : sensors_(std::move(sensors)), pump_(pump) {}
    engine::Sensors& sensors() override { return *sensors_; }
    engine::MessagePump* pump() override { return pump_; }

private:
    std::unique_ptr<engine::Sensors> sensors_;
    // Not owned. MakeLinux points it into sensors_, so it is good only while this object lives.
    engine::MessagePump* pump_;
};

// The output's own sensors, when they are the row's kind.
class Borrowed final : public SensorSource {
public:
    explicit Borrowed(engine::Sensors& sensors) : sensors_(sensors) {}
    engine::Sensors& sensors() override { return sensors_; }

private:
    // A plain reference, so the output must outlive this source.
    engine::Sensors& sensors_;
};

// Shared by the availability test and by MakeLinux, so both look under the same root and bus. The
// fallback is left for MakeLinux to set.
platform::linuxbackend::LinuxSensorOptions LinuxOptions(const SensorRequest& r) {
    platform::linuxbackend::LinuxSensorOptions o;
    if (auto root = r.options.value("--iio-root")) o.iioRoot = *root;
    o.busAddress = r.options.value("--bus");
    o.declination = r.declination;
    return o;
}

bool LinuxAvailable(const SensorRequest& r) { return platform::linuxbackend::LinuxSensorsAvailable(LinuxOptions(r)); }

std::unique_ptr<SensorSource> MakeLinux(const SensorRequest& r, Output& out) {
    auto options = LinuxOptions(r);
    options.fallback = &out.sensors();
    auto sensors = platform::linuxbackend::MakeLinuxSensors(options);
    // Read before sensors is moved from: after that get() would give null.
    engine::MessagePump* pump = sensors.get();  // its D-Bus replies, between frames
    return std::make_unique<Owned>(std::move(sensors), pump);
}

template <typename Sensors>
std::unique_ptr<SensorSource> OwnOrBorrowed(std::string_view row, Output& out) {
    // A kind of sensors the output already has is shared rather than built a second time; a set
    // built here has no pump.
    if (out.sensorsRow() == row) return std::make_unique<Borrowed>(out.sensors());
    return std::make_unique<Owned>(std::make_unique<Sensors>(), nullptr);
}

const RowOption kLinuxOptions[] = {
    kBusOption,
    {"--iio-root", "DIR", "linux sensors: IIO devices under DIR instead of /sys/bus/iio/devices", "--adapter",
     [](const std::string& v) -> Problem {
         if (v.empty()) return std::string("--iio-root needs a file or folder name");
         return std::nullopt;
     }},
};

const SensorRow kSensors[] = {
    {"linux",
     "a Linux phone's or board's sensors: IIO accelerometer and magnetometer, iio-sensor-proxy, GeoClue2 "
     "(battery and vibration from SDL)",
     kLinuxOptions, LinuxAvailable, MakeLinux},
    {"sdl", "SDL's readings: battery, orientation from the window, vibration; no compass or location", {}, nullptr,
     [](const SensorRequest&, Output& out) { return OwnOrBorrowed<platform::sdl::SdlSensors>("sdl", out); }},
    {"headless", "fixed readings that an input script's sensor lines change", {}, nullptr,
     [](const SensorRequest&, Output& out) { return OwnOrBorrowed<platform::headless::HeadlessSensors>("headless", out); }},
};

}  // namespace

std::span<const SensorRow> SensorRows() { return kSensors; }

const SensorRow* FindSensors(std::string_view name) {
    for (const SensorRow& row : kSensors) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

const SensorRow& ChosenSensors(const std::optional<std::string>& asked, const Output& output, const SensorRequest& request) {
    if (asked) {
        // A name that is not in the table is not reported here: the choice goes on as if none had
        // been asked for.
        if (const SensorRow* row = FindSensors(*asked)) return *row;
    }
    if (!output.headless()) {
        for (const SensorRow& row : kSensors) {
            // Rows with no availability function are passed over, which leaves only the linux row
            // to be picked here.
            if (row.available && row.available(request)) return row;
        }
    }
    const SensorRow* own = FindSensors(output.sensorsRow());
    return own ? *own : kSensors[0];
}

std::string SensorChoices() {
    std::string out;
    for (std::size_t i = 0; i < std::size(kSensors); ++i) {
        // With three rows, i = 1 adds a comma and i = 2, the last, adds " or ".
        if (i > 0) out += i + 1 == std::size(kSensors) ? " or " : ", ";
        out += kSensors[i].name;
    }
    return out;
}

}  // namespace app
