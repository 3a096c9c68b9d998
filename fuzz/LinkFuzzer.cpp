// libFuzzer target over the link's packet path. An input is one byte of settings followed by
// notifications, each as a length byte and its bytes (length 255: the rest of the input, up to
// 300 bytes, to reach notifications longer than a packet may be):
//   settings bit 0      development flavour (its log lines are built, then dropped)
//   settings bits 1..3  a set of sensor readings, some of them not numbers
// Asserted for every notification: at most one write, and every write's first byte is the
// number of bytes after it. The sanitizers do the rest.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Backends.h"
#include "engine/Build.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/StandIns.h"
#include "support/fakes/FakeSensors.h"
#include "support/fakes/FakeStoreRedirect.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;

constexpr std::string_view kDongle = "AA:BB:CC:DD:EE:FF";

[[noreturn]] void Fail() { __builtin_trap(); }

// Checks each frame as it is written; nothing is kept.
class CheckingRadio : public engine::standins::SilentBlePlugin {
public:
    int writes = 0;

    void WriteCharacteristicWithoutResponse(std::string_view, std::string_view, std::string_view,
                                            std::span<const std::uint8_t> data) override {
        ++writes;
        if (data.empty() || data[0] != data.size() - 1) Fail();
    }

    // The dongle answers at once: link up, its service, its two characteristics.
    void ConnectToPeripheral(std::string_view address, AddressHandler onConnected, ServiceHandler onService,
                             CharacteristicHandler onCharacteristic, AddressHandler, Action) override {
        onConnected(address);
        onService(address, FaceState::DONGLE_SERVICE_UUID);
        onCharacteristic(address, FaceState::DONGLE_SERVICE_UUID, FaceState::DONGLE_READ_CHARACTERISTIC_UUID);
        onCharacteristic(address, FaceState::DONGLE_SERVICE_UUID, FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID);
    }
};

struct Rig {
    CheckingRadio radio;
    testsupport::fakes::FakeSensors sensors;
    testsupport::fakes::FakeStoreRedirect store;
    engine::ScopedBackends backends{{.blePlugin = &radio, .sensors = &sensors, .storeRedirect = &store}};
    engine::Scene scene;
    CentralZeltoScript* link = nullptr;

    Rig() {
        link = &scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
        link->TryConnect("ZeltoDongleFuzz", kDongle);
    }
};

Rig& rig() {
    static Rig* r = new Rig();  // lives for the whole run, like the app's link
    return *r;
}

void SetSensors(testsupport::fakes::FakeSensors& s, int preset) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    s = testsupport::fakes::FakeSensors{};
    engine::Input::Reset();
    engine::Screen::SetSize(1080, 2340);
    engine::Touch touch;
    switch (preset) {
        case 1:
            s.trueHeading = nan;
            s.acceleration = {nan, nan, nan};
            s.userAcceleration = {nan, 0, nan};
            s.batteryLevel = nan;
            s.locationStatus = engine::LocationServiceStatus::Running;
            s.location = {nan, nan, nan};
            break;
        case 2:
            s.trueHeading = inf;
            s.acceleration = {-inf, inf, 0};
            s.batteryLevel = inf;
            s.locationStatus = engine::LocationServiceStatus::Running;
            s.location = {inf, -inf, inf};
            break;
        case 3:
            s.locationStatus = engine::LocationServiceStatus::Running;
            s.location = {52.5f, 13.25f, 100};
            s.trueHeading = 359.99f;
            break;
        case 4:
            s.orientation = engine::ScreenOrientation::PortraitUpsideDown;
            touch.position = {1080, 2340};
            touch.pressure = 0.5f;
            engine::Input::SetTouches(&touch, 1);
            break;
        case 5:
            touch.position = {-1e30f, nan};
            touch.maximumPossiblePressure = 0;
            engine::Input::SetTouches(&touch, 1);
            break;
        case 6:
            s.batteryLevel = -1;
            s.locationStatus = engine::LocationServiceStatus::Failed;
            break;
        case 7:
            s.trueHeading = 1e38f;
            s.acceleration = {3e38f, -3e38f, 1e-38f};
            s.batteryLevel = 3e37f;
            engine::Screen::SetSize(0, 0);
            touch.position = {1, 1};
            engine::Input::SetTouches(&touch, 1);
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rig& r = rig();
    if (size == 0) return 0;
    const std::uint8_t settings = data[0];
    engine::Build::SetDevelopment((settings & 1) != 0);
    SetSensors(r.sensors, (settings >> 1) & 7);
    FaceState::ResetState();
    // Nothing may pile up from input to input: libFuzzer takes a growing heap for a leak and
    // scans for it after every run.
    r.store.openedLinks.clear();
    r.store.openedLinks.shrink_to_fit();

    std::size_t at = 1;
    while (at < size) {
        std::size_t length = data[at++];
        if (length == 255) length = 300;
        if (length > size - at) length = size - at;
        r.radio.writes = 0;
        r.link->CharacteristicUpdateCallback(kDongle, FaceState::DONGLE_READ_CHARACTERISTIC_UUID,
                                             std::span<const std::uint8_t>(data + at, length));
        if (r.radio.writes > 1) Fail();
        at += length;
    }
    return 0;
}
