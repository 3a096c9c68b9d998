/*
 * Feeds hand-written notification packets to the link and checks the frames it writes back, the
 * state it stores, the events it raises and the lines it logs. A packet is destination type,
 * payload length, sender type, sender id, then a payload whose first byte is the code; a reply is
 * one length byte and its payload. The fixture connects the link to a fake radio, and its helpers
 * build a packet, push it through the characteristic callback and collect the resulting writes.
 * Much of what is checked lives in statics of the link, the face state and the engine, so the
 * table loops reset that state before a case that depends on it.
 */
#include "ble/CentralZeltoScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ble/FaceState.h"
#include "ble/HexText.h"
#include "engine/Build.h"
#include "engine/Input.h"
#include "engine/Backends.h"
#include "engine/Scene.h"
#include "support/fakes/FakeBlePlugin.h"
#include "support/fakes/FakeSensors.h"
#include "support/fakes/FakeStoreRedirect.h"
#include "support/LogCapture.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;
using Orbenix::BleCommunication::ToHexText;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kDongle = "AA:BB:CC:DD:EE:FF";
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// "05 01 02 07 FF" -> bytes.
Bytes Hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // The two characters are copied to a std::string because std::stoi does not accept a
        // string_view.
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

// A notification from the dongle (type 2, id 7) to the face carrying one SYNC payload: FC, then
// the instructions.
Bytes Sync(const Bytes& instructions, std::uint8_t destination = FaceState::Type) {
    Bytes packet{destination, static_cast<std::uint8_t>(instructions.size() + 1), 2, 7,
                 FaceState::SYNC_STATE_PACKET_CODE};
    packet.insert(packet.end(), instructions.begin(), instructions.end());
    return packet;
}

// The link on its panel, connected to kDongle, with the face state store on the screen and
// every platform facility faked.
class LinkTest : public ::testing::Test {
protected:
    // The order matters: the fakes are already installed when the components are added, and the
    // greeting that follows the connection is dropped so that a test counts just its own writes.
    // The event is subscribed last, so changes starts at 0 whatever the connecting did.
    void SetUp() override {
        engine::Build::SetDevelopment(false);
        // Round numbers that make touch positions easy to trace: x 1000 of 1000 is reported as
        // 200, and y 500 of 2000 as 50.
        engine::Screen::SetSize(1000, 2000);
        sensors.batteryStatus = engine::BatteryStatus::Discharging;
        sensors.batteryLevel = 0.5f;
        // A heading of 90 of 360 scales to 16383.75, is rounded to 16384 and appears in replies as
        // 00 40, low byte first.
        sensors.trueHeading = 90;

        scene.CreateObject("FaceState").AddComponent<FaceState>();
        link = &scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
        link->TryConnect("ZeltoDongleABC", kDongle);
        // The fake reports both characteristics of the service, the one the link listens on and
        // the one it writes to. Without this step the link would have no finished connection to
        // answer over.
        radio.CompleteConnection(FaceState::DONGLE_SERVICE_UUID,
                                 {FaceState::DONGLE_READ_CHARACTERISTIC_UUID, FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID});
        radio.writes.clear();  // the greeting
        instructionsChange = CentralZeltoScript::OnInstructionsChange.Connect([this] { ++changes; });
    }

    // Development flag, input and screen size are set through static calls and outlive the
    // fixture, so they are put back here for tests that run later in the same process. The
    // subscription goes first because its handler writes to a member of this fixture.
    void TearDown() override {
        instructionsChange.Reset();
        engine::Build::ResetToDefaults();
        engine::Input::Reset();
        engine::Screen::SetSize(1080, 2340);
    }

    // Enters where the radio would, with the address and characteristic the link accepts, so the
    // filtering, the parsing and the reply all run before this returns.
    void Notify(const Bytes& packet) {
        link->CharacteristicUpdateCallback(kDongle, FaceState::DONGLE_READ_CHARACTERISTIC_UUID, packet);
    }

    // Hex text of every frame written since the last call.
    std::vector<std::string> TakeSent() {
        std::vector<std::string> out;
        for (const auto& w : radio.writes) out.push_back(ToHexText(w.data));
        radio.writes.clear();
        return out;
    }

    // Notifies a SYNC packet and returns the single reply's payload (after the length byte).
    Bytes Reply(const Bytes& instructions) {
        radio.writes.clear();
        Notify(Sync(instructions));
        if (radio.writes.size() != 1) {
            // ASSERT macros return void and cannot be used in a function with a result. The
            // failure is added by hand, and the empty result then fails the caller's comparison
            // too.
            ADD_FAILURE() << "expected one reply, got " << radio.writes.size();
            return {};
        }
        Bytes frame = radio.writes[0].data;
        radio.writes.clear();
        // The length byte does not count itself: a frame 03 05 01 00 has four bytes and declares
        // three.
        EXPECT_EQ(frame.at(0), frame.size() - 1);
        return Bytes(frame.begin() + 1, frame.end());
    }

    // Shows that the link still works after a packet it gave up on. The answer is length 5, the
    // sender's type 2 and id 7, the face's own type 5 and id 1, then 41.
    void ExpectPingAnswered() {
        radio.writes.clear();
        Notify(Hex("05 01 02 07 FF"));
        EXPECT_EQ(TakeSent(), (std::vector<std::string>{"05-02-07-05-01-41"}));
    }

    // Declaration order is a lifetime rule. The backends hold pointers to the three fakes and so
    // come after them, and the scene comes after the backends, so its components are destroyed
    // while the fakes are still installed.
    testsupport::fakes::FakeBlePlugin radio;
    testsupport::fakes::FakeSensors sensors;
    testsupport::fakes::FakeStoreRedirect store;
    engine::ScopedBackends backends{{.blePlugin = &radio, .sensors = &sensors, .storeRedirect = &store}};
    engine::Scene scene;
    CentralZeltoScript* link = nullptr;
    engine::Subscription instructionsChange;
    int changes = 0;
};

// ---- Codecs

