// The connection lifecycle: the handshake with the radio, leaving and losing the link.

#include <gtest/gtest.h>

#include "support/LogCapture.h"

#include <string>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "ble/HexText.h"
#include "engine/Build.h"
#include "engine/Backends.h"
#include "engine/Scene.h"
#include "support/fakes/FakeBlePlugin.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;
using Orbenix::BleCommunication::LinkShell;
using Orbenix::BleCommunication::ToHexText;

constexpr std::string_view kDongle = "C1:02:03:04:05:06";
constexpr std::string_view kOther = "C1:02:03:04:05:07";
const std::string kService(FaceState::DONGLE_SERVICE_UUID);
const std::string kRead(FaceState::DONGLE_READ_CHARACTERISTIC_UUID);
const std::string kWrite(FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID);

// The screens and the banner, as the link asks for them.
struct RecordingShell : LinkShell {
    void SwitchScene(int id) override { events.push_back("screen " + std::to_string(id)); }
    void ShowMessage(std::string_view m) override { events.push_back("banner " + std::string(m)); }
    std::vector<std::string> events;
};

class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest() {
        engine::Build::SetDevelopment(false);
        engine::Build::SetDevelopmentHost(false);
        CentralZeltoScript::SetShell(&shell);
        link = &scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
        connectedChanges = CentralZeltoScript::OnConnectedChange.Connect([this](bool v) { changes.push_back(v); });
    }
    ~ConnectionTest() override {
        connectedChanges.Reset();
        // The chosen dongle's name is static: empty it for the next test the way the app does.
        if (!CentralZeltoScript::CurrentlyConnectedDevice().empty()) {
            auto& sweeper = scene.CreateObject("Sweeper").AddComponent<CentralZeltoScript>();
            sweeper.SetConnected(true);
            sweeper.TryConnect({}, {});
            if (radio.onDisconnectDone) radio.onDisconnectDone({});
        }
        CentralZeltoScript::SetShell(nullptr);
        engine::Build::ResetToDefaults();
    }

    // The dongle's whole handshake, as the radio reports it.
    void Connect(std::string_view address = kDongle) {
        link->TryConnect("ZeltoDongleABC", address);
        radio.CompleteConnection(kService, {kRead, kWrite});
    }
    void Notify(std::string_view address, std::string_view characteristic) {
        const std::uint8_t ping[] = {0x05, 0x01, 0x02, 0x07, 0xFF};
        link->CharacteristicUpdateCallback(address, characteristic, ping);
    }
    // The radio's answer to the last disconnect request: link down, then the request's own handler.
    void LinkGoesDown() {
        ASSERT_FALSE(radio.connections.empty());
        radio.connections.back().onDisconnected(radio.disconnectRequests.back());
        if (radio.onDisconnectDone) radio.onDisconnectDone(radio.disconnectRequests.back());
    }

    testsupport::fakes::FakeBlePlugin radio;
    engine::ScopedBackends backends{{.blePlugin = &radio}};
    RecordingShell shell;
    engine::Scene scene;
    CentralZeltoScript* link = nullptr;
    std::vector<bool> changes;
    engine::Subscription connectedChanges;
};

