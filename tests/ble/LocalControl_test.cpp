/*
 * Runs typed commands through LocalControl and compares the resulting face store with what a
 * dongle's packet would have left. The fixture puts the link and the control on one object, with a
 * fake radio and no dongle connected. A test either calls Execute directly or queues lines in a
 * channel that is drained during a scene step. The store is static, so comparisons work on a text
 * snapshot of it, taken after a reset. Change announcements are counted as well, since listeners
 * should notice a command just as they notice a packet.
 */
#include "ble/LocalControl.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Backends.h"
#include "engine/ControlChannel.h"
#include "engine/Scene.h"
#include "support/fakes/FakeBlePlugin.h"
#include "support/fakes/FakeSensors.h"
#include "support/LogCapture.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;
using Orbenix::BleCommunication::LocalControl;

// Lines waiting to be taken, and the answers the control gave.
class ScriptedChannel final : public engine::ControlChannel {
public:
    std::deque<std::string> lines;
    std::vector<std::string> answers;
    // Drains the queue in one call and records one answer per line. The line is popped after it
    // has been answered, so the text handed over stays valid during the call.
    void TakeLines(const Answerer& answer) override {
        while (!lines.empty()) {
            answers.push_back(answer(lines.front()));
            lines.pop_front();
        }
    }
};

// What the face state holds that a command can change.
std::string Store() {
    // Flattens the store into one string, so a single comparison catches a change in a field the
    // command should not have touched. Floats are written with six decimals, which is the
    // precision of the comparison.
    std::string out;
    for (const auto& [key, weight] : FaceState::EmotionPoses)
        out += std::to_string(key) + ":" + std::to_string(weight) + " ";
    // The raw pointers stay valid because the store itself holds the arrays; nothing may reset it
    // during the loop.
    for (const auto* c : {FaceState::IrisColour().get(), FaceState::EyelidColour().get(), FaceState::EyeballColour().get(),
                          FaceState::PupilColour().get()}) {
        for (auto b : *c) out += std::to_string(b) + ",";
    }
    for (const auto* g : {FaceState::FocusGoalLeft().get(), FaceState::FocusGoalRight().get()}) {
        for (float v : *g) out += " " + std::to_string(v);
    }
    out += " sound " + std::to_string(FaceState::SoundToPlay) + " blinks " + std::to_string(FaceState::ManualBlinkLeft()) +
           " " + std::to_string(FaceState::ManualBlinkRight());
    return out;
}

// The link with the face state store, no dongle connected, and the control on the link's object.
class Control : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first so that the store is reset before the link and the control start.
        scene.CreateObject("FaceState").AddComponent<FaceState>();
        link = &scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
        control = &link->gameObject().AddComponent<LocalControl>();
        control->channel = &channel;
        // Runs one frame so the components have started; the counter is zeroed and connected
        // afterwards, so announcements made during the start are not counted.
        scene.Step(1 / 30.0f);
        changes = 0;
        watch = CentralZeltoScript::OnInstructionsChange.Connect([this] { ++changes; });
    }
    // The callback captures the fixture, so it is disconnected before the members it uses are
    // destroyed.
    void TearDown() override { watch.Reset(); }

    // The store after a dongle's SYNC packet with these instructions, from the start state.
    std::string AfterPacket(std::vector<std::uint8_t> instructions) {
        FaceState::ResetState();
        // The second byte counts the packet code plus the instructions: {48, 204} gives a length
        // of 3. The instructions follow as pairs of key and value.
        std::vector<std::uint8_t> packet{FaceState::Type, static_cast<std::uint8_t>(instructions.size() + 1), 2, 7,
                                         FaceState::SYNC_STATE_PACKET_CODE};
        packet.insert(packet.end(), instructions.begin(), instructions.end());
        link->HandleData(packet);
        return Store();
    }

    testsupport::fakes::FakeBlePlugin radio;
    testsupport::fakes::FakeSensors sensors;
    // Declared after the fakes it points to and before the scene, so the backends are in place
    // before components exist and are still installed while the scene is torn down.
    engine::ScopedBackends installed{{.blePlugin = &radio, .sensors = &sensors}};
    engine::Scene scene;
    CentralZeltoScript* link = nullptr;
    LocalControl* control = nullptr;
    ScriptedChannel channel;
    int changes = 0;
    engine::Subscription watch;
};

