#pragma once
// Where the device's readings come from, one row each: a Linux phone's or board's own sensors,
// SDL's, or the fixed readings of a headless run. A row owns its options and makes one
// SensorSource: the engine::Sensors to install and the message pump its replies come through, if
// any. Battery and vibration a row cannot read come from the output's own sensors.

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

class Output;

struct SensorRequest {
    RowValues options;     // the rows' options given (a row reads its own)
    float declination = 0; // degrees east of true north of magnetic north here
};

// Made sensors: what to install, and what to pump between frames.
class SensorSource {
public:
    virtual ~SensorSource() = default;
    virtual engine::Sensors& sensors() = 0;
    virtual engine::MessagePump* pump() { return nullptr; }
};

struct SensorRow {
    std::string_view name;  // what --sensors takes
    std::string_view help;  // one line for --help
    std::span<const RowOption> options;
    // Whether this device has what the row reads, for a window's run that names no row; nothing:
    // the row is taken only when asked for, or as the output's own readings.
    bool (*available)(const SensorRequest& request);
    std::unique_ptr<SensorSource> (*make)(const SensorRequest& request, Output& output);
};

std::span<const SensorRow> SensorRows();
const SensorRow* FindSensors(std::string_view name);  // nothing when the table has no such row

// The row a run uses: the one asked for, else the output's own for a headless run, else the
// first whose device is there, else the output's own.
const SensorRow& ChosenSensors(const std::optional<std::string>& asked, const Output& output, const SensorRequest& request);

// "linux, sdl or headless": the values --sensors takes, for messages.
std::string SensorChoices();

}  // namespace app
