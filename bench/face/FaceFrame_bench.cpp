// One frame of the face screen as the app runs it, without rendering: the link, the store, the
// animator with its blinks and clip weights, the emotion mixer, eye focus with darts, colours,
// sound, highlights, and the clip player sampling the fourteen emotion clips onto the rig.
// Reports time per frame (take the median of the repetitions) and heap allocations per frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Backends.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "face/FaceScreenBuilder.h"
#include "platform/files/FileAssets.h"
#include "support/CountingAllocator.h"
#include "support/Stage.h"
#include "support/fakes/FakeAudioOut.h"
#include "support/fakes/FakeBlePlugin.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;

using testsupport::kFrame;
constexpr const char* kDongle = "C0:FF:EE:00:00:01";

enum class Load {
    Idle,          // the face at rest: automatic blinks and darts as the app has them
    NoBlinks,      // the same with automatic blinks off: frames that start no routine
    PacketPerFrame // a SYNC packet that changes the happy weight in every frame: a SetPose each
};

// Takes the replies without keeping them: the fake's record would cost allocations of its own.
struct QuietRadio : testsupport::fakes::FakeBlePlugin {
    void WriteCharacteristicWithoutResponse(std::string_view, std::string_view, std::string_view,
                                            std::span<const std::uint8_t> data) override {
        ++replies;
        replyBytes += data.size();
    }
    std::uint64_t replies = 0, replyBytes = 0;
};

struct FaceBench {
    FaceBench() {
        link.TryConnect("ZeltoDongleBench", kDongle);
        radio.CompleteConnection(FaceState::DONGLE_SERVICE_UUID,
                                 {FaceState::DONGLE_READ_CHARACTERISTIC_UUID, FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID});
        radio.replies = radio.replyBytes = 0;  // the greeting
        engine::Random::InitState(42);
        // Every Start has run, the pose has settled, and blinks have run (their routine frames
        // are recycled from then on).
        for (int i = 0; i < 600; ++i) scene.Step(kFrame);
    }
    QuietRadio radio;
    testsupport::fakes::FakeAudioOut audio;
    engine::ScopedBackends backends{{.blePlugin = &radio, .audioOut = &audio}};
    platform::files::FileAssets assets{ZELTO_ASSETS_DIR};
    engine::Scene scene;
    engine::GameObject& panel = scene.CreateObject("PanelCentralZelto");
    CentralZeltoScript& link = panel.AddComponent<CentralZeltoScript>();
    engine::GameObject& holder = scene.CreateObject("FaceScene", "SceneHolder");
    Orbenix::Face::FaceScreen screen = Orbenix::Face::FaceScreenBuilder::Build(holder, assets);
};

void BM_FaceFrame(benchmark::State& state) {
    const auto load = static_cast<Load>(state.range(0));
    FaceBench face;
    if (!face.screen.clipsLoaded) {
        state.SkipWithError("the clip files did not load");
        return;
    }
    if (load == Load::NoBlinks) face.screen.procAnim.AUTOBLINK_PERIOD = {100, 100};
    std::vector<std::uint8_t> packets[2] = {
        {FaceState::Type, 3, 1, 2, FaceState::SYNC_STATE_PACKET_CODE, FaceState::EMOTION_HAPPY, 100},
        {FaceState::Type, 3, 1, 2, FaceState::SYNC_STATE_PACKET_CODE, FaceState::EMOTION_HAPPY, 140},
    };

    std::int64_t frames = 0;
    const auto before = benchsupport::allocationCount();
    for (auto _ : state) {
        if (load == Load::PacketPerFrame) {
            face.link.CharacteristicUpdateCallback(kDongle, FaceState::DONGLE_READ_CHARACTERISTIC_UUID,
                                                   packets[frames & 1]);
        }
        face.scene.Step(kFrame);
        ++frames;
    }
    const auto allocations = benchsupport::allocationCount() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
    if (load == Load::PacketPerFrame && face.radio.replies != static_cast<std::uint64_t>(frames)) {
        state.SkipWithError("a packet went unanswered");
    }
}
BENCHMARK(BM_FaceFrame)
    ->ArgName("load")
    ->Arg(static_cast<int>(Load::Idle))
    ->Arg(static_cast<int>(Load::NoBlinks))
    ->Arg(static_cast<int>(Load::PacketPerFrame))
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
