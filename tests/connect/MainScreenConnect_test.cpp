// The whole app's screens over the loopback radio, with a virtual dongle in the same thread on
// the same clock: the main screen lists the dongle, a tap and Connect bring the face up under
// the dongle's packets, and losing the link or going back returns to the main screen.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "DongleServer.h"
#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "shell/ShellLayout.h"
#include "engine/Dialogs.h"
#include "engine/Input.h"
#include "engine/Backends.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "support/fakes/FakeDialogs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gui/CentralPeripheralButtonScript.h"
#include "gui/CentralScript.h"
#include "gui/DongleChooserLayout.h"
#include "gui/DongleChooserMenu.h"
#include "gui/HelpMenu.h"
#include "platform/files/FileAssets.h"
#include "platform/radio/loopback/LoopbackRadio.h"
#include "platform/radio/loopback/TestDongle.h"
#include "support/LogCapture.h"
#include "support/ShellPlatform.h"

namespace {

using engine::Vec2;
using Orbenix::BleCommunication::CentralPeripheralButtonScript;
using Orbenix::BleCommunication::FaceState;

using testsupport::kFrame;

// Each session that runs past 1.5 s meets two expect lines, which is why passed() is 2 after the
// first connection and 4 after the second. The 255 written to key 48 comes back from the read as
// FF.
constexpr std::string_view kScenario =
    "at 0.5 ping\n"
    "expect 05 01 01 05 01 41\n"
    "at 1 sync write 48=255\n"          // happy
    "at 1.5 sync read 48\n"
    "expect 04 05 01 00 FF\n";

// Steps the dongle between frames, like any other source of platform messages.
struct DonglePump : engine::MessagePump {
    // Keeps only a reference, so the server must outlive the pump.
    explicit DonglePump(dongle_sim::DongleServer& s) : server(s) {}
    void DeliverMessages() override { server.Step(); }
    dongle_sim::DongleServer& server;
};

// The list shows this name shortened to "SIM", while DeviceName() and the connected device keep it
// whole. The drop at 4.0 ends a session from the dongle's side, so a test that wants another
// ending has to finish earlier.
dongle_sim::DongleConfig Config() {
    dongle_sim::DongleConfig c;
    c.name = "ZeltoDongleSIM";
    c.misbehaviours = {{dongle_sim::Misbehaviour::Kind::Drop, 4.0, 0}};
    return c;
}

// Builds the real shell with radio and dongle as message pumps of one scene, so everything
// advances only through scene.Step. Members are built in declaration order and destroyed in
// reverse: the directory, transcript, server and radio exist before the backends and the scene
// that use them, and the scene goes first.
class MainScreenConnect : public ::testing::Test {
protected:
    MainScreenConnect() {
        // The size is set before the layout is built, because the tap points hold only for a 1280
        // x 720 screen.
        engine::Screen::SetSize(1280, 720);
        scene.AddMessagePump(radio);
        scene.AddMessagePump(pump);
        std::string error;
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a failure here is
        // recorded and the setup goes on.
        EXPECT_TRUE(server.Listen(dir.path, error)) << error;
        // The weights and colours are static; without this a test could start with the happy
        // weight left by the one before.
        FaceState::ResetState();
        s = shell::ShellLayout::Build(scene, assets, tunables);
        EXPECT_TRUE(s.ok) << s.error;
        dongles = s.dongles;
    }
    // The pumps are unregistered here, while the scene, the radio and the server still exist,
    // since members are destroyed after this body. Input is global and is reset so that no touch
    // reaches the next test.
    ~MainScreenConnect() override {
        scene.RemoveMessagePump(radio);
        scene.RemoveMessagePump(pump);
        engine::Input::Reset();
    }

