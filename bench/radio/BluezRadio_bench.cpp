// The BlueZ radio on a private bus, with the fake bluetoothd in this process, release flavour.
//   PingsThroughTheBus:     pings notified by the fake, through dbus-daemon into the link, and
//                           the link's answers written back to the fake; items/s is round trips.
//   FrameAt1000PacketsPerS: one frame's radio delivery (bus reading, the link's handling, its
//                           answers queued) while the dongle notifies 1,000 pings a second at
//                           30 frames a second; the fake's own work is not timed.

#include <benchmark/benchmark.h>

#include <optional>
#include <poll.h>
#include <unistd.h>

#include <sdbus-c++/sdbus-c++.h>

#include <memory>
#include <sstream>

#include "FakeBluez.h"
#include "support/PrivateBus.h"
#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Build.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Backends.h"
#include "support/fakes/FakeSensors.h"
#include "support/fakes/FakeStoreRedirect.h"
#include "platform/radio/Scenario.h"
#include "platform/radio/bluez/BluezRadio.h"
#include "support/CountingAllocator.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;
const std::string kDongle = "AA:00:00:00:00:01";

std::vector<std::uint8_t> Ping(int i) { return {5, 1, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 0xFF}; }

// The fake, the radio and the link, connected and subscribed.
struct Rig {
    testsupport::PrivateBus bus;
    std::ostringstream transcript;
    std::unique_ptr<sdbus::IConnection> fakeBus;
    std::unique_ptr<fake_bluez::FakeBluez> fake;
    std::unique_ptr<platform::radio::bluez::BluezRadio> radio;
    testsupport::fakes::FakeSensors sensors;
    testsupport::fakes::FakeStoreRedirect store;
    std::optional<engine::ScopedBackends> installed;
    engine::Scene scene;
    CentralZeltoScript* link = nullptr;
    std::string error;

    void Frame() {
        fake->Step();
        radio->DeliverMessages();
    }
    template <class F>
    bool Until(F done) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            Frame();
            ::usleep(100);
        }
        return done();
    }

    Rig() {
        engine::Build::SetDevelopment(false);
        if (bus.address().empty()) {
            error = "dbus-daemon could not be started";
            return;
        }
        auto scenario = platform::radio::ParseScenario("at 100000 ping\n");
        fake_bluez::FakeOptions options;
        options.dongles = {{"ZeltoDongleBench", kDongle, -50}};
        options.quiet = true;
        fakeBus = sdbus::createSessionBusConnectionWithAddress(bus.address());
        fake = std::make_unique<fake_bluez::FakeBluez>(*fakeBus, options, std::move(*scenario.value), transcript);
        if (!fake->Start(error)) return;
        platform::radio::bluez::BluezOptions radioOptions;
        radioOptions.busAddress = bus.address();
        radio = std::make_unique<platform::radio::bluez::BluezRadio>(radioOptions);
        installed.emplace(engine::Backends{.blePlugin = radio.get(), .sensors = &sensors, .storeRedirect = &store});

        bool ready = false, found = false;
        radio->Initialize(true, false, [&] { ready = true; }, [&](std::string_view m) { error = m; });
        if (!Until([&] { return ready || !error.empty(); }) || !ready) {
            error = "no radio: " + error;
            return;
        }
        radio->ScanForPeripheralsWithServices(
            {}, [&](std::string_view a, std::string_view) { found = found || a == kDongle; }, {}, {}, false, 0, true);
        if (!Until([&] { return found; })) {
            error = "the dongle was not found";
            return;
        }
        radio->StopScan();
        link = &scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
        link->TryConnect("ZeltoDongleBench", kDongle);
        // Subscribed once a ping gets its answer.
        fake->Notify(kDongle, Ping(0));
        if (!Until([&] { return !fake->writes(kDongle).empty(); })) {
            // The first ping may have come before the subscription: once more.
            fake->Notify(kDongle, Ping(0));
            if (!Until([&] { return !fake->writes(kDongle).empty(); })) error = "the link did not answer";
        }
    }
    ~Rig() {
        installed.reset();
        radio.reset();
        fake.reset();
        fakeBus.reset();
    }
};

void PingsThroughTheBus(benchmark::State& state) {
    Rig rig;
    if (!rig.error.empty()) return state.SkipWithError(rig.error.c_str());
    const int batch = static_cast<int>(state.range(0));
    std::size_t answered = rig.fake->writeCount(kDongle);
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) rig.fake->Notify(kDongle, Ping(i));
        answered += static_cast<std::size_t>(batch);
        if (!rig.Until([&] { return rig.fake->writeCount(kDongle) >= answered; })) {
            return state.SkipWithError("not every ping was answered");
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(PingsThroughTheBus)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

void FrameAt1000PacketsPerS(benchmark::State& state) {
    Rig rig;
    if (!rig.error.empty()) return state.SkipWithError(rig.error.c_str());
    constexpr int kPerFrame = 33;  // 1,000 a second at 30 frames a second
    std::size_t sent = rig.fake->writeCount(kDongle);
    std::uint64_t allocations = 0;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < kPerFrame; ++k) rig.fake->Notify(kDongle, Ping(i++));
        sent += kPerFrame;
        rig.fake->Step();
        ::usleep(1000);  // the daemon passes them on
        state.ResumeTiming();
        const std::uint64_t before = benchsupport::allocationCount();
        rig.radio->DeliverMessages();
        allocations += benchsupport::allocationCount() - before;
        state.PauseTiming();
        rig.fake->Step();
        state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    // Let the last answers arrive, then check that none was lost.
    rig.Until([&] { return rig.fake->writeCount(kDongle) >= sent; });
    state.counters["answered"] = static_cast<double>(rig.fake->writeCount(kDongle)) / static_cast<double>(sent);
}
BENCHMARK(FrameAt1000PacketsPerS)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
