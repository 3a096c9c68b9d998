// The BlueZ radio on a private bus, with the fake bluetoothd in this process, release flavour.
// Each runs twice: /1 through the characteristics' sockets the fake hands over, /0 with none
// (an older bluetoothd), everything through dbus-daemon.
//   PingsThroughTheBus/B:   pings notified by the fake into the link, B at a time, and the
//                           link's answers written back to the fake; items/s is round trips.
//   FrameAtPacketsPerS/N:   one frame's radio delivery (reading, the link's handling, its
//                           answers sent) while the dongle notifies N pings a second at 30 frames
//                           a second; the fake's own work is not timed. Per packet: the radio's
//                           thread CPU (us_per_packet), operator new calls (allocs_per_packet) and
//                           malloc calls of every library, libsystemd's too (mallocs_per_packet).

#include <benchmark/benchmark.h>

#include <optional>
#include <poll.h>
#include <time.h>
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
#include "support/CountingMalloc.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;
const std::string kDongle = "AA:00:00:00:00:01";

double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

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

    explicit Rig(bool sockets) {
        engine::Build::SetDevelopment(false);
        if (bus.address().empty()) {
            error = "dbus-daemon could not be started";
            return;
        }
        auto scenario = platform::radio::ParseScenario("at 100000 ping\n");
        fake_bluez::FakeOptions options;
        options.dongles = {{"ZeltoDongleBench", kDongle, -50}};
        options.quiet = true;
        options.noAcquire = !sockets;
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
        if (!Until([&] { return fake->writeCount(kDongle) > 0; })) {
            // The first ping may have come before the subscription: once more.
            fake->Notify(kDongle, Ping(0));
            if (!Until([&] { return fake->writeCount(kDongle) > 0; })) error = "the link did not answer";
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
    Rig rig(state.range(1) != 0);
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
BENCHMARK(PingsThroughTheBus)->ArgsProduct({{1, 100}, {1, 0}})->Unit(benchmark::kMicrosecond)->UseRealTime();

void FrameAtPacketsPerS(benchmark::State& state) {
    Rig rig(state.range(1) != 0);
    if (!rig.error.empty()) return state.SkipWithError(rig.error.c_str());
    const int perFrame = static_cast<int>(state.range(0)) / 30;
    std::size_t sent = rig.fake->writeCount(kDongle);
    std::uint64_t allocations = 0, mallocs = 0;
    double cpu = 0;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < perFrame; ++k) rig.fake->Notify(kDongle, Ping(i++));
        sent += static_cast<std::size_t>(perFrame);
        rig.fake->Step();
        ::usleep(1000);  // the daemon passes them on
        state.ResumeTiming();
        const std::uint64_t before = benchsupport::allocationCount(), mallocsBefore = benchsupport::mallocCount();
        const double start = ThreadSeconds();
        rig.radio->DeliverMessages();
        cpu += ThreadSeconds() - start;
        mallocs += benchsupport::mallocCount() - mallocsBefore;
        allocations += benchsupport::allocationCount() - before;
        state.PauseTiming();
        rig.fake->Step();
        state.ResumeTiming();
    }
    const double packets = static_cast<double>(state.iterations()) * perFrame;
    state.counters["allocs_per_packet"] = static_cast<double>(allocations) / packets;
    if (benchsupport::mallocCountAvailable()) state.counters["mallocs_per_packet"] = static_cast<double>(mallocs) / packets;
    state.counters["us_per_packet"] = cpu * 1e6 / packets;
    // Let the last answers arrive, then check that none was lost.
    rig.Until([&] { return rig.fake->writeCount(kDongle) >= sent; });
    state.counters["answered"] = static_cast<double>(rig.fake->writeCount(kDongle)) / static_cast<double>(sent);
}
BENCHMARK(FrameAtPacketsPerS)->ArgsProduct({{1000, 3000}, {1, 0}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
