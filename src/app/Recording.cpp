#include "app/Recording.h"

#include "app/Run.h"
#include "ble/CentralZeltoScript.h"
#include "engine/Build.h"
#include "engine/Time.h"

namespace app {
namespace {

// A link answer is its length byte, three header bytes, then one byte per read position; the
// link knows which of those positions it filled with a reading of the device.
void MarkReadings(std::span<const std::uint8_t>, std::span<const std::uint8_t> reply, std::span<bool> wild) {
    const auto readings = Orbenix::BleCommunication::CentralZeltoScript::LastReplyReadings();
    for (std::size_t i = 4; i < reply.size() && i - 4 < readings.size(); ++i) wild[i] = readings[i - 4];
}

}  // namespace

bool StartRecording(const Options& o, const Inputs& in, Run& run, engine::Backends& backends, std::string& error) {
    if (!o.recordFile) return true;
    platform::radio::SessionRecorder::Options options;
    options.path = *o.recordFile;
    options.appVersion = ZELTO_FACE_VERSION;
    options.radio = run.radioName;
    options.exact = o.recordExact;
    options.maxBytes = static_cast<std::size_t>(in.settings.recordMaxMiB) << 20;
    options.readingMask = MarkReadings;
    if (o.scenarioFile) options.inputs.emplace_back("scenario file", *o.scenarioFile);
    for (const std::string& file : in.settingsFiles) options.inputs.emplace_back("settings file", file);
    if (o.inputScript) options.inputs.emplace_back("input script", *o.inputScript);
    run.recorder.emplace(std::move(options));
    if (!run.recorder->Open(error)) return false;
    // Face time, which a replay keeps to the scenario's times.
    run.recordingRadio.emplace(*backends.blePlugin, *run.recorder, [] { return engine::Time::timeAsDouble(); });
    if (auto dongle = run.radio->connectAtStart()) run.recordingRadio->Remember(dongle->second, dongle->first);
    backends.blePlugin = &*run.recordingRadio;
    return true;
}

}  // namespace app