TEST_F(ConnectionTest, TheHandshakeShowsTheFaceGreetsTheDongleAndSubscribesToItsReadCharacteristic) {
    link->TryConnect("ZeltoDongleABC", kDongle);
    EXPECT_EQ(CentralZeltoScript::CurrentlyConnectedDevice(), "ZeltoDongleABC");
    EXPECT_EQ(link->Address, kDongle);
    ASSERT_EQ(radio.connections.size(), 1u);
    EXPECT_EQ(radio.connections[0].address, kDongle);
    EXPECT_TRUE(shell.events.empty());  // nothing until the radio answers

    radio.connections[0].onConnected(kDongle);
    // The greeting goes to the dongle being connected, not to an empty address.
    ASSERT_EQ(radio.writes.size(), 1u);
    EXPECT_EQ(radio.writes[0].address, kDongle);
    EXPECT_EQ(radio.writes[0].characteristicUUID, kWrite);
    const std::uint8_t greeting[] = {0x05, 0x00, FaceState::Type, FaceState::RadioID(), FaceState::FaceStatus(), 0xEE};
    EXPECT_EQ(ToHexText(radio.writes[0].data), ToHexText(greeting));
    EXPECT_FALSE(link->Connected());

    radio.connections[0].onService(kDongle, kService);
    EXPECT_EQ(shell.events, std::vector<std::string>{"screen 1"});
    EXPECT_FALSE(link->Connected());  // the face shows before the link is up

    // Both characteristics of the dongle service mark the link connected; only the read one is
    // subscribed to.
    radio.connections[0].onCharacteristic(kDongle, kService, kRead);
    radio.connections[0].onCharacteristic(kDongle, kService, kWrite);
    EXPECT_EQ(changes, (std::vector<bool>{true, true}));
    ASSERT_EQ(radio.subscriptions.size(), 1u);
    EXPECT_EQ(radio.subscriptions[0].address, kDongle);
    EXPECT_EQ(radio.subscriptions[0].characteristicUUID, kRead);

    // The subscription's value handler is the packet path.
    radio.writes.clear();
    const std::uint8_t ping[] = {0x05, 0x01, 0x02, 0x07, 0xFF};
    radio.subscriptions[0].onValue(kDongle, kRead, ping);
    ASSERT_EQ(radio.writes.size(), 1u);
    EXPECT_EQ(radio.writes[0].address, kDongle);
}

TEST_F(ConnectionTest, APeripheralWithoutTheDongleServiceShowsTheFaceButNeverConnects) {
    link->TryConnect("ZeltoSomething", kDongle);
    radio.CompleteConnection("0000180f-0000-1000-8000-00805f9b34fb", {"00002a19-0000-1000-8000-00805f9b34fb"});
    EXPECT_EQ(shell.events, std::vector<std::string>{"screen 1"});
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(radio.subscriptions.empty());
}

TEST_F(ConnectionTest, TryConnectWhileConnectedOnlyDisconnects) {
    Connect();
    radio.connections.clear();
    shell.events.clear();
    link->TryConnect("ZeltoDongleXYZ", kOther);
    EXPECT_TRUE(radio.connections.empty());
    EXPECT_EQ(radio.disconnectRequests, std::vector<std::string>{std::string(kDongle)});
    EXPECT_EQ(CentralZeltoScript::CurrentlyConnectedDevice(), "ZeltoDongleABC");

    radio.onDisconnectDone(kDongle);
    EXPECT_EQ(CentralZeltoScript::CurrentlyConnectedDevice(), "");
    EXPECT_TRUE(radio.connections.empty());  // no new connection: the user picks again
    EXPECT_EQ(link->Address, kDongle);
}

TEST_F(ConnectionTest, BackWhileConnectedReachesTheMainScreenOnceForEachHandler) {
    Connect();
    shell.events.clear();
    changes.clear();
    link->OnBackPressed();
    ASSERT_EQ(radio.disconnectRequests, std::vector<std::string>{std::string(kDongle)});
    LinkGoesDown();
    EXPECT_EQ(shell.events, (std::vector<std::string>{"banner Device disconnected.", "screen 0", "screen 0"}));
    EXPECT_EQ(changes, std::vector<bool>{false});
    EXPECT_FALSE(link->Connected());

    // Notifications stop reaching the face once the link is down.
    radio.writes.clear();
    Notify(kDongle, kRead);
    EXPECT_TRUE(radio.writes.empty());
}

TEST_F(ConnectionTest, BackWithoutAConnectionGoesStraightToTheMainScreen) {
    link->OnBackPressed();
    EXPECT_EQ(shell.events, std::vector<std::string>{"screen 0"});
    EXPECT_TRUE(radio.disconnectRequests.empty());
}

