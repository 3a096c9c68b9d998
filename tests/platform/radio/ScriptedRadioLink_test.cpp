// The scripted radio playing a dongle to the real link component.

#include <gtest/gtest.h>

#include <optional>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Backends.h"
#include "engine/Scene.h"
#include "support/Stage.h"
#include "support/fakes/FakeSensors.h"
#include "engine/DongleProtocol.h"
#include "platform/radio/script/ScriptedRadio.h"

namespace platform::radio {
namespace {

using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;

// Plays a scenario text through the real link component inside a stepped scene. A test sets the
// sensors first and then calls Play, which runs the whole scenario before it returns the radio
// with its recorded writes and failures.
class LinkReplay : public ::testing::Test {
protected:
    // Plays the scenario to a link in a scene stepped at 30 frames a second for the given time.
    ScriptedRadio& Play(std::string_view text, float seconds) {
        auto parsed = ParseScenario(text);
        EXPECT_TRUE(parsed.value) << parsed.error.message;
        radio_ = std::make_unique<ScriptedRadio>(std::move(*parsed.value));
        backends_.emplace(engine::Backends{.blePlugin = radio_.get(), .sensors = &sensors_});
        scene_ = std::make_unique<engine::Scene>();
        auto& panel = scene_->CreateObject("PanelCentralZelto");
        panel.AddComponent<FaceState>();
        link_ = &panel.AddComponent<CentralZeltoScript>();
        // Play never calls DeliverMessages itself; this registration lets the scene drive the
        // radio as it steps.
        scene_->AddMessagePump(*radio_);

        // The user's pick; the handshake subscribes the link in the first frame.
        link_->TryConnect(radio_->scenario().name, radio_->scenario().device);
        // The time given must reach past the last step of the scenario, or that step is never
        // sent.
        for (float t = 0; t < seconds; t += testsupport::kFrame) scene_->Step(testsupport::kFrame);
        // Closes the last step, so an expect line still unanswered becomes a failure.
        radio_->Finish();
        return *radio_;
    }

    // The order matters: members are destroyed from the last to the first, so the scene and its
    // link go before the backends, and those before the radio and sensors they point to.
    testsupport::fakes::FakeSensors sensors_;
    std::unique_ptr<ScriptedRadio> radio_;
    std::optional<engine::ScopedBackends> backends_;
    std::unique_ptr<engine::Scene> scene_;
    CentralZeltoScript* link_ = nullptr;
};

TEST_F(LinkReplay, TheFaceAnswersEveryPacketAsTheScenarioExpects) {
    sensors_.batteryStatus = engine::BatteryStatus::Discharging;
    sensors_.trueHeading = 90;
    const auto& radio = Play(R"(
        expect 05 00 05 01 00 EE         # the greeting on connecting
        from 2 7
        at 0.1 ping
        expect 05 02 07 05 01 41
        at 0.2 delayed-ping
        expect 08 05 01 41 EE 46 41 43 45
        at 0.3 sync write 48=255 read 48
        expect 04 05 01 00 FF
        at 0.4 sync read 42 59 60
        expect 06 05 01 00 02 00 40
        at 0.5 sync to 4 write 49=255
        expect nothing
        at 0.6 sync write 74=0
        expect 03 05 01 00
        at 0.7 notify 05 01 02 07 FE     # an unknown code is logged, not answered
        expect nothing
    )", 1.0f);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(radio.failures().empty()) << radio.failures().front();
    // Six of the eight expect lines ask for bytes; the two that say nothing add no write.
    EXPECT_EQ(radio.writes().size(), 6u);
    EXPECT_FLOAT_EQ(FaceState::EmotionPoses.Weight(FaceState::EMOTION_HAPPY), 1.0f);
    EXPECT_FLOAT_EQ(FaceState::EmotionPoses.Weight(FaceState::EMOTION_SAD), 0.0f);  // addressed to module 4
    EXPECT_EQ((*FaceState::IrisColour())[0], 0);
}

TEST_F(LinkReplay, AWrongAnswerIsReportedWithTheLineOfItsExpectation) {
    const auto& radio = Play("at 0 ping\nexpect 05 01 01 05 02 41\nat 0.1 reset\nexpect 01 00\n", 0.5f);
    const std::vector<std::string> expected = {
        "line 2: expected 05 01 01 05 02 41, the face wrote 05 01 01 05 01 41",
        "line 4: expected 01 00, the face wrote nothing",
    };
    EXPECT_EQ(radio.failures(), expected);
}

}  // namespace
}  // namespace platform::radio