TEST(LinkCodecs, FloatAndDoubleToBytesMatchTheProtocolBitForBit) {
    struct Case {
        const char* call;
        CentralZeltoScript::EncodedValue value;
        const char* bytes;
    };
    // The wider rows depend on float precision. At width 4 the largest integer, 2^32 - 1, becomes
    // 2^32 as a float, so one half encodes as exactly 2^31, 00-00-00-80. At width 5 the eight
    // bytes hold 2^32 itself.
    const Case cases[] = {
        {"F(90, 0, 360, 2)", CentralZeltoScript::FloatToBytes(90, 0, 360, 2), "00-40"},     // 16383.75
        {"F(180, 0, 360, 2)", CentralZeltoScript::FloatToBytes(180, 0, 360, 2), "00-80"},   // 32767.5 to even
        {"F(360, 0, 360, 2)", CentralZeltoScript::FloatToBytes(360, 0, 360, 2), "FF-FF"},
        {"F(0, -20, 20, 2)", CentralZeltoScript::FloatToBytes(0, -20, 20, 2), "00-80"},
        {"F(9.81, -20, 20, 2)", CentralZeltoScript::FloatToBytes(9.81f, -20, 20, 2), "C8-BE"},
        {"F(-25, -20, 20, 2)", CentralZeltoScript::FloatToBytes(-25, -20, 20, 2), "00-00"},
        {"F(25, -20, 20, 2)", CentralZeltoScript::FloatToBytes(25, -20, 20, 2), "FF-FF"},
        {"F(0, -6, 6, 1)", CentralZeltoScript::FloatToBytes(0, -6, 6, 1), "80-00"},         // 127.5 to even
        {"F(3, -6, 6, 1)", CentralZeltoScript::FloatToBytes(3, -6, 6, 1), "BF-00"},         // 191.25
        {"F(0, -9, 10, 1)", CentralZeltoScript::FloatToBytes(0, -9, 10, 1), "79-00"},       // 120.8
        {"F(inf, 0, 360, 2)", CentralZeltoScript::FloatToBytes(INFINITY, 0, 360, 2), "FF-FF"},
        {"F(5, 10, 0, 2)", CentralZeltoScript::FloatToBytes(5, 10, 0, 2), "00-00"},          // low above high
        {"F(1, 0, 1, 3)", CentralZeltoScript::FloatToBytes(1, 0, 1, 3), "FF-FF-FF-00"},
        {"F(0.5, 0, 1, 4)", CentralZeltoScript::FloatToBytes(0.5f, 0, 1, 4), "00-00-00-80"},
        {"F(1, 0, 1, 5)", CentralZeltoScript::FloatToBytes(1, 0, 1, 5), "00-00-00-00-01-00-00-00"},
        {"D(100, -11000, 9000, 2)", CentralZeltoScript::DoubleToBytes(100, -11000, 9000, 2), "14-8E"},  // 36371.925
        {"D(0, -11000, 9000, 2)", CentralZeltoScript::DoubleToBytes(0, -11000, 9000, 2), "CC-8C"},      // 36044.25
        {"D(-20000, -11000, 9000, 2)", CentralZeltoScript::DoubleToBytes(-20000, -11000, 9000, 2), "00-00"},
    };
    for (const Case& c : cases) {
        // ok is checked apart from the bytes, because a value without a code is reported through
        // that flag and not by a special byte pattern.
        EXPECT_TRUE(c.value.ok) << c.call;
        EXPECT_EQ(ToHexText(c.value.view()), c.bytes) << c.call;
    }
}

// Infinity can be clamped to a bound and so has a code, but NaN compares false with both bounds
// and has none. The full value at width 4 fails although one half succeeds: as a float the top of
// the range is 2^32, one more than four bytes can hold.
TEST(LinkCodecs, ValuesWithoutACodeFail) {
    EXPECT_FALSE(CentralZeltoScript::FloatToBytes(kNaN, 0, 360, 2).ok);
    EXPECT_FALSE(CentralZeltoScript::FloatToBytes(kNaN, -6, 6, 1).ok);
    EXPECT_FALSE(CentralZeltoScript::DoubleToBytes(std::nan(""), -11000, 9000, 2).ok);
    EXPECT_FALSE(CentralZeltoScript::FloatToBytes(1, 0, 1, 4).ok);  // 2^32 does not fit 32 bits
    EXPECT_FALSE(CentralZeltoScript::FloatToBytes(1, 0, 1, 0).ok);  // widths not offered
    EXPECT_FALSE(CentralZeltoScript::FloatToBytes(1, 0, 1, 9).ok);
}

// ---- Dispatcher