    // Runs whole frames. The small tolerance keeps rounding in the summed float from adding a
    // frame, so Seconds(kFrame) is exactly one step.
    void Seconds(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) scene.Step(kFrame);
    }
    // Press and release go out in separate frames under one finger id, so the interface sees both
    // phases. Each tap takes a new id, and clearing the touches afterwards keeps the ended touch
    // out of later frames.
    void TapAt(Vec2 p) {
        engine::Touch t;
        t.fingerId = nextFinger++;
        t.position = p;
        t.phase = engine::TouchPhase::Began;
        engine::Input::SetTouches(&t, 1);
        scene.Step(kFrame);
        t.phase = engine::TouchPhase::Ended;
        engine::Input::SetTouches(&t, 1);
        scene.Step(kFrame);
        engine::Input::ClearTouches();
    }
    Vec2 CentreOf(const engine::GameObject& o) const {
        return o.GetComponent<engine::ui::RectTransform>()->pixelRect().center();
    }
    // A child marked for destruction still counts in childCount(), so it is skipped. Returns null
    // while nothing is listed.
    CentralPeripheralButtonScript* FirstEntry() const {
        for (std::size_t i = 0; i < dongles.entries->childCount(); ++i) {
            auto& c = dongles.entries->child(i);
            if (!c.destroyPending()) return c.GetComponent<CentralPeripheralButtonScript>();
        }
        return nullptr;
    }
    // Both helpers also require the other screen to be hidden, so neither is true while both or
    // none are shown.
    bool OnMainScreen() const { return s.mainScene->activeSelf() && !s.faceScene->activeSelf(); }
    bool OnFaceScreen() const { return s.faceScene->activeSelf() && !s.mainScene->activeSelf(); }
    std::string banner() const { return s.bannerText->text; }

    // Waits for the dongle to be listed, taps it where the headless run's script taps, then Connect.
    void ChooseAndConnect() {
        // Polls one frame at a time and gives up after 120 frames, so a dongle that never appears
        // fails the test instead of hanging it.
        for (int i = 0; i < 120 && !FirstEntry(); ++i) Seconds(kFrame);
        // A failed ASSERT leaves only this helper; the calling test carries on and fails again at
        // its own screen checks.
        ASSERT_NE(FirstEntry(), nullptr) << "the dongle was never listed";
        Seconds(0.2f);
        EXPECT_EQ(FirstEntry()->DeviceName(), "ZeltoDongleSIM");
        EXPECT_EQ(FirstEntry()->textName->text, "SIM");
        TapAt(kFirstEntry);
        // Checked before the second tap, so that a missed entry is reported here and not as a
        // failed connection.
        ASSERT_EQ(dongles.chooser->currentDongleButton.get(), FirstEntry());
        TapAt(kConnect);
        ASSERT_TRUE(dongles.chooser->isConnecting);
    }

    // Where the first entry and Connect sit on a 1280 x 720 screen (pixels from the bottom-left;
    // the headless run's input script gives the same points from the top-left).
    static constexpr Vec2 kFirstEntry{359, 492};
    // Counted from the top, this y is 720 - 138 = 582, and the first entry's is 720 - 492 = 228.
    static constexpr Vec2 kConnect{158, 138};

    testsupport::ShellPlatform platform;
    loopbacktest::TempDir dir;
    testsupport::fakes::FakeDialogs dialogs;
    std::ostringstream transcript;
    // The clock reads engine time, so the scenario's times pass with the stepped frames and not
    // with real time.
    dongle_sim::DongleServer server{Config(), platform::radio::ParseScenario(kScenario).value.value(), transcript,
                                    [] { return engine::Time::timeAsDouble(); }};
    DonglePump pump{server};
    // Uses the same directory the server listens in and the same engine clock, which lets the two
    // meet and keeps them in step.
    platform::radio::loopback::LoopbackRadio radio{platform::radio::loopback::LoopbackRadio::Options{
        .directory = dir.path, .clock = [] { return engine::Time::timeAsDouble(); }}};
    engine::ScopedBackends backends{platform.With({.blePlugin = &radio, .dialogs = &dialogs})};
    engine::Scene scene;
    platform::files::FileAssets assets{ZELTO_SOURCE_ASSETS_DIR};
    shell::ShellTunables tunables;
    shell::ShellScreens s;
    Orbenix::GUI::DongleChooserParts dongles;
    int nextFinger = 0;
};

