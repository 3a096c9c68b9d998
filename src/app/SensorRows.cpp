#include "app/SensorRows.h"

#include "app/Outputs.h"
#include "platform/headless/HeadlessSensors.h"
#include "platform/linux/LinuxSensors.h"
#include "platform/sdl/SdlSensors.h"

namespace app {
namespace {

platform::linuxbackend::LinuxSensorOptions LinuxOptions(const SensorRequest& r) {
    platform::linuxbackend::LinuxSensorOptions o;
    if (auto root = r.options.value("--iio-root")) o.iioRoot = *root;
    o.busAddress = r.options.value("--bus");
    o.declination = r.declination;
    return o;
}

engine::Sensors* OutputSensors(Output& out) {
    if (out.headlessSensors) return out.headlessSensors.get();
    return out.sdlSensors.get();
}

MadeSensors MakeLinux(const SensorRequest& r, Output& out) {
    auto options = LinuxOptions(r);
    options.fallback = OutputSensors(out);
    auto sensors = platform::linuxbackend::MakeLinuxSensors(options);
    MadeSensors made;
    made.sensors = sensors.get();
    made.pump = sensors.get();  // its D-Bus replies, between frames
    made.owned = std::move(sensors);
    return made;
}

MadeSensors MakeSdl(const SensorRequest&, Output& out) {
    MadeSensors made;
    if (!out.sdlSensors) {
        auto sensors = std::make_unique<platform::sdl::SdlSensors>();
        made.sensors = sensors.get();
        made.owned = std::move(sensors);
    } else {
        made.sensors = out.sdlSensors.get();
    }
    return made;
}

MadeSensors MakeHeadless(const SensorRequest&, Output& out) {
    MadeSensors made;
    if (!out.headlessSensors) {
        auto sensors = std::make_unique<platform::headless::HeadlessSensors>();
        made.sensors = sensors.get();
        made.owned = std::move(sensors);
    } else {
        made.sensors = out.headlessSensors.get();
    }
    return made;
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
     kLinuxOptions, MakeLinux},
    {"sdl", "SDL's readings: battery, orientation from the window, vibration; no compass or location", {}, MakeSdl},
    {"headless", "fixed readings that an input script's sensor lines change", {}, MakeHeadless},
};

}  // namespace

std::span<const SensorRow> SensorRows() { return kSensors; }

const SensorRow* FindSensors(std::string_view name) {
    for (const SensorRow& row : kSensors) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

const SensorRow& ChosenSensors(const std::optional<std::string>& asked, bool headless, const SensorRequest& request) {
    if (asked) {
        if (const SensorRow* row = FindSensors(*asked)) return *row;
    }
    if (headless) return *FindSensors("headless");
    return *FindSensors(platform::linuxbackend::LinuxSensorsAvailable(LinuxOptions(request)) ? "linux" : "sdl");
}

std::string SensorChoices() {
    std::string out;
    for (std::size_t i = 0; i < std::size(kSensors); ++i) {
        if (i > 0) out += i + 1 == std::size(kSensors) ? " or " : ", ";
        out += kSensors[i].name;
    }
    return out;
}

}  // namespace app