TEST_F(LinkTest, PacketsAreAnsweredAsTheProtocolSays) {
    struct Case {
        const char* what;
        const char* packet;
        std::vector<std::string> sent;
        int changes;
        int storePages;
    };
    // In a SYNC, a byte with its top bit set is a read key and a lower one starts a write pair. AA
    // BB BC asks for keys 42, 59 and 60: discharging gives 02, the heading 00 40, and with the
    // three header bytes the length is 6. The serial number takes four positions from key 80 on,
    // so the bytes in the other three are not treated as keys.
    const Case cases[] = {
        {"ping", "05 01 02 07 FF", {"05-02-07-05-01-41"}, 0, 0},
        {"ping to another type", "09 01 02 07 FF", {"05-02-07-05-01-41"}, 0, 0},
        {"bytes after the payload", "05 01 02 07 FF 99 98", {"05-02-07-05-01-41"}, 0, 0},
        {"delayed ping", "05 01 02 07 EE", {"08-05-01-41-EE-46-41-43-45"}, 0, 0},
        {"delayed ping to another type", "03 01 02 07 EE", {"08-05-01-41-EE-46-41-43-45"}, 0, 0},
        {"reset", "05 01 02 07 F6", {}, 1, 0},
        {"reset, old code", "05 01 02 07 FD", {}, 1, 0},
        {"unknown code", "05 01 02 07 FE", {}, 0, 0},
        {"battery status and compass", "05 04 02 07 FC AA BB BC", {"06-05-01-00-02-00-40"}, 0, 0},
        {"serial by its keys", "05 05 02 07 FC 80 01 02 03", {"07-05-01-00-46-41-43-45"}, 0, 0},
        {"serial by any bytes", "05 05 02 07 FC 80 80 80 80", {"07-05-01-00-46-41-43-45"}, 0, 0},
        {"SYNC without instructions", "05 01 02 07 FC", {"03-05-01-00"}, 0, 0},
        {"SYNC to another type", "04 03 02 07 FC 30 FF", {}, 0, 0},
        {"write then read it back", "05 04 02 07 FC 30 FF B0", {"04-05-01-00-FF"}, 1, 0},
        {"face status in the header", "05 03 02 07 FC 2B 07", {"03-05-01-07"}, 0, 0},
        {"unhandled write keys", "05 05 02 07 FC 01 05 2C 09", {"03-05-01-00"}, 0, 0},
        {"newer firmware", "05 03 02 07 FC 05 02", {"03-05-01-00"}, 0, 1},
        {"same firmware", "05 03 02 07 FC 05 01", {"03-05-01-00"}, 0, 0},
        {"newer firmware and a colour", "05 05 02 07 FC 05 02 4A 00", {"03-05-01-00"}, 1, 1},
        {"many writes, one event", "05 09 02 07 FC 30 FF 31 10 4A 00 5B 01", {"03-05-01-00"}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes persist in static state, so without a reset the face status written by one row
        // would appear in the reply header of the rows after it.
        FaceState::ResetState();
        changes = 0;
        store.openedLinks.clear();
        Notify(Hex(c.packet));
        EXPECT_EQ(TakeSent(), c.sent);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(store.openedLinks.size(), static_cast<std::size_t>(c.storePages));
    }
}

// The sent record holds the whole frame with its length byte, in the same hex text the other tests
// compare. Both records are static and stay until a later packet replaces them.
TEST_F(LinkTest, RepliesGoToTheDongleServiceAndAreRecorded) {
    Notify(Hex("05 01 02 07 FF"));
    ASSERT_EQ(radio.writes.size(), 1u);
    EXPECT_EQ(radio.writes[0].address, kDongle);
    EXPECT_EQ(radio.writes[0].serviceUUID, "0000fa00-0000-1000-8000-00805f9b34fb");
    EXPECT_EQ(radio.writes[0].characteristicUUID, "0000fa02-0000-1000-8000-00805f9b34fb");
    EXPECT_EQ(CentralZeltoScript::LastPackageReceived(), "05-01-02-07-FF");
    EXPECT_EQ(CentralZeltoScript::LastPackageSent(), "05-02-07-05-01-41");

    // A reset sends nothing, so the sent record stays.
    Notify(Hex("05 01 02 07 F6"));
    EXPECT_EQ(CentralZeltoScript::LastPackageReceived(), "05-01-02-07-F6");
    EXPECT_EQ(CentralZeltoScript::LastPackageSent(), "05-02-07-05-01-41");

    // The raw byte is neither framed nor recorded.
    link->SendByteToDongle(0x7A);
    ASSERT_EQ(radio.writes.size(), 2u);
    // A framed byte would have been 01 7A; the exact comparison rules that out.
    EXPECT_EQ(radio.writes[1].data, Bytes{0x7A});
    EXPECT_EQ(CentralZeltoScript::LastPackageSent(), "05-02-07-05-01-41");
}

// A session recording writes ".." where an answer holds a reading of the device.
TEST_F(LinkTest, TheReplyKnowsWhichOfItsBytesAreDeviceReadings) {
    struct Case {
        const char* packet;
        std::vector<bool> readings;
    } cases[] = {
        {"05 04 02 07 FC AA BB BC", {true, true, true}},           // battery status and the compass
        {"05 05 02 07 FC 80 81 82 83", {false, false, false, false}},  // the serial number
        {"05 06 02 07 FC CA E1 E2 E3 E4", {false, true, true, true, true}},  // iris red, then a longitude
        {"05 01 02 07 FF", {}},                                    // a ping has no read section
    };
    for (const auto& c : cases) {
        Notify(Hex(c.packet));
        const auto marks = CentralZeltoScript::LastReplyReadings();
        EXPECT_EQ(std::vector<bool>(marks.begin(), marks.end()), c.readings) << c.packet;
    }
}

TEST_F(LinkTest, OnlyTheConnectedDongleOnTheReadCharacteristicIsHeard) {
    // A reset leaves a received record that differs from the ping used below. If a refused packet
    // were recorded, the comparison would notice it; it also sends nothing.
    Notify(Hex("05 01 02 07 F6"));
    const std::string received(CentralZeltoScript::LastPackageReceived());
    TakeSent();

    // The address must match exactly, including case, so the lower-case spelling of the same
    // dongle is refused.
    link->CharacteristicUpdateCallback("AA:BB:CC:DD:EE:00", FaceState::DONGLE_READ_CHARACTERISTIC_UUID,
                                       Hex("05 01 02 07 FF"));
    link->CharacteristicUpdateCallback("aa:bb:cc:dd:ee:ff", FaceState::DONGLE_READ_CHARACTERISTIC_UUID,
                                       Hex("05 01 02 07 FF"));
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(CentralZeltoScript::LastPackageReceived(), received);

    struct Case {
        const char* uuid;
        bool heard;
    };
    // Characteristics are compared without regard to case, and a four-character form stands for
    // the full UUID built on the Bluetooth base. The write characteristic is refused in both
    // forms, although it belongs to the same service.
    const Case cases[] = {
        {"0000fa01-0000-1000-8000-00805f9b34fb", true},
        {"0000FA01-0000-1000-8000-00805F9B34FB", true},
        {"fa01", true},
        {"FA01", true},
        {"fa02", false},
        {"0000fa02-0000-1000-8000-00805f9b34fb", false},
        {"0fa01", false},  // five characters are not a short form
        {"", false},
    };
    for (const Case& c : cases) {
        link->CharacteristicUpdateCallback(kDongle, c.uuid, Hex("05 01 02 07 FF"));
        EXPECT_EQ(TakeSent().size(), c.heard ? 1u : 0u) << c.uuid;
    }
}

// The event follows the assignment and not a change of value, so setting false twice raises it
// twice. A handler must expect repeated values.
TEST_F(LinkTest, ConnectedRaisesOnEveryAssignmentAndFalseForgetsTheDongle) {
    std::vector<bool> raised;
    // The handler refers to raised, which is declared before the subscription and therefore
    // destroyed after it.
    auto sub = CentralZeltoScript::OnConnectedChange.Connect([&](bool v) { raised.push_back(v); });
    link->SetConnected(true);
    link->SetConnected(false);
    link->SetConnected(false);
    EXPECT_EQ(raised, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(link->Connected());

    // Setting false also dropped the stored address, so a packet from the former dongle no longer
    // matches.
    Notify(Hex("05 01 02 07 FF"));
    EXPECT_TRUE(TakeSent().empty());
    link->SetConnected(true);  // the flag alone does not bring the device back
    Notify(Hex("05 01 02 07 FF"));
    EXPECT_TRUE(TakeSent().empty());
}

// A declared length beyond the bytes that arrived is cut to what is there: seven bytes less the
// four-byte header leave three. The first of them is FF, so the packet is still answered as a
// ping.
TEST_F(LinkTest, AShortenedDeclaredLengthIsLoggedInEveryBuildAndHandled) {
    for (bool development : {false, true}) {
        engine::Build::SetDevelopment(development);
        testsupport::LogCapture log;
        Notify(Hex("05 09 02 07 FF 01 02"));  // 7 bytes declaring 9: handled as 3
        EXPECT_EQ(TakeSent(), (std::vector<std::string>{"05-02-07-05-01-41"}));
        EXPECT_TRUE(log.Contains("Declared length is bigger than actual length. Fixing value, but some instructions "
                                 "will be omitted. Blame BLE."));
        EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
    }
}

// An unknown code or key is reported but does not stop the packet, and it is not logged as an
// error. Both unknown write keys of the second packet are reported, so parsing goes on after the
// first.
TEST_F(LinkTest, UnhandledCodesAndKeysAreLoggedInEveryBuild) {
    testsupport::LogCapture log;
    Notify(Hex("05 01 02 07 FE"));
    Notify(Sync(Hex("01 05 2C 09")));
    // Read keys are logged without their top bit: A6 is 166 - 128 = 38. Key 58 is answered, so it
    // adds no line.
    Notify(Sync(Hex("A6 BA")));  // keys 38 and 58
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Unknown packet code: 254",
                                                     "Write instruction type unknown. Key: 1",
                                                     "Write instruction type unknown. Key: 44",
                                                     "Read instruction type unknown. Key: 38"}));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