// Guards the two fixed tap points to within 2 pixels. If a layout change moves the widgets, this
// fails with the new positions while the other tests would only miss their taps.
TEST_F(MainScreenConnect, TheWidgetsSitWhereTheHeadlessScriptTaps) {
    Seconds(2);
    ASSERT_NE(FirstEntry(), nullptr);
    const Vec2 entry = CentreOf(FirstEntry()->gameObject());
    EXPECT_NEAR(entry.x, kFirstEntry.x, 2);
    EXPECT_NEAR(entry.y, kFirstEntry.y, 2);
    const Vec2 connect = CentreOf(dongles.connectButton->gameObject());
    EXPECT_NEAR(connect.x, kConnect.x, 2);
    EXPECT_NEAR(connect.y, kConnect.y, 2);
}

TEST_F(MainScreenConnect, TheFaceComesAliveUnderTheDonglesPacketsAndALostLinkReturnsToTheMainScreenTwice) {
    ASSERT_TRUE(OnMainScreen());
    ChooseAndConnect();
    Seconds(0.5f);
    ASSERT_TRUE(OnFaceScreen());
    EXPECT_TRUE(s.link->Connected());
    EXPECT_EQ(Orbenix::BleCommunication::CentralZeltoScript::CurrentlyConnectedDevice(), "ZeltoDongleSIM");
    // Brings the time since Connect to about 2.5 s, past the last scenario entry at 1.5 and short
    // of the drop at 4.
    Seconds(2);
    EXPECT_GT(FaceState::EmotionPoses.Weight(FaceState::EMOTION_HAPPY), 0.5f);
    EXPECT_EQ(server.passed(), 2);
    EXPECT_TRUE(server.failures().empty()) << transcript.str();

    // Now about 5 s have passed since Connect, which leaves about a second of margin for the drop
    // and the switch of screens.
    Seconds(2.5f);  // the dongle drops the link 4 s after the subscription
    EXPECT_TRUE(OnMainScreen());
    EXPECT_FALSE(s.link->Connected());
    EXPECT_EQ(banner(), "Device disconnected.");
    EXPECT_EQ(server.sessionsEnded(), 1);

    // A second connection works just the same.
    ChooseAndConnect();
    Seconds(2);
    EXPECT_TRUE(OnFaceScreen());
    EXPECT_EQ(server.sessionsStarted(), 2);
    // The server's counters run on across sessions: two from the first and two from this one.
    EXPECT_EQ(server.passed(), 4);
    EXPECT_TRUE(server.failures().empty()) << transcript.str();
    EXPECT_TRUE(dialogs.shown.empty());
}

// What a robot owner follows at info: each event one line, the radio's reasons and the screens'
// steps being detail.
TEST_F(MainScreenConnect, ALostDongleAndFindingItAgainAreOneLineEach) {
    ChooseAndConnect();
    Seconds(1);
    ASSERT_TRUE(OnFaceScreen());
    const std::string address = s.link->Address;
    testsupport::LogCapture log;
    auto info = [&log] {
        std::vector<std::string> lines;
        for (const auto& m : log.messages()) {
            if (m.type != engine::LogType::Debug) lines.push_back(m.text);
        }
        return lines;
    };
    Seconds(3.5f);  // the dongle drops the link 4 s after the subscription
    ASSERT_TRUE(OnMainScreen());
    Seconds(1);
    EXPECT_EQ(info(), (std::vector<std::string>{"Disconnected from ZeltoDongleSIM (" + address + ")", "Starting scan.",
                                                "### Device found. Name: ZeltoDongleSIM MAC: " + address + " ###"}));
    EXPECT_TRUE(log.Contains(address + ": the dongle went away; the link is closed")) << "the reason stays, at debug";
}

TEST_F(MainScreenConnect, BackOnTheFaceScreenDisconnectsAndReturns) {
    ChooseAndConnect();
    // One second is well short of the 4 s drop, so the disconnection seen below comes from the
    // back button.
    Seconds(1);
    ASSERT_TRUE(OnFaceScreen());
    s.backButton->Click();
    Seconds(0.5f);
    EXPECT_TRUE(OnMainScreen());
    EXPECT_EQ(banner(), "Device disconnected.");
    EXPECT_FALSE(s.link->Connected());
    EXPECT_EQ(server.sessionsEnded(), 1);
    EXPECT_TRUE(server.failures().empty()) << transcript.str();
}

}  // namespace
