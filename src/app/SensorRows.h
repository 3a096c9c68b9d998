#pragma once
// Where the device's readings come from, one row each: a Linux phone's or board's own sensors,
// SDL's, or the fixed readings of a headless run. A row owns its options and makes the
// engine::Sensors to install (and its message pump, if it has one); battery and vibration a row
// cannot read come from the output's own sensors.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/RowOptions.h"

namespace engine {
class MessagePump;
class Sensors;
}  // namespace engine

namespace app {

struct Output;

struct SensorRequest {
    RowValues options;     // the rows' options given (a row reads its own)
    float declination = 0; // degrees east of true north of magnetic north here
};

// Made sensors: what to install, what owns it, and what to pump between frames.
struct MadeSensors {
    std::unique_ptr<engine::Sensors> owned;
    engine::Sensors* sensors = nullptr;
    engine::MessagePump* pump = nullptr;
};

struct SensorRow {
    std::string_view name;  // what --sensors takes
    std::string_view help;  // one line for --help
    std::span<const RowOption> options;
    MadeSensors (*make)(const SensorRequest& request, Output& output);
};

std::span<const SensorRow> SensorRows();
const SensorRow* FindSensors(std::string_view name);  // nothing when the table has no such row

// The row a run uses: the one asked for, else headless for a headless run, else linux where
// this device has its sensors, else sdl.
const SensorRow& ChosenSensors(const std::optional<std::string>& asked, bool headless, const SensorRequest& request);

// "linux, sdl or headless": the values --sensors takes, for messages.
std::string SensorChoices();

}  // namespace app