// Each command leaves the store as the dongle's packet it stands for does, and says so.
TEST_F(Control, EachCommandWritesTheStoreAsItsPacketDoes) {
    // Weights scale to 255: 0.8 becomes 204, and a mood without a weight gets 255. Look values
    // centre on 100, so 0.2 is 120 and -0.1 is 90; at distance 0 the two x bytes part to 135 and
    // 65. A colour without alpha gets 255. A bare blink writes 1 to both sides, while "blink right
    // 1" writes 255 to one.
    const struct {
        const char* line;
        std::vector<std::uint8_t> packet;
    } cases[] = {
        {"mood happy 0.8", {48, 204}},
        {"mood sleep", {113, 255}},
        {"look 0.2 -0.1 1", {56, 120, 57, 90, 114, 120, 115, 90}},
        {"look 0 0 0", {56, 135, 57, 100, 114, 65, 115, 100}},
        {"colour iris #ff8000", {74, 255, 75, 128, 76, 0, 77, 255}},
        {"color pupil 10,20,30,40", {86, 10, 87, 20, 88, 30, 89, 40}},
        {"blink", {107, 1, 116, 1}},
        {"blink right 1", {116, 255}},
        {"sound boing", {90, 3}},
        {"write angry=255 eyelid=#000000", {47, 255, 78, 0, 79, 0, 80, 0, 81, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The packet run changes the store and may announce it, so the store, the counter and the
        // radio's writes are cleared before the command runs.
        const std::string expected = AfterPacket(c.packet);
        FaceState::ResetState();
        changes = 0;
        radio.writes.clear();
        EXPECT_EQ(control->Execute(c.line), "ok");
        EXPECT_EQ(Store(), expected);
        // One command makes one announcement, even when it writes several keys, as look and write
        // do.
        EXPECT_EQ(changes, 1) << "announced as a packet's change is";
        EXPECT_TRUE(radio.writes.empty()) << "nothing goes to a dongle";
    }
}

TEST_F(Control, BadLinesAreAnsweredWithOneErrorAndChangeNothing) {
    // Covers different kinds of refusal: a misspelt name, a real key that is no mood (iris), a
    // weight out of range, which is refused and not clamped, missing arguments, and a reading that
    // cannot be written.
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"smile", "error: unknown command 'smile' (expected mood, look, colour, blink, sound, vibrate, write or get)"},
        {"mood hapy", "error: unknown mood 'hapy'"},
        {"mood iris", "error: unknown mood 'iris'"},
        {"mood happy 2", "error: weight '2' is not a number from 0 to 1"},
        {"look 0.5", "error: look takes x and y from -1 to 1 and a distance from 0 to 1, like: look 0.2 -0.1 1"},
        {"colour iris orange", "error: colour 'orange' is not #RRGGBB, #RRGGBBAA or R,G,B[,A] with 0..255 each"},
        {"sound bonk", "error: unknown sound 'bonk'"},
        {"write battery=1", "error: 'battery' is a reading: it is read, not written"},
        {"get nothing", "error: unknown key 'nothing' (a number from 0 to 127, or a name such as happy, iris or sound)"},
    };
    FaceState::ResetState();
    // Taken once, before the loop, so a partial write by one line would also show in the
    // comparisons after it.
    const std::string before = Store();
    for (const auto& c : cases) {
        EXPECT_EQ(control->Execute(c.line), c.answer) << c.line;
        EXPECT_EQ(Store(), before) << c.line;
    }
    EXPECT_EQ(changes, 0);
}

// Lines come through the channel in order, each answered; a bad one in between loses nothing.
TEST_F(Control, TheChannelsLinesAreAnsweredInOrderAndReadsGiveTheValues) {
    channel.lines = {"colour iris 16,32,48", "nonsense", "", "mood angry", "get iris angry battery"};
    // Set before the step because the queued "get" reads the battery while the channel is drained;
    // 0.5 is answered as 50.
    sensors.batteryLevel = 0.5f;
    scene.Step(1 / 30.0f);
    ASSERT_EQ(channel.answers.size(), 5u);
    EXPECT_EQ(channel.answers[0], "ok");
    // rfind with position 0 matches at the very start only, making this a prefix test that leaves
    // the list of commands out.
    EXPECT_EQ(channel.answers[1].rfind("error: unknown command", 0), 0u) << channel.answers[1];
    // An empty line still gets an answer, so whoever sends lines can pair answers with them by
    // position.
    EXPECT_EQ(channel.answers[2], "ok");
    EXPECT_EQ(channel.answers[3], "ok");
    // One answer lists the values in the order asked: four bytes for iris with its alpha filled
    // in, 255 for angry, then 50 for the battery.
    EXPECT_EQ(channel.answers[4], "ok 16 32 48 255 255 50");
}

}  // namespace
