// Time and heap allocations per packet on the link's packet path, release flavour.
//   SyncPacket: 10 write pairs (emotions, colours, focus) and 20 read positions (colours,
//               emotions, compass, acceleration, location): the dongle's busiest kind of packet.
//   Ping:       the smallest round trip.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Backends.h"
#include "engine/Build.h"
#include "engine/Scene.h"
#include "engine/StandIns.h"
#include "support/CountingAllocator.h"
#include "support/fakes/FakeSensors.h"
#include "support/fakes/FakeStoreRedirect.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;

constexpr std::string_view kDongle = "AA:BB:CC:DD:EE:FF";

// A radio that only counts, so the figures are the link's own.
class CountingRadio : public engine::standins::SilentBlePlugin {
public:
    std::uint64_t writes = 0;
    std::uint64_t bytes = 0;

    void WriteCharacteristicWithoutResponse(std::string_view, std::string_view, std::string_view,
                                            std::span<const std::uint8_t> data) override {
        ++writes;
        bytes += data.size();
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

void RunPackets(benchmark::State& state, const std::vector<std::uint8_t>& packet) {
    engine::Build::SetDevelopment(false);
    CountingRadio radio;
    testsupport::fakes::FakeSensors sensors;
    testsupport::fakes::FakeStoreRedirect store;
    engine::ScopedBackends backends({.blePlugin = &radio, .sensors = &sensors, .storeRedirect = &store});
    sensors.trueHeading = 123.4f;
    sensors.acceleration = {0.1f, -0.2f, -0.98f};
    {
        engine::Scene scene;
        auto& link = scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
        link.TryConnect("ZeltoDongleBench", kDongle);
        FaceState::ResetState();
        bool dirty = false;  // what a face component does with the event
        auto subscription = CentralZeltoScript::OnInstructionsChange.Connect([&dirty] { dirty = true; });

        link.CharacteristicUpdateCallback(kDongle, FaceState::DONGLE_READ_CHARACTERISTIC_UUID, packet);  // warm
        const std::uint64_t writesBefore = radio.writes;
        const std::uint64_t allocationsBefore = benchsupport::allocationCount();
        for (auto _ : state) {
            link.CharacteristicUpdateCallback(kDongle, FaceState::DONGLE_READ_CHARACTERISTIC_UUID, packet);
            benchmark::DoNotOptimize(dirty);
        }
        const std::uint64_t allocations = benchsupport::allocationCount() - allocationsBefore;
        state.counters["allocs_per_packet"] =
            benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
        if (radio.writes - writesBefore != static_cast<std::uint64_t>(state.iterations())) {
            state.SkipWithError("not every packet was answered exactly once");
        }
    }
    engine::Build::ResetToDefaults();
}

void BM_SyncPacket(benchmark::State& state) {
    const std::vector<std::uint8_t> instructions{
        // Writes: happy, sad, iris R and G, the four focus goals, eyelid R, pupil R.
        0x30, 0xC0, 0x31, 0x10, 0x4A, 0x10, 0x4B, 0x20, 0x38, 0x64, 0x39, 0x64, 0x72, 0x64, 0x73, 0x64,
        0x4E, 0x30, 0x56, 0x00,
        // Reads: the iris colour, three emotions, compass, acceleration, longitude and altitude.
        0xCA, 0xCB, 0xCC, 0xCD, 0xB0, 0xB1, 0xAE, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2,
        0xE1, 0xE2, 0xE3, 0xE4, 0xE9};
    std::vector<std::uint8_t> packet{5, static_cast<std::uint8_t>(instructions.size() + 1), 2, 7, 0xFC};
    packet.insert(packet.end(), instructions.begin(), instructions.end());
    RunPackets(state, packet);
}
BENCHMARK(BM_SyncPacket);

void BM_Ping(benchmark::State& state) { RunPackets(state, {5, 1, 2, 7, 0xFF}); }
BENCHMARK(BM_Ping);

}  // namespace

BENCHMARK_MAIN();