// ---- Malformed packets

TEST_F(LinkTest, MalformedPacketsAreAbandonedWithOneErrorAndTheNextIsHandled) {
    struct Case {
        const char* what;
        Bytes packet;
        const char* reason;  // a fragment of the error line
    };
    // A write pair leaves at most 252 read positions in the 255-byte payload, so only a packet of
    // reads alone can ask for more than a frame holds.
    const Case cases[] = {
        {"no bytes", {}, "4-byte header"},
        {"one byte", Hex("05"), "4-byte header"},
        {"three bytes", Hex("05 01 02"), "4-byte header"},
        {"header only", Hex("05 00 02 07"), "no packet code"},
        {"length 0 with a byte after", Hex("05 00 02 07 FF"), "no packet code"},
        {"shortened to nothing", Hex("05 03 02 07"), "no packet code"},
        {"write key without value", Sync(Hex("70")), "no value byte"},
        {"second write without value", Sync(Hex("30 FF 31")), "no value byte"},
        {"name write short of 20 pairs", Sync(Hex("0A 41 0B 42 0C 43")), "20 pairs"},
        {"name write with 39 bytes", Sync(Bytes{0x0A, 0x41, 0x0B, 0x42, 0x0C, 0x43, 0x0D, 0x44, 0x0E, 0x45,
                                                0x0F, 0x46, 0x10, 0x47, 0x11, 0x48, 0x12, 0x49, 0x13, 0x4A,
                                                0x14, 0x4B, 0x15, 0x4C, 0x16, 0x4D, 0x17, 0x4E, 0x18, 0x4F,
                                                0x19, 0x50, 0x1A, 0x51, 0x1B, 0x52, 0x1C, 0x53, 0x1D}),
         "20 pairs"},
        {"serial with no room", Sync(Hex("80")), "needs 4 positions"},
        {"serial with three positions", Sync(Hex("80 81 82")), "needs 4 positions"},
        {"serial late in the section", Sync(Hex("84 80 81 82")), "needs 4 positions"},
        {"reset count last", Sync(Hex("84 9E")), "needs 2 positions"},
        {"on time alone", Sync(Hex("A0")), "needs 2 positions"},
        {"button time alone", Sync(Hex("A2")), "needs 2 positions"},
        {"voltage errors alone", Sync(Hex("A4")), "needs 2 positions"},
        {"name character after a reset", Sync(Hex("8A")), "character"},
        {"reply of 256 bytes", Sync(Bytes(253, 0x84)), "longer than the 255"},
        {"reply of 257 bytes", Sync(Bytes(254, 0x84)), "longer than the 255"},
    };
    for (bool development : {false, true}) {
        engine::Build::SetDevelopment(development);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (development ? " (development)" : " (release)"));
            // The reset also empties the module name, which the row reading a name character
            // relies on: no character exists at position 0 to answer with.
            FaceState::ResetState();
            changes = 0;
            store.openedLinks.clear();
            radio.writes.clear();
            testsupport::LogCapture log;
            Notify(c.packet);
            EXPECT_TRUE(radio.writes.empty());
            EXPECT_EQ(changes, 0);
            EXPECT_TRUE(store.openedLinks.empty());
            // Errors are counted by type because a development build also logs ordinary lines for
            // the same packet.
            ASSERT_EQ(log.Count(engine::LogType::Error), 1u);
            EXPECT_TRUE(log.Contains(c.reason)) << "log: " << ::testing::PrintToString(log.texts());
            ExpectPingAnswered();
        }
    }
}