TEST_F(ConnectionTest, ALinkDroppedByTheDongleReturnsToTheMainScreenAndOthersDropsAreIgnored) {
    Connect();
    shell.events.clear();
    radio.connections.back().onDisconnected(kOther);
    EXPECT_TRUE(shell.events.empty());
    EXPECT_TRUE(link->Connected());

    radio.connections.back().onDisconnected(kDongle);
    EXPECT_EQ(shell.events, (std::vector<std::string>{"banner Device disconnected.", "screen 0"}));
    EXPECT_FALSE(link->Connected());
}

// What a user follows in a release build's log: one line per change, however many
// characteristics mark the link up, and preview mode once per entry, however often it is asked for.
TEST_F(ConnectionTest, ConnectingDisconnectingAndPreviewModeAreLoggedOnceEachInEveryBuild) {
    testsupport::LogCapture log;
    Connect();
    radio.connections.back().onDisconnected(kDongle);
    link->InitPreviewMode();
    link->InitPreviewMode();  // the screen saver asks again while the face shows
    link->OnBackPressed();
    link->InitPreviewMode();
    const std::string who = "ZeltoDongleABC (" + std::string(kDongle) + ")";
    std::vector<std::string> info;
    for (const auto& m : log.messages()) {
        if (m.type == engine::LogType::Log) info.push_back(m.text);
    }
    EXPECT_EQ(info, (std::vector<std::string>{"Connected to " + who, "Disconnected from " + who,
                                              "Preview mode started: the face without a robot",
                                              "Preview mode started: the face without a robot"}));
}

TEST_F(ConnectionTest, AFailedConnectionSaysSoAndStaysWhereItIs) {
    link->TryConnect("ZeltoDongleABC", kDongle);
    radio.connections[0].onFailedToConnect();
    EXPECT_EQ(shell.events, std::vector<std::string>{"banner Failed to connect to C1:02:03:04:05:06. Please try again."});
    EXPECT_TRUE(changes.empty());
}

TEST_F(ConnectionTest, TheDevelopmentHostGoesStraightToTheFaceAndBack) {
    engine::Build::SetDevelopmentHost(true);
    link->TryConnect("ZeltoDongleRED", "A7:2B:B2:3C:0E:7E");
    EXPECT_TRUE(radio.connections.empty());
    EXPECT_TRUE(link->Connected());
    link->OnBackPressed();
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(shell.events, (std::vector<std::string>{"screen 1", "screen 0"}));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// The read characteristic is recognised in its short and long forms, in either case; a UUID
// of any other length is taken as it stands.
TEST_F(ConnectionTest, UUIDsCompareWithoutCaseAndWithShortFormsExpanded) {
    link->TryConnect("ZeltoDongleABC", kDongle);
    radio.CompleteConnection("FA00", {"fa01"});
    ASSERT_EQ(radio.subscriptions.size(), 1u);
    EXPECT_EQ(radio.subscriptions[0].characteristicUUID, kRead);  // subscribed in the full form
    struct Case {
        const char* uuid;
        bool accepted;
    };
    const Case cases[] = {
        {"0000fa01-0000-1000-8000-00805f9b34fb", true},
        {"0000FA01-0000-1000-8000-00805F9B34FB", true},
        {"fa01", true},
        {"FA01", true},
        {"0fa01", false},  // five characters: not a short form
        {"fa02", false},
        {"0000fa01-0000-1000-8000-00805f9b34fc", false},
    };
    for (const auto& c : cases) {
        radio.writes.clear();
        Notify(kDongle, c.uuid);
        EXPECT_EQ(radio.writes.size(), c.accepted ? 1u : 0u) << c.uuid;
    }
}

TEST_F(ConnectionTest, TheRadiosHandlersDoNothingOnceTheLinkIsGone) {
    link->TryConnect("ZeltoDongleABC", kDongle);
    scene.Destroy(link->gameObject());
    scene.Step(0.01f);
    radio.CompleteConnection(kService, {kRead, kWrite});
    radio.connections.back().onDisconnected(kDongle);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(shell.events.empty());
    EXPECT_TRUE(radio.writes.empty());
}

}  // namespace
