// libFuzzer target over the commands a program on the face's own device sends (--control): the
// input is text, one command a line, each handed to the link's LocalControl as the control
// channel hands it. Asserted for every line: one answer line, "ok..." or "error: ...", and
// nothing written to the connected dongle. The sanitizers do the rest.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "ble/LocalControl.h"
#include "engine/Backends.h"
#include "engine/Scene.h"
#include "engine/StandIns.h"
#include "support/fakes/FakeSensors.h"
#include "support/fakes/FakeStoreRedirect.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;
using Orbenix::BleCommunication::LocalControl;

constexpr std::string_view kDongle = "AA:BB:CC:DD:EE:FF";

[[noreturn]] void Fail() { __builtin_trap(); }

// A dongle that answers at once and counts what the face writes to it.
class CountingRadio : public engine::standins::SilentBlePlugin {
public:
    int writes = 0;

    void WriteCharacteristicWithoutResponse(std::string_view, std::string_view, std::string_view,
                                            std::span<const std::uint8_t>) override {
        ++writes;
    }
    void ConnectToPeripheral(std::string_view address, AddressHandler onConnected, ServiceHandler onService,
                             CharacteristicHandler onCharacteristic, AddressHandler, Action) override {
        onConnected(address);
        onService(address, FaceState::DONGLE_SERVICE_UUID);
        onCharacteristic(address, FaceState::DONGLE_SERVICE_UUID, FaceState::DONGLE_READ_CHARACTERISTIC_UUID);
        onCharacteristic(address, FaceState::DONGLE_SERVICE_UUID, FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID);
    }
};

struct Rig {
    CountingRadio radio;
    testsupport::fakes::FakeSensors sensors;
    testsupport::fakes::FakeStoreRedirect store;
    engine::ScopedBackends backends{{.blePlugin = &radio, .sensors = &sensors, .storeRedirect = &store}};
    engine::Scene scene;
    CentralZeltoScript* link = nullptr;
    LocalControl* control = nullptr;

    Rig() {
        scene.CreateObject("FaceState").AddComponent<FaceState>();
        link = &scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
        control = &link->gameObject().AddComponent<LocalControl>();
        control->link = link;
        link->TryConnect("ZeltoDongleFuzz", kDongle);
    }
};

Rig& rig() {
    static Rig* r = new Rig();  // lives for the whole run, like the app's link
    return *r;
}

bool Answers(std::string_view answer) {
    if (answer.find('\n') != std::string_view::npos) return false;
    if (answer == "ok" || answer.starts_with("ok ")) return true;
    return answer.starts_with("error: ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rig& r = rig();
    FaceState::ResetState();
    // Nothing may pile up from input to input: libFuzzer takes a growing heap for a leak.
    r.store.openedLinks.clear();
    r.store.openedLinks.shrink_to_fit();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        r.radio.writes = 0;
        if (!Answers(r.control->Execute(text.substr(at, end - at))) || r.radio.writes != 0) Fail();
        at = end + 1;
    }
    return 0;
}