// A reading that is NaN cannot be scaled to an integer, so the codec's failure abandons the whole
// packet instead of sending an arbitrary value.
TEST_F(LinkTest, ReadingsWithoutANumberAbandonThePacket) {
    struct Case {
        const char* what;
        const char* instructions;
        std::function<void(testsupport::fakes::FakeSensors&)> spoil;
    };
    const Case cases[] = {
        {"compass", "BB", [](auto& s) { s.trueHeading = kNaN; }},
        {"acceleration", "BE", [](auto& s) { s.acceleration.x = kNaN; }},
        {"user acceleration", "C8", [](auto& s) { s.userAcceleration.z = kNaN; }},
        {"battery level", "A9", [](auto& s) { s.batteryLevel = kNaN; }},
        {"altitude", "E9", [](auto& s) {
             // The altitude is taken from the location just while the service runs; otherwise the
             // lowest value is answered and the NaN would not be reached.
             s.locationStatus = engine::LocationServiceStatus::Running;
             s.location.altitude = kNaN;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::fakes::FakeSensors fresh;
        c.spoil(fresh);
        // The backends point at the member, so the fresh fake is assigned into it instead of
        // replacing it. Starting from defaults leaves a single spoiled reading in each case.
        sensors = fresh;
        radio.writes.clear();
        testsupport::LogCapture log;
        Notify(Sync(Hex(c.instructions)));
        EXPECT_TRUE(radio.writes.empty());
        EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
        EXPECT_TRUE(log.Contains("not a number"));
    }
    // Latitude and longitude go out as raw floats, so even a missing fix's NaN is a valid answer.
    sensors.locationStatus = engine::LocationServiceStatus::Running;
    sensors.location.latitude = kNaN;
    EXPECT_EQ(Reply(Hex("E5")).size(), 4u);
}

// Writes are applied pair by pair and are not rolled back. The name is the exception: it is stored
// after all 20 values have been read, so a short name leaves the old one whole. Code that listens
// to the event is not told about the values that did get through.
TEST_F(LinkTest, AbandonedWritesKeepWhatWasAppliedBeforeTheFault) {
    FaceState::SetModuleName("Old name");
    Notify(Sync(Hex("30 FF 2B 09 4A 11 0A 41 0B 42")));  // happy, status, iris green, then a short name
    EXPECT_EQ(FaceState::EmotionPoses.Weight(FaceState::EMOTION_HAPPY), 1.0f);
    EXPECT_EQ(FaceState::EmotionPoses.Weight(FaceState::EMOTION_DEFAULT), 1.0f);  // not cleared: never reached the end
    EXPECT_EQ(FaceState::FaceStatus(), 9);
    EXPECT_EQ((*FaceState::IrisColour())[0], 0x11);
    EXPECT_EQ(FaceState::ModuleName(), "Old name");
    EXPECT_EQ(changes, 0);
}

// The colour and focus arrays can be null before a first reset. Both directions are tried on each,
// 4A and CA for the iris, 72 and F2 for the right focus, since a write and a read reach the array
// separately.
TEST_F(LinkTest, ArraysAbsentBeforeTheFirstResetAbandonThePacket) {
    FaceState::SetIrisColour(nullptr);
    FaceState::SetFocusGoalRight(nullptr);
    for (const char* instructions : {"4A 10", "CA", "72 10", "F2"}) {
        SCOPED_TRACE(instructions);
        testsupport::LogCapture log;
        Notify(Sync(Hex(instructions)));
        EXPECT_TRUE(radio.writes.empty());
        EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
        EXPECT_TRUE(log.Contains("before the face state's first reset"));
    }
    EXPECT_EQ(changes, 0);
}

// The upper edge of the two oversized rows above: 252 answers still fit. Checking the first and
// the last answer shows that the section was filled to its end.
TEST_F(LinkTest, TheLargestFramableReplyGoesOut) {
    const Bytes reply = Reply(Bytes(252, 0x84));  // 3 + 252 = 255 bytes
    ASSERT_EQ(reply.size(), 255u);
    EXPECT_EQ(reply[3], FaceState::Type);
    EXPECT_EQ(reply[254], FaceState::Type);
}

// ---- Write instructions

TEST_F(LinkTest, WriteInstructionsSetTheStore) {
    using FS = FaceState;
    const auto weight = [](std::uint8_t key) { return FS::EmotionPoses.Weight(key); };
    // Checks the poses other than the given key. Passing 0 names no pose that is set, so the row
    // that uses it requires zero weights throughout.
    const auto allWeightsZeroBut = [&](std::uint8_t except) {
        for (const auto& [key, w] : FS::EmotionPoses) {
            if (key != except) {
                EXPECT_EQ(w, 0.0f) << int(key);
            }
        }
    };
    struct Case {
        const char* instructions;
        int changes;
        std::function<void()> expect;
    };
    // Focus bytes are spread over 0..200, not 0..255: x is byte * 12 / 200 - 6 and y is byte * 20
    // / 200 - 10, so 200 gives 6 and 10, and 255 runs on to 9.3 and 15.5. Manual blink maps 1..255
    // to 0.5..2, so 0 lands just below, at 0.5 - 1.5 / 254 = 0.494094. The expected floats are
    // written in hex to compare exact bits.
    const Case cases[] = {
        {"30 FF 4B 00", 1, [&] {
             EXPECT_EQ(weight(48), 1.0f);
             EXPECT_EQ((*FS::IrisColour())[1], 0);
             EXPECT_EQ(weight(46), 0.0f);  // writes alone clear a default they did not set
         }},
        {"30 FF 4B 00 B1", 1, [&] { EXPECT_EQ(weight(46), 1.0f); }},  // with a read they do not
        {"2E 80 30 FF", 1, [&] {
             EXPECT_EQ(weight(46), 0x1.010102p-1f);  // 128 / 255
             EXPECT_EQ(weight(48), 1.0f);
         }},
        {"2D 01", 1, [&] {
             EXPECT_EQ(weight(48), 1.0f);
             allWeightsZeroBut(48);
         }},
        {"2D 00", 1, [&] { allWeightsZeroBut(0); }},  // default chosen, then cleared again
        {"31 80 2D 03 84", 1, [&] {                     // 45 wipes what came before it
             EXPECT_EQ(weight(47), 1.0f);
             allWeightsZeroBut(47);
         }},
        {"2D 03 31 80", 1, [&] { EXPECT_EQ(weight(49), 0x1.010102p-1f); }},  // a later pair overrides
        {"05 02", 0, [&] { EXPECT_EQ(FS::FirmwareVersion(), 1); }},
        {"", 0, [&] { EXPECT_EQ(weight(46), 0.0f); }},
        {"38 C8 39 00", 1, [&] { EXPECT_EQ(*FS::FocusGoalLeft(), (FS::FocusGoal{6, -10, 0})); }},
        {"72 00 73 C8", 1, [&] { EXPECT_EQ(*FS::FocusGoalRight(), (FS::FocusGoal{-6, 10, 0})); }},
        {"38 FF 39 FF", 1, [&] {  // not clamped
             EXPECT_EQ((*FS::FocusGoalLeft())[0], 0x1.299998p+3f);  // 9.3 in float steps
             EXPECT_EQ((*FS::FocusGoalLeft())[1], 15.5f);
         }},
        {"38 25 39 25", 1, [&] {
             EXPECT_EQ((*FS::FocusGoalLeft())[0], -0x1.e3d70ap+1f);
             EXPECT_EQ((*FS::FocusGoalLeft())[1], -0x1.933334p+2f);
         }},
        {"6B 01 74 FF", 1, [&] {
             EXPECT_EQ(FS::ManualBlinkLeft(), 0.5f);
             EXPECT_EQ(FS::ManualBlinkRight(), 2.0f);
         }},
        {"6B 00 74 C8", 1, [&] {
             EXPECT_EQ(FS::ManualBlinkLeft(), 0x1.f9f3e8p-2f);  // about 0.494094
             EXPECT_EQ(FS::ManualBlinkRight(), 0x1.acd9b4p+0f);
         }},
        {"4A 01 4F 02 54 03 59 04", 1, [&] {
             EXPECT_EQ(*FS::IrisColour(), (FS::Colour{1, 150, 5, 255}));
             EXPECT_EQ(*FS::EyelidColour(), (FS::Colour{62, 2, 96, 255}));
             EXPECT_EQ(*FS::EyeballColour(), (FS::Colour{255, 255, 3, 255}));
             EXPECT_EQ(*FS::PupilColour(), (FS::Colour{0, 0, 0, 4}));
         }},
        {"5A 03", 1, [&] { EXPECT_EQ(FS::SoundToPlay, 3); }},
        {"28 09 2B 04", 0, [&] {
             EXPECT_EQ(FS::CommFail(), 9);
             EXPECT_EQ(FS::FaceStatus(), 4);
         }},
        {"1E 05 20 06", 0, [&] { EXPECT_EQ(FS::ResetCount(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instructions);
        // Needed before each row: the reset restores the default emotion's full weight and the
        // standard colours, and rows check the components they did not write, such as the 150 and
        // 5 of the iris.
        FaceState::ResetState();
        changes = 0;
        testsupport::LogCapture log;
        Notify(Sync(Hex(c.instructions)));
        EXPECT_EQ(TakeSent().size(), 1u);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(log.messages().size(), 0u);  // all handled keys: no line in a release build
        c.expect();
    }
}

// Key 45 picks one pose at full weight and sets the others to 0. Values without a pose of their
// own, here 8 and 255, fall back to the default, 46, just as 0 does.
TEST_F(LinkTest, EachSimpleEmotionSelectsItsPose) {
    const std::pair<std::uint8_t, std::uint8_t> choices[] = {
        {0, 46}, {1, 48}, {2, 49}, {3, 47}, {4, 50}, {5, 110}, {6, 52}, {7, 53}, {8, 46}, {255, 46}};
    for (const auto& [value, key] : choices) {
        // Without a read in the packet the default pose would be cleared at the end of the writes,
        // and the rows that expect key 46 would fail.
        Notify(Sync({FaceState::EMOTION_1_2_5, value, 0x84}));  // a read keeps the default as written
        for (const auto& [k, w] : FaceState::EmotionPoses) EXPECT_EQ(w, k == key ? 1.0f : 0.0f) << int(value);
    }
}

// The value does not matter for the shaking: 00 and 07 each cause one vibration, and neither is
// kept as a duration.
TEST_F(LinkTest, VibrateShakesOncePerPair) {
    Notify(Sync(Hex("5B 00 5B 07")));
    EXPECT_EQ(sensors.vibrations, 2);
    EXPECT_EQ(FaceState::VibrationDuration, 0);
}

// The first name key starts a run of 20 pairs whose values are taken in order. Parsing then
// resumes one pair late, so the pair right after the name has no effect and the one after that is
// applied.
TEST_F(LinkTest, ANameWriteTakesTwentyValuesAndPassesOverThePairAfterThem) {
    Bytes instructions;
    // The space after \x81 matters to the compiler as well: a hex escape runs on over hex digits,
    // so an F directly behind it would be read as part of the number. Bytes above 127 are stored
    // as a question mark.
    const char* name = "Zelto Robot \x81 Faces!";  // 20 characters, one above 127
    for (int k = 0; k < 20; ++k) {
        instructions.push_back(static_cast<std::uint8_t>(10 + k));
        instructions.push_back(static_cast<std::uint8_t>(name[k]));
    }
    instructions.insert(instructions.end(), {0x2B, 0x09, 0x28, 0x03});  // face status: passed over; comm fail: applied
    testsupport::LogCapture log;
    Notify(Sync(instructions));
    EXPECT_EQ(FaceState::ModuleName(), "Zelto Robot ? Faces!");
    EXPECT_EQ(FaceState::FaceStatus(), 0);
    EXPECT_EQ(FaceState::CommFail(), 3);
    EXPECT_TRUE(log.messages().empty());  // the keys inside the name are not looked at
    EXPECT_EQ(changes, 0);

    // Each character reads back at its own position.
    EXPECT_EQ(Reply(Hex("8A 8B 9D 96")), (Bytes{5, 1, 0, 'Z', 'e', '!', '?'}));
}

// The pair passed over after a name may be missing or cut short: the write section then ends
// cleanly, and a read key in that place is passed over too.
TEST_F(LinkTest, ANameWriteAtTheEndOfThePacketEndsTheWrites) {
    Bytes name;
    for (int k = 0; k < 20; ++k) name.insert(name.end(), {static_cast<std::uint8_t>(10 + k), static_cast<std::uint8_t>('a' + k)});
    const struct {
        const char* what;
        Bytes after;
    } cases[] = {{"nothing after", {}}, {"half a pair after", {0x28}}, {"a read key after", {0x84}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FaceState::ResetState();
        // Gives the default pose full weight so that the zero checked below can come only from a
        // write section that finished normally; an abandoned packet would leave it at 1.
        FaceState::EmotionPoses.SetWeight(FaceState::EMOTION_DEFAULT, 1.0f);
        Bytes instructions = name;
        instructions.insert(instructions.end(), c.after.begin(), c.after.end());
        testsupport::LogCapture log;
        EXPECT_EQ(Reply(instructions), (Bytes{5, 1, 0}));  // the header alone: no read was taken
        EXPECT_EQ(FaceState::ModuleName(), "abcdefghijklmnopqrst");
        EXPECT_EQ(*FaceState::EmotionPoses.find(FaceState::EMOTION_DEFAULT), 0.0f);
        EXPECT_TRUE(log.messages().empty());
    }
}

// ---- Read instructions

TEST_F(LinkTest, ReadInstructionsAnswerPositionForPosition) {
    FaceState::SetResetCount(0x1234);
    FaceState::SetOnTime(0x0102);
    FaceState::SetButtonPressTime(0xBEEF);
    FaceState::SetVccRangeErrors(7);
    FaceState::SetCommFail(3);
    FaceState::SetHardwareVersion(2);
    FaceState::SetBootMode(4);
    FaceState::SetRadioChannel(6);
    struct Case {
        const char* request;
        const char* reply;  // after the header 05 01 00
    };
    // The focus at rest shows that reading scales differently from writing: 0 in -6..6 is 127.5,
    // sent as 80, but 0 in -9..10 is 120.8, sent as 79. Battery level 0.5 is sent as 50, or 32 in
    // hex. Without a touch the pressure byte is FF, which keeps it apart from a light touch.
    const Case cases[] = {
        {"84 85 86 87 88 89", "05 01 02 06 01 04"},
        {"9E 9F A0 21 A2 A3 A4 A5", "34 12 02 01 EF BE 07 00"},
        {"9E 9E", "34 12"},  // the second byte of a value is not looked at as a key
        {"84 84 80 81 82 83 84", "05 05 46 41 43 45 05"},  // a value fills the positions from its key on
        {"A8 A9 AA AB", "03 32 02 00"},
        {"AE B0 EE", "FF 00 00"},  // default after a reset, happy, happy surprised
        {"B8 B9 F2 F3", "80 79 80 79"},
        {"BA", "01"},
        {"BB BC", "00 40"},                    // 90 degrees
        {"BD BE BF C0 C1 C2", "00 80 00 80 00 40"},  // 0, 0, -10: gravity on z
        {"C3 C4 C5 C6 C7 C8", "00 80 00 80 00 80"},
        {"CA CB CC CD CE CF D0 D1 D2 D3 D4 D5 D6 D7 D8 D9",
         "FA 96 05 FF 3E 46 60 FF FF FF FF FF 00 00 00 FF"},
        {"DC DD DE DF", "00 FF 00 00"},  // no touch
        {"E1 E2 E3 E4 E5 E6 E7 E8 E9 EA", "00 00 34 C3 00 00 B4 C2 00 00"},  // no fix: -180, -90, -11000
        {"B0 B0 84", "00 00 05"},        // a key twice is answered twice
        {"A6", "00"},                    // unhandled: left 0
    };
    for (const Case& c : cases) {
        Bytes expected{5, 1, 0};
        const Bytes value = Hex(c.reply);
        expected.insert(expected.end(), value.begin(), value.end());
        EXPECT_EQ(Reply(Hex(c.request)), expected) << c.request;
    }
}

// Battery level 0.125 is sent as 12, and pressure 0.5 of a possible 2 as 25 percent. The +10 on z
// is 30 / 40 * 65535 = 49151.25 in the -20..20 range, so BFFF, sent as FF BF.
TEST_F(LinkTest, ReadsFollowTheSensors) {
    sensors.orientation = engine::ScreenOrientation::PortraitUpsideDown;
    sensors.acceleration = {0, 0, -1};
    sensors.batteryLevel = 0.125f;
    engine::Touch touch;
    touch.position = {1000, 500};
    touch.pressure = 0.5f;
    touch.maximumPossiblePressure = 2;
    engine::Input::SetTouches(&touch, 1);
    // Upside down since the reset: gravity reads +10 on z.
    EXPECT_EQ(Reply(Hex("BA C1 C2 A9 DC DD DE DF")), (Bytes{5, 1, 0, 2, 0xFF, 0xBF, 12, 1, 25, 200, 50}));

    // The first location read starts the service; the fix arrives only once it runs.
    EXPECT_EQ(Reply(Hex("E1 E2 E3 E4")), (Bytes{5, 1, 0, 0x00, 0x00, 0x34, 0xC3}));
    EXPECT_EQ(sensors.locationStatus, engine::LocationServiceStatus::Initializing);
    sensors.locationStatus = engine::LocationServiceStatus::Running;
    sensors.location = {52.5f, 13.25f, 100.0f};
    // 13.25 is 41540000 and 52.5 is 42520000 as raw floats, longitude before latitude. The
    // altitude is scaled instead: 100 in -11000..9000 gives 36372, or 8E14.
    EXPECT_EQ(Reply(Hex("E1 E2 E3 E4 E5 E6 E7 E8 E9 EA")),
              (Bytes{5, 1, 0, 0x00, 0x00, 0x54, 0x41, 0x00, 0x00, 0x52, 0x42, 0x14, 0x8E}));
}

// The two halves of a scaled sensor value are separate positions and may come from different
// readings, unlike the stored counters, whose key fills both positions at once. One shared reading
// would have answered 00 40 here.
TEST_F(LinkTest, EachPositionTakesAFreshReading) {
    struct TurningCompass : testsupport::fakes::FakeSensors {
        float CompassTrueHeading() override { return heading += 90; }
        float heading = 0;
    } turning;
    // Installs the turning compass over the fixture's sensors for this test. It is declared after
    // the compass, so the backends are put back before the compass is destroyed.
    engine::ScopedBackends turned({.blePlugin = &radio, .sensors = &turning, .storeRedirect = &store});
    // Byte 0 of 90 degrees (16384), then byte 1 of 180 degrees (32768).
    EXPECT_EQ(Reply(Hex("BB BC")), (Bytes{5, 1, 0, 0x00, 0x80}));
}

// The reads answer with values written by the same packet, 10 for the iris and 128 / 255 scaled
// back to 80. The handler counts the frames at the moment of the event and finds one, so the reply
// has already gone out when listeners react.
TEST_F(LinkTest, WritesComeBeforeReadsAndTheReplyBeforeTheEvent) {
    std::size_t repliesSeenByHandler = 0;
    auto sub = CentralZeltoScript::OnInstructionsChange.Connect([&] { repliesSeenByHandler = radio.writes.size(); });
    EXPECT_EQ(Reply(Hex("4A 10 2E 80 CA AE")), (Bytes{5, 1, 0, 0x10, 0x80}));
    EXPECT_EQ(repliesSeenByHandler, 1u);
    EXPECT_EQ(changes, 1);
}

// ---- Development log

TEST_F(LinkTest, DevelopmentBuildsTellThePacketsRoad) {
    engine::Build::SetDevelopment(true);
    testsupport::LogCapture log;
    Notify(Hex("05 01 02 07 FF"));
    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split to fit
                               "Received data from AA:BB:CC:DD:EE:FF and UUID 0000fa01-0000-1000-8000-00805f9b34fb: "
                               "05-01-02-07-FF",
                               "BLE Data: 05-01-02-07-FF",
                               "sType: 2",
                               "sID: 7",
                               "Trimmed data: FF",
                               "Got command: 255",
                               "_connectedID: AA:BB:CC:DD:EE:FF",
                               "DongleServiceUUID: 0000fa00-0000-1000-8000-00805f9b34fb",
                               "DongleWriteCharacteristicUUID: 0000fa02-0000-1000-8000-00805f9b34fb",
                               "Data to be sent to the dongle: 02-07-05-01-41",
                               "outdata: 05-02-07-05-01-41",
                           }));
    EXPECT_EQ(log.Count(engine::LogType::Log), log.messages().size());

    log.Clear();
    Notify(Hex("05 04 02 07 FC 30 FF BD"));
    const std::vector<std::string> all = log.texts();
    // Skips the received, data, sender type and sender id lines, which the ping above has already
    // checked.
    const std::vector<std::string> sync(all.begin() + 4, all.end());
    // BD is logged twice, as 189 where it ends the writes and as 61 once its top bit is removed.
    // Acceleration 0 encodes as 00-80, but this position asks for its first byte alone, so the
    // reply is 05-01-00-00 and its length 4.
    EXPECT_EQ(sync, (std::vector<std::string>{
                        "Trimmed data: FC-30-FF-BD",
                        "Got command: 252",
                        "Key: 48",
                        "Value: 255",
                        "Key: 189",
                        "No more stuff to Write. Write packet length: 2",
                        "returnData.Length: 1",
                        "Key: 61",
                        "Float2Bytes, X: 00-80",
                        "_connectedID: AA:BB:CC:DD:EE:FF",
                        "DongleServiceUUID: 0000fa00-0000-1000-8000-00805f9b34fb",
                        "DongleWriteCharacteristicUUID: 0000fa02-0000-1000-8000-00805f9b34fb",
                        "Data to be sent to the dongle: 05-01-00-00",
                        "outdata: 04-05-01-00-00",
                        "Handled Data!",
                    }));

    log.Clear();
    Notify(Hex("05 01 02 07 EE"));
    EXPECT_TRUE(log.Contains("FaceState.SerialNumber: FACE"));
    EXPECT_TRUE(log.Contains("FaceState.SerialNumber converted: 46-41-43-45"));
    EXPECT_TRUE(log.Contains("Sending bytes: 05-01-41-EE-46-41-43-45"));

    log.Clear();
    Notify(Hex("05 01 02 07 FC"));
    const auto texts = log.texts();
    ASSERT_GE(texts.size(), 2u);
    // Index 6 is the first line after the four header lines, the trimmed data and the command.
    EXPECT_EQ(texts[6], "No read instructions in packet!");
    EXPECT_EQ(texts.back(), "Handled Data!");

    log.Clear();
    // The received line is written before the sender is checked, so a packet from another device
    // leaves exactly that line and nothing of the parsing.
    link->CharacteristicUpdateCallback("11:22:33:44:55:66", "fa01", Hex("05 01 02 07 FF"));
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Received data from 11:22:33:44:55:66 and UUID fa01: 05-01-02-07-FF"}));

    log.Clear();
    link->CharacteristicNotificationCallback("AA:BB:CC:DD:EE:FF", "notifying");
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"AA:BB:CC:DD:EE:FF: notifying"}));
}

// Covers both pings, a SYNC with a write and a read, an empty SYNC and the notification callback.
// SetUp has already turned development logging off.
TEST_F(LinkTest, ReleaseBuildsLogNothingForWellFormedPackets) {
    testsupport::LogCapture log;
    Notify(Hex("05 01 02 07 FF"));
    Notify(Hex("05 01 02 07 EE"));
    Notify(Hex("05 04 02 07 FC 30 FF BD"));
    Notify(Hex("05 01 02 07 FC"));
    link->CharacteristicNotificationCallback("AA:BB:CC:DD:EE:FF", "notifying");
    EXPECT_TRUE(log.messages().empty());
}

}  // namespace
