/*
 * Runs the link between the face and its dongle. Connecting goes through the BLE plugin, whose
 * callbacks lead from the connection to the dongle's characteristics, and only then does
 * _connectedID let notifications through. HandleData strips the header and picks the action by
 * packet code; a sync packet applies its write pairs to FaceState, answers its read keys over the
 * same cursor, sends one reply and then raises OnInstructionsChange. What a key does is decided by
 * the KeyRules table, and ApplyLocalInstructions runs the same writes and reads without a dongle.
 */
#include "ble/CentralZeltoScript.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "ble/ByteReader.h"
#include "ble/FaceState.h"
#include "ble/LogLine.h"
#include "engine/BitCast.h"
#include "engine/Build.h"
#include "engine/DongleProtocol.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "metrics/LocationMonitor.h"
#include "metrics/MetricsMonitor.h"
#include "metrics/UserInputMonitor.h"

namespace Orbenix::BleCommunication {

using Metrics::LocationMonitor;
using Metrics::MetricsMonitor;
using Metrics::UserInputMonitor;

namespace {

constexpr std::string_view kDeclaredLengthTooBig =
    "Declared length is bigger than actual length. Fixing value, but some instructions will be omitted. Blame BLE.";
// Stands in the answers to both kinds of ping, after this face's type and radio ID.
constexpr std::uint8_t kReplyMarker = 0x41;
constexpr std::size_t kMaxPayload = 255;  // what a one-byte length can announce

// ---- Development log lines. Nothing of them is built unless the build is a development one.

struct Hex {
    std::span<const std::uint8_t> bytes;
};

// WriteDevLog picks one of these overloads for each part by its type, so a new kind of part needs
// an overload here.
void AppendPart(std::string& line, std::string_view part) { line += part; }
void AppendPart(std::string& line, const char* part) { line += part; }
void AppendPart(std::string& line, Hex hex) { line += ToHexText(hex.bytes); }
// Takes integers of any width, so a std::uint8_t such as 65 is logged as 65 and not as the letter
// A.
template <typename Int, typename = std::enable_if_t<std::is_integral_v<Int>>>
void AppendPart(std::string& line, Int number) {
    // A long long needs at most 20 characters with its sign, so to_chars cannot run out of room
    // and its error code is not looked at.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(number));
    line.append(digits, result.ptr);
}

// Kept out of line and marked cold so that the string building does not weigh on the packet path
// that calls DevLog.
template <typename... Parts>
[[gnu::cold, gnu::noinline]] void WriteDevLog(const Parts&... parts) {
    std::string line;
    (AppendPart(line, parts), ...);
    engine::Debug::Log(line);
}

// ---- Every-build lines.

template <typename... Parts>
[[gnu::cold, gnu::noinline]] void Abandon(const Parts&... parts) {
    engine::Debug::LogError(LogLine("Packet abandoned: ", parts...));
}

// ---- Codec arithmetic.

// 2^(8n) as a float, saturated into an unsigned 32-bit integer, less one with 32-bit wrap-around:
// 255 for n = 1, 65535 for n = 2, and 2^32 once the float is rounded back for n >= 4.
constexpr float FullScaleOf(int n) {
    // For n = 2 the loop doubles 16 times to 65536, and one less is 65535. For n = 4 the power is
    // limited to 4294967295, one less is 4294967294, and the nearest float to that is 4294967296.
    float power = 1.0f;
    for (int bit = 0; bit < 8 * n; ++bit) power *= 2.0f;  // exact: powers of two up to 2^64
    const std::uint32_t code = power >= 4294967296.0f ? 4294967295u : static_cast<std::uint32_t>(power);
    return static_cast<float>(code - 1u);
}
// Indexed by the byte count itself, so entry 0 is there only to keep the index direct.
constexpr std::array<float, 9> kFullScale{FullScaleOf(0), FullScaleOf(1), FullScaleOf(2), FullScaleOf(3), FullScaleOf(4),
                                          FullScaleOf(5), FullScaleOf(6), FullScaleOf(7), FullScaleOf(8)};
static_assert(kFullScale[1] == 255.0f && kFullScale[2] == 65535.0f && kFullScale[4] == 4294967296.0f);

// Has no bounds check: the codecs call WidthOffered before they come here.
float FullScale(int n) { return kFullScale[static_cast<std::size_t>(n)]; }

// Lowest byte first: 0x1234 is stored as 34 12. This is the only place that sets ok, so an Encode
// that never gets here returns a value marked as not usable.
template <typename Unsigned>
void PutLittleEndian(CentralZeltoScript::EncodedValue& out, Unsigned value) {
    out.count = sizeof(Unsigned);
    for (std::size_t b = 0; b < sizeof(Unsigned); ++b) out.bytes[b] = static_cast<std::uint8_t>(value >> (8 * b));
    out.ok = true;
}

// To the nearest integer, ties to even, for 0 <= x < 2^52: adding 2^52 leaves no bits below the
// unit, so the addition itself rounds in the default mode, which the program never leaves. It is
// what nearbyint does, without the library call that saves and restores the floating-point state.
double RoundHalfEven(double x) {
    constexpr double kUnitShift = 0x1p52;
    // For 2.5 the sum lies halfway between two representable numbers and goes to the even one, so
    // the result is 2; 3.5 gives 4. Compiler options that let floating-point sums be rearranged
    // would cancel the two steps and lose the rounding.
    const double shifted = x + kUnitShift;
    return shifted - kUnitShift;
}

// The scaled value x, which the clamping keeps in 0..2^32 unless it is not a number.
CentralZeltoScript::EncodedValue Encode(double x, int n) {
    CentralZeltoScript::EncodedValue out;
    // Written as a negated range test because every comparison with NaN is false: NaN ends here
    // too, before a cast to an integer that would be undefined.
    if (!(x >= 0 && x <= 4294967296.0)) return out;
    const double code = RoundHalfEven(x);
    // The width is rounded up to an integer type: n = 1 still fills two bytes, with the value in
    // the first, n = 3 fills four, and 5 to 8 fill eight. Callers that want one byte take
    // bytes[0].
    if (n <= 2) {
        if (code >= 0 && code <= 65535.0) PutLittleEndian(out, static_cast<std::uint16_t>(code));
    } else if (n <= 4) {
        if (code >= 0 && code <= 4294967295.0) PutLittleEndian(out, static_cast<std::uint32_t>(code));
    } else {
        if (code >= 0 && code < 18446744073709551616.0) PutLittleEndian(out, static_cast<std::uint64_t>(code));
    }
    return out;
}

// Guards the index into kFullScale, which has nine entries; 0 is refused because no byte could
// hold a value.
bool WidthOffered(int n) { return n >= 1 && n <= 8; }

// ---- Identity bytes.

constexpr std::array<std::uint8_t, 4> SerialBytes() {
    // Runs at compile time, so the serial costs nothing per reply.
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(FaceState::SerialNumber[k]);
    return bytes;
}
static_assert(FaceState::SerialNumber.size() == 4, "the serial is sent as four ASCII bytes");

// 0x1234 becomes 34 12, the same order PutLittleEndian uses.
std::array<std::uint8_t, 2> LittleEndian16(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

}  // namespace

template <typename... Parts>
void CentralZeltoScript::DevLog(const Parts&... parts) const {
    // Arguments are still evaluated at the call, but text is made from them only past this test.
    // Pass bytes as Hex, which holds just a span, rather than as ready text.
    if (developmentLog_) [[unlikely]] WriteDevLog(parts...);
}

// Caches the build flavour so that DevLog tests a member instead of asking each time. Entry points
// such as HandleData, TryConnect and the BLE callbacks that log refresh it first.
void CentralZeltoScript::RefreshFlavour() { developmentLog_ = engine::Build::isDevelopment(); }

CentralZeltoScript::CentralZeltoScript()
    : appleId("https://store.zelto.example/face/ios"),
      playStoreId("https://store.zelto.example/face/android") {}

// Gives "name (address)", or the address alone while no device name is known.
std::string CentralZeltoScript::Who() const {
    return currentlyConnectedDevice.empty() ? Address : currentlyConnectedDevice + " (" + Address + ")";
}

void CentralZeltoScript::SetConnected(bool value) {
    // The events a user follows, in every build; a change only (every characteristic sets it).
    if (value != _connected) {
        engine::Debug::Log((value ? "Connected to " : "Disconnected from ") + Who());
    }
    // The members are settled before the event goes out, so a handler that looks at the link finds
    // the new state. The event is raised on every call, also when the value is the same as before;
    // only the log line waits for a change.
    _connected = value;
    if (!value) _connectedID.reset();
    OnConnectedChange.Raise(value);
}

void CentralZeltoScript::InitPreviewMode() {
    // Tested before the two calls below, which set the very state it looks at. A repeated call
    // with the face already shown and no connection logs nothing.
    if (shownScene_ != LinkShell::kFaceScene || _connected) engine::Debug::Log("Preview mode started: the face without a robot");
    SwitchScene(LinkShell::kFaceScene);
    SetConnected(false);
}

void CentralZeltoScript::PreviewModeInstructionsChange() {
    // Raises the event that a sync packet's writes raise, but without a packet and without looking
    // at shouldUpdateStates.
    if (OnInstructionsChange.HasSubscribers()) OnInstructionsChange.Raise();
}

// ---- Receiving.

void CentralZeltoScript::CharacteristicUpdateCallback(std::string_view deviceAddress,
                                                      std::string_view characteristicUUID,
                                                      std::span<const std::uint8_t> data) {
    RefreshFlavour();
    DevLog("Received data from ", deviceAddress, " and UUID ", characteristicUUID, ": ", Hex{data});
    // Until a dongle characteristic has been found _connectedID is empty and every notification is
    // dropped; later, so is one from a different address.
    if (!_connectedID || deviceAddress != *_connectedID) return;
    if (!IsUUIDEqual(characteristicUUID, FaceState::DONGLE_READ_CHARACTERISTIC_UUID)) return;
    DevLog("BLE Data: ", Hex{data});
    // Stored before decoding, so a packet that is then abandoned can still be looked at as the
    // last one received.
    lastPackageReceived.Assign(data);
    HandleData(data);
}

void CentralZeltoScript::CharacteristicNotificationCallback(std::string_view deviceAddress,
                                                            std::string_view notification) {
    RefreshFlavour();
    DevLog(deviceAddress, ": ", notification);
}

// Layout: destination type, declared length, sender type, sender ID, then the payload, whose first
// byte is the packet code. A length of 3 therefore covers the code and two more bytes, for
// instance one write pair.
void CentralZeltoScript::HandleData(std::span<const std::uint8_t> dataFromDevice) {
    RefreshFlavour();
    // Cleared first, so that a packet which is abandoned or reads nothing does not leave the flags
    // of an earlier reply in LastReplyReadings.
    lastReplyReadingCount = 0;
    ByteReader header(dataFromDevice);
    std::uint8_t destinationType = 0, declaredLength = 0, senderType = 0, senderId = 0;
    if (!header.ReadByte(destinationType) || !header.ReadByte(declaredLength) || !header.ReadByte(senderType) ||
        !header.ReadByte(senderId)) {
        Abandon("a notification needs a 4-byte header, this one has ", dataFromDevice.size(), " bytes");
        return;
    }

    std::size_t length = declaredLength;
    // A declared length of 10 with 6 bytes left is cut to 6. In the other direction, bytes beyond
    // the declared length are left out of the payload.
    if (header.Remaining() < length) {
        engine::Debug::LogWarning(kDeclaredLengthTooBig);
        length = header.Remaining();
    }
    DevLog("sType: ", senderType);
    DevLog("sID: ", senderId);

    std::span<const std::uint8_t> trimmed;
    // Cannot fall short, since length was just limited to what remains.
    header.ReadSpan(length, trimmed);
    DevLog("Trimmed data: ", Hex{trimmed});
    ByteReader payload(trimmed);
    std::uint8_t code = 0;
    if (!payload.ReadByte(code)) {
        Abandon("the payload is empty, so there is no packet code");
        return;
    }
    DevLog("Got command: ", code);

    // Only the sync packet compares the destination type with this face's own, inside
    // HandleSyncPacket; the other codes are acted on whatever type the header names.
    switch (code) {
        case FaceState::RESET_STATE_PACKET_CODE:
        case FaceState::RESET_STATE_PACKET_CODE_BACKWARDS_COMPAT:
            // The reset comes before the event so that subscribers read the new state.
            FaceState::ResetState();
            if (OnInstructionsChange.HasSubscribers()) OnInstructionsChange.Raise();
            break;
        case FaceState::DELAYED_PING_PACKET_CODE: {
            constexpr std::array<std::uint8_t, 4> serial = SerialBytes();
            DevLog("FaceState.SerialNumber: ", FaceState::SerialNumber);
            DevLog("FaceState.SerialNumber converted: ", Hex{serial});
            // Eight bytes: type, radio ID, marker, the code being answered, and the four serial
            // characters. SendBytesTo puts the length in front.
            const std::array<std::uint8_t, 8> reply{FaceState::Type, FaceState::RadioID(), kReplyMarker,
                                                    FaceState::DELAYED_PING_PACKET_CODE, serial[0], serial[1],
                                                    serial[2], serial[3]};
            DevLog("Sending bytes: ", Hex{reply});
            SendBytesToDongle(reply);
            break;
        }
        case FaceState::SYNC_STATE_PACKET_CODE:
            HandleSyncPacket(destinationType, payload);
            break;
        case FaceState::PING_PACKET_CODE: {
            // Answered whatever module type it names: the dongle pings to find out who is there.
            const std::array<std::uint8_t, 5> reply{senderType, senderId, FaceState::Type, FaceState::RadioID(),
                                                    kReplyMarker};
            SendBytesToDongle(reply);
            break;
        }
        default:
            // An unknown code gets a warning and no reply.
            engine::Debug::LogWarning(LogLine("Unknown packet code: ", code));
            break;
    }
}

// ---- What each state address does: one row per range of keys, with its write and its read.

struct CentralZeltoScript::KeyRules {
    using FS = FaceState;
    // Declared ahead because the rule signatures take a Row while Row itself holds pointers to
    // such rules.
    struct Row;

    // One write pair. data stands on the pair's key; a rule that consumes more pairs moves it
    // to the key of the last pair it took, and the write loop steps over that pair.
    struct Write {
        CentralZeltoScript& link;
        std::uint8_t key;
        std::uint8_t value;
        // A reference to the write loop's own cursor, so a rule that moves it changes where the
        // loop goes on.
        ByteReader& data;
        // Lives for one write section; set when the packet gives the default emotion its own
        // weight.
        bool& defaultGiven;
    };
    // One read position p of returnData; a value of k bytes moves p on by k - 1.
    struct Read {
        CentralZeltoScript& link;
        std::uint8_t key;
        std::span<std::uint8_t> returnData;
        // The read loop's own index by reference, which is how a value of several bytes skips the
        // positions it has filled.
        std::size_t& p;

        std::uint8_t& at() const { return returnData[p]; }
    };
    // false: the packet is abandoned (the rule has said why).
    using WriteRule = bool (*)(const Row&, Write&);
    using ReadRule = bool (*)(const Row&, Read&);

    // One rule pair for the keys first to last, both included. Rules that serve several keys
    // subtract first from the key to get the byte or element meant.
    struct Row {
        std::uint8_t first;
        std::uint8_t last;
        const char* name;  // what the rules name in their messages
        WriteRule write;
        ReadRule read;
        bool deviceReading;  // the answer is a reading of the device, not of the face's state (false when left out)
    };

    // ---- Writes.

    static bool WriteUnknown(const Row&, Write& s) {
        // An unknown key is no reason to abandon the packet: the loop passes over its pair and
        // goes on.
        engine::Debug::LogWarning(LogLine("Write instruction type unknown. Key: ", s.key));
        return true;
    }
    // For counters whose writes are accepted without effect; unlike WriteUnknown it gives no
    // warning.
    static bool WriteNothing(const Row&, Write&) { return true; }
    static bool WriteFirmwareVersion(const Row&, Write& s) {
        // Only sets a flag. The store page is opened at the end of the packet, once the reply is
        // out.
        if (s.value > FS::FirmwareVersion()) s.link.shouldSendToStorePage = true;
        return true;
    }
    static bool WriteName(const Row&, Write& s) {
        const std::size_t i = s.data.Position();
        // Takes the value of each of the next kModuleNameLength pairs, starting with the current
        // one; their keys are passed over unread.
        const GatheredBytes name = InsertDataIntoBytes(static_cast<int>(FS::kModuleNameLength), s.data);
        if (!name.ok) {
            Abandon("name write at payload index ", i, " needs ", FS::kModuleNameLength, " pairs, only ",
                    s.data.size() - i, " bytes left");
            return false;
        }
        std::array<char, FS::kModuleNameLength> text{};
        for (std::size_t k = 0; k < name.count; ++k) {
            // Keeps the name in plain ASCII: a byte of 0xE9 is stored as a question mark.
            text[k] = name.bytes[k] > 127 ? '?' : static_cast<char>(name.bytes[k]);
        }
        FS::SetModuleName({text.data(), name.count});
        // The cursor stands on the pair after the name; the loop's step passes over that pair too.
        return true;
    }
    // For settings that do not touch the pose: shouldUpdateStates stays as it is, so a packet with
    // only such writes raises no change event. The setter is a template argument because a table
    // row can hold only a plain function pointer.
    template <void (*Set)(std::uint8_t)>
    static bool WriteStored(const Row&, Write& s) {
        Set(s.value);
        return true;
    }
    static bool WriteSimpleEmotion(const Row&, Write& s) {
        // Comes before SetWeight, so the chosen pose has its full weight whatever the reset leaves
        // behind. Value 3 picks EMOTION_ANGRY; 0 and anything above 7 pick EMOTION_DEFAULT.
        FS::ResetWeights();
        std::uint8_t chosen = FS::EMOTION_DEFAULT;
        switch (s.value) {
            case 1: chosen = FS::EMOTION_HAPPY; break;
            case 2: chosen = FS::EMOTION_SAD; break;
            case 3: chosen = FS::EMOTION_ANGRY; break;
            case 4: chosen = FS::EMOTION_TIRED; break;
            case 5: chosen = FS::EMOTION_HAPPY_SURPRISED; break;
            case 6: chosen = FS::EMOTION_FEAR; break;
            case 7: chosen = FS::EMOTION_DISGUST; break;
            default: break;
        }
        FS::EmotionPoses.SetWeight(chosen, 1.0f);
        s.link.shouldUpdateStates = true;
        return true;
    }
    static bool WriteWeight(const Row&, Write& s) {
        // The state key is also the pose's key in EmotionPoses. A value of 51 becomes a weight of
        // 0.2, and 255 becomes 1.
        FS::EmotionPoses.SetWeight(s.key, MapValue(s.value, 0, 255, 0, 1));
        s.link.shouldUpdateStates = true;
        return true;
    }
    static bool WriteDefaultWeight(const Row& row, Write& s) {
        // Tells the write loop to keep this weight; otherwise a packet without read keys sets it
        // to 0 at its end.
        s.defaultGiven = true;
        return WriteWeight(row, s);
    }
    template <const std::shared_ptr<FS::FocusGoal>& (*Goal)(), std::size_t Axis>
    static bool WriteFocus(const Row& row, Write& s) {
        // The goal does not exist until the face state's first reset, so a write before that
        // abandons the packet. Axis 0 maps 0..200 to -6..6 and axis 1 to -10..10, with 100 in the
        // middle at 0. MapValue does not clamp, so 255 on axis 0 gives 9.3.
        FS::FocusGoal* goal = Goal().get();
        if (!goal) {
            Abandon("write key ", s.key, ": no ", row.name, " before the face state's first reset");
            return false;
        }
        (*goal)[Axis] = Axis == 0 ? MapValue(s.value, 0, 200, -6, 6) : MapValue(s.value, 0, 200, -10, 10);
        s.link.shouldUpdateStates = true;
        return true;
    }
    template <const std::shared_ptr<FS::Colour>& (*Array)()>
    static bool WriteColour(const Row& row, Write& s) {
        // The element is the key's distance from the row's first key: the first key sets element 0
        // and the third sets element 2. The array is missing until the first reset, as with the
        // focus goals.
        FS::Colour* array = Array().get();
        if (!array) {
            Abandon("write key ", s.key, ": no ", row.name, " before the face state's first reset");
            return false;
        }
        (*array)[static_cast<std::size_t>(s.key - row.first)] = s.value;
        s.link.shouldUpdateStates = true;
        return true;
    }
    static bool WriteSound(const Row&, Write& s) {
        // Holds one value, so of several sound writes in a packet the last one stands.
        FS::SoundToPlay = s.value;
        s.link.shouldUpdateStates = true;
        return true;
    }
    static bool WriteVibrate(const Row&, Write& s) {
        // Acts at once while the packet is being decoded, ahead of the reply and even if a later
        // pair makes the packet be abandoned.
        engine::Platform::sensors().Vibrate();
        s.link.shouldUpdateStates = true;
        return true;
    }
    template <void (*Set)(float)>
    static bool WriteBlink(const Row&, Write& s) {
        // A value of 1 gives 0.5, 128 gives 1.25 and 255 gives 2.
        Set(MapValue(s.value, 1, 255, 0.5f, 2));
        s.link.shouldUpdateStates = true;
        return true;
    }

    // ---- Reads.

    static bool ReadUnknown(const Row&, Read& s) {
        // Writes nothing, so the position keeps the 0 that AnswerReads filled in, and the
        // remaining keys are still answered.
        engine::Debug::LogWarning(LogLine("Read instruction type unknown. Key: ", s.key));
        return true;
    }
    template <std::uint8_t (*Get)()>
    static bool ReadStored(const Row&, Read& s) {
        s.at() = Get();
        return true;
    }
    static bool ReadType(const Row&, Read& s) {
        s.at() = FS::Type;
        return true;
    }
    // For values that one key returns whole. It needs as many positions as there are bytes: a
    // four-byte serial asked for at position 2 of 5 finds only 3 and abandons the packet.
    static bool ReadBytes(Read& s, std::span<const std::uint8_t> bytes) {
        if (InsertBytesIntoReturnData(s.returnData, bytes, s.p)) return true;
        Abandon("read key ", s.key, " needs ", bytes.size(), " positions, only ", s.returnData.size() - s.p, " left");
        return false;
    }
    static bool ReadSerial(const Row&, Read& s) {
        constexpr std::array<std::uint8_t, 4> serial = SerialBytes();
        return ReadBytes(s, serial);
    }
    // One key returns both bytes of the counter, low byte first, so the request must leave a
    // second position after it.
    template <std::uint16_t (*Get)()>
    static bool ReadCounter(const Row&, Read& s) {
        return ReadBytes(s, LittleEndian16(Get()));
    }
    static bool ReadNameCharacter(const Row&, Read& s) {
        const std::string_view name = FS::ModuleName();
        const std::size_t character = static_cast<std::size_t>(s.key - FS::NAME_ADR_0);
        // The index starts at the first name key for the whole range. With a module name of 4
        // characters, the fifth name key abandons the packet instead of answering 0.
        if (character >= name.size()) {
            Abandon("read key ", s.key, " asks for character ", character, " of a module name of ", name.size(),
                    " characters");
            return false;
        }
        s.at() = static_cast<std::uint8_t>(name[character]);
        return true;
    }
    // An empty optional abandons the whole reply, not just this position, so the dongle never gets
    // a made-up number for a missing reading.
    static bool Reading(Read& s, std::optional<std::uint8_t> byte) {
        if (byte) {
            s.at() = *byte;
            return true;
        }
        Abandon("read key ", s.key, ": the reading is not a number");
        return false;
    }
    template <std::optional<std::uint8_t> (*Get)()>
    static bool ReadReading(const Row&, Read& s) {
        return Reading(s, Get());
    }
    template <bool IsX>
    static bool ReadTouchPosition(const Row&, Read& s) {
        // The 0 is the touch index; the dongle can ask only for that one.
        return Reading(s, UserInputMonitor::TouchPosition(0, IsX));
    }
    static bool ReadTouchPressure(const Row&, Read& s) { return Reading(s, UserInputMonitor::TouchPressure(0)); }
    // Each key returns one byte of the encoded value, so the dongle asks for every byte it wants
    // by its own key. This is unlike ReadBytes, where one key returns them all.
    static bool Encoded(Read& s, const EncodedValue& value, std::size_t byte) {
        if (value.ok) {
            s.at() = value.bytes[byte];
            return true;
        }
        Abandon("read key ", s.key, ": the reading is not a number");
        return false;
    }
    // The reverse of WriteWeight, but truncating: a weight of 0.5 scales to 127.5 and is answered
    // as 127. A key without an entry in EmotionPoses ends in the same message as NaN.
    static bool ReadWeight(const Row&, Read& s) {
        if (const float* weight = FS::EmotionPoses.find(s.key)) {
            const float scaled = *weight * 255.0f;
            // Truncating and then limiting to 0..255 is the same as limiting first, and stays defined.
            if (!std::isnan(scaled)) {
                s.at() = static_cast<std::uint8_t>(static_cast<int>(std::clamp(scaled, 0.0f, 255.0f)));
                return true;
            }
        }
        Abandon("read key ", s.key, ": the weight is not a number");
        return false;
    }
    template <const std::shared_ptr<FS::FocusGoal>& (*Goal)(), std::size_t Axis>
    static bool ReadFocus(const Row& row, Read& s) {
        // An x of 0 is halfway, scales to 127.5 and is answered as 128; a y of 0 gives 9/19 of
        // 255, answered as 121. A y below -9 is clamped and answered as 0. One byte of precision
        // is asked for, so byte 0 holds the whole value.
        const FS::FocusGoal* goal = Goal().get();
        if (!goal) {
            Abandon("read key ", s.key, ": no ", row.name, " before the face state's first reset");
            return false;
        }
        // Read back on -6..6 and -9..10, not on the ranges the write maps onto.
        return Encoded(s, Axis == 0 ? FloatToBytes((*goal)[0], -6, 6, 1) : FloatToBytes((*goal)[1], -9, 10, 1), 0);
    }
    template <float (*Get)(), int Low, int High>
    static bool ReadScaled(const Row& row, Read& s) {
        // The row's first key returns the low byte and the next the high byte. A compass value of
        // 90 on 0..360 scales to 16383.75, rounds to 16384 or 0x4000, and is answered as 00 and
        // 40.
        return Encoded(s, FloatToBytes(Get(), Low, High, 2), static_cast<std::size_t>(s.key - row.first));
    }
    // The acceleration keys log the bytes of a fresh reading after theirs (development builds).
    template <float (*Get)()>
    static bool ReadAcceleration(const Row& row, Read& s) {
        if (!ReadScaled<Get, -20, 20>(row, s)) return false;
        // The flag is tested here as well because the arguments would otherwise take a second
        // reading in every build. The row's name serves as the log prefix.
        if (s.link.developmentLog_) s.link.DevLog(row.name, Hex{FloatToBytes(Get(), -20, 20, 2).view()});
        return true;
    }
    template <const std::shared_ptr<FS::Colour>& (*Array)()>
    static bool ReadColour(const Row& row, Read& s) {
        const FS::Colour* array = Array().get();
        if (!array) {
            Abandon("read key ", s.key, ": no ", row.name, " before the face state's first reset");
            return false;
        }
        // Uses the same element numbering as WriteColour, so a colour reads back the bytes that
        // were written.
        s.at() = (*array)[static_cast<std::size_t>(s.key - row.first)];
        return true;
    }
    template <float (*Get)()>
    static bool ReadLocation(const Row& row, Read& s) {
        // Location services are asked for only when a location key is read, not when the link
        // starts.
        LocationMonitor::StartLocationServices();
        const std::size_t byte = static_cast<std::size_t>(s.key - row.first);
        // Sends the float's own bits, unscaled, lowest byte first: 1.0 is 0x3F800000, so the four
        // keys return 00, 00, 80 and 3F.
        s.at() = static_cast<std::uint8_t>(engine::BitCast<std::uint32_t>(Get()) >> (8 * byte));
        return true;
    }
    static bool ReadAltitude(const Row& row, Read& s) {
        LocationMonitor::StartLocationServices();
        // Altitude is scaled over -11000..9000 into two bytes: 0 is 0.55 of the range, which gives
        // 36044 or 0x8CCC, so the first key returns CC and the second 8C.
        return Encoded(s, DoubleToBytes(static_cast<double>(LocationMonitor::Altitude()), -11000, 9000, 2),
                       static_cast<std::size_t>(s.key - row.first));
    }

    // Every key below 128 that does anything; the others are unknown to both writes and reads.
    static constexpr Row kRows[] = {
        {FS::SERIAL_NUMBER_ADR_0, FS::SERIAL_NUMBER_ADR_0, "", WriteUnknown, ReadSerial, false},
        {FS::TYPE_ADR, FS::TYPE_ADR, "", WriteUnknown, ReadType, false},
        {FS::FIRMWARE_VER_ADR, FS::FIRMWARE_VER_ADR, "", WriteFirmwareVersion, ReadStored<FS::FirmwareVersion>, false},
        {FS::HARDWARE_VER_ADR, FS::HARDWARE_VER_ADR, "", WriteUnknown, ReadStored<FS::HardwareVersion>, false},
        {FS::RADIO_CHANNEL_ADR, FS::RADIO_CHANNEL_ADR, "", WriteUnknown, ReadStored<FS::RadioChannel>, false},
        {FS::RADIO_ID_ADR, FS::RADIO_ID_ADR, "", WriteUnknown, ReadStored<FS::RadioID>, false},
        {FS::BOOT_MODE_ADR, FS::BOOT_MODE_ADR, "", WriteUnknown, ReadStored<FS::BootMode>, false},
        {FS::NAME_ADR_0, FS::NAME_ADR_0, "", WriteName, ReadNameCharacter, false},
        // Reads of every name key count their character from NAME_ADR_0.
        {FS::NAME_ADR_1, FS::NAME_ADR_19, "", WriteUnknown, ReadNameCharacter, false},
        {FS::RESET_COUNT_ADR_0, FS::RESET_COUNT_ADR_0, "", WriteNothing, ReadCounter<FS::ResetCount>, false},
        {FS::ON_TIME_ADR_0, FS::ON_TIME_ADR_0, "", WriteNothing, ReadCounter<FS::OnTime>, false},
        {FS::BUTTON_PRESS_ADR_0, FS::BUTTON_PRESS_ADR_0, "", WriteUnknown, ReadCounter<FS::ButtonPressTime>, false},
        {FS::VOLTAGE_3V3_RANGE_ERROR_ADR_0, FS::VOLTAGE_3V3_RANGE_ERROR_ADR_0, "", WriteUnknown,
         ReadCounter<FS::VccRangeErrors>, false},
        {FS::COMM_FAIL, FS::COMM_FAIL, "", WriteStored<FS::SetCommFail>, ReadStored<FS::CommFail>, false},
        {FS::BATTERY_LEVEL, FS::BATTERY_LEVEL, "", WriteUnknown, ReadReading<MetricsMonitor::BatteryPercentage>, true},
        {FS::BATTERY_STATUS, FS::BATTERY_STATUS, "", WriteUnknown, ReadStored<MetricsMonitor::BatteryStatus>, true},
        {FS::FACE_STATUS, FS::FACE_STATUS, "", WriteStored<FS::SetFaceStatus>, ReadStored<FS::FaceStatus>, false},
        {FS::EMOTION_1_2_5, FS::EMOTION_1_2_5, "", WriteSimpleEmotion, ReadUnknown, false},
        {FS::EMOTION_DEFAULT, FS::EMOTION_DEFAULT, "", WriteDefaultWeight, ReadWeight, false},
        {FS::EMOTION_ANGRY, FS::EMOTION_DISGUST, "", WriteWeight, ReadWeight, false},
        {FS::FOCUS_GOAL_LEFT_X, FS::FOCUS_GOAL_LEFT_X, "FocusGoalLeft", WriteFocus<FS::FocusGoalLeft, 0>,
         ReadFocus<FS::FocusGoalLeft, 0>, false},
        {FS::FOCUS_GOAL_LEFT_Y, FS::FOCUS_GOAL_LEFT_Y, "FocusGoalLeft", WriteFocus<FS::FocusGoalLeft, 1>,
         ReadFocus<FS::FocusGoalLeft, 1>, false},
        {FS::ORIENTATION_CURRENT, FS::ORIENTATION_CURRENT, "", WriteUnknown, ReadStored<MetricsMonitor::ScreenOrientation>, true},
        {FS::COMPASS_CURRENT_0, FS::COMPASS_CURRENT_1, "", WriteUnknown, ReadScaled<MetricsMonitor::Compass, 0, 360>, true},
        {FS::ACCELERATION_X_0, FS::ACCELERATION_X_1, "Float2Bytes, X: ", WriteUnknown,
         ReadAcceleration<MetricsMonitor::AccelerationX>, true},
        {FS::ACCELERATION_Y_0, FS::ACCELERATION_Y_1, "Float2Bytes, Y: ", WriteUnknown,
         ReadAcceleration<MetricsMonitor::AccelerationY>, true},
        {FS::ACCELERATION_Z_0, FS::ACCELERATION_Z_1, "Float2Bytes, Z: ", WriteUnknown,
         ReadAcceleration<MetricsMonitor::AccelerationZ>, true},
        {FS::USER_ACCELERATION_X_0, FS::USER_ACCELERATION_X_1, "", WriteUnknown,
         ReadScaled<MetricsMonitor::UserAccelerationX, -20, 20>, true},
        {FS::USER_ACCELERATION_Y_0, FS::USER_ACCELERATION_Y_1, "", WriteUnknown,
         ReadScaled<MetricsMonitor::UserAccelerationY, -20, 20>, true},
        {FS::USER_ACCELERATION_Z_0, FS::USER_ACCELERATION_Z_1, "", WriteUnknown,
         ReadScaled<MetricsMonitor::UserAccelerationZ, -20, 20>, true},
        {FS::IRIS_COLOUR_R, FS::IRIS_COLOUR_A, "IrisColour", WriteColour<FS::IrisColour>, ReadColour<FS::IrisColour>, false},
        {FS::EYELID_COLOUR_R, FS::EYELID_COLOUR_A, "EyelidColour", WriteColour<FS::EyelidColour>,
         ReadColour<FS::EyelidColour>, false},
        {FS::EYEBALL_COLOUR_R, FS::EYEBALL_COLOUR_A, "EyeballColour", WriteColour<FS::EyeballColour>,
         ReadColour<FS::EyeballColour>, false},
        {FS::PUPIL_COLOUR_R, FS::PUPIL_COLOUR_A, "PupilColour", WriteColour<FS::PupilColour>,
         ReadColour<FS::PupilColour>, false},
        {FS::SOUND_TO_PLAY, FS::SOUND_TO_PLAY, "", WriteSound, ReadUnknown, false},
        {FS::VIBRATE, FS::VIBRATE, "", WriteVibrate, ReadUnknown, false},
        {FS::CURRENT_TOUCH_COUNT, FS::CURRENT_TOUCH_COUNT, "", WriteUnknown, ReadStored<UserInputMonitor::CurrentTouchCount>, true},
        {FS::CURRENT_TAP_PRESSURE, FS::CURRENT_TAP_PRESSURE, "", WriteUnknown, ReadTouchPressure, true},
        {FS::CURRENT_TAP_POSITION_X, FS::CURRENT_TAP_POSITION_X, "", WriteUnknown, ReadTouchPosition<true>, true},
        {FS::CURRENT_TAP_POSITION_Y, FS::CURRENT_TAP_POSITION_Y, "", WriteUnknown, ReadTouchPosition<false>, true},
        {FS::LONGITUDE_0, FS::LONGITUDE_3, "", WriteUnknown, ReadLocation<LocationMonitor::Longitude>, true},
        {FS::LATITUDE_0, FS::LATITUDE_3, "", WriteUnknown, ReadLocation<LocationMonitor::Latitude>, true},
        {FS::ALTITUDE_0, FS::ALTITUDE_1, "", WriteUnknown, ReadAltitude, true},
        {FS::MANUAL_BLINK_LEFT, FS::MANUAL_BLINK_LEFT, "", WriteBlink<FS::SetManualBlinkLeft>, ReadUnknown, false},
        {FS::EMOTION_LAUGH, FS::EMOTION_SLEEP, "", WriteWeight, ReadWeight, false},
        {FS::FOCUS_GOAL_RIGHT_X, FS::FOCUS_GOAL_RIGHT_X, "FocusGoalRight", WriteFocus<FS::FocusGoalRight, 0>,
         ReadFocus<FS::FocusGoalRight, 0>, false},
        {FS::FOCUS_GOAL_RIGHT_Y, FS::FOCUS_GOAL_RIGHT_Y, "FocusGoalRight", WriteFocus<FS::FocusGoalRight, 1>,
         ReadFocus<FS::FocusGoalRight, 1>, false},
        {FS::MANUAL_BLINK_RIGHT, FS::MANUAL_BLINK_RIGHT, "", WriteBlink<FS::SetManualBlinkRight>, ReadUnknown, false},
    };
    // Fills each key that no row claims, so a lookup always finds rules to call and needs no null
    // test.
    static constexpr Row kUnknown{0, 127, "", WriteUnknown, ReadUnknown, false};

    // The row of every 7-bit key, one lookup away; the rows must be in key order and not overlap.
    static constexpr std::array<Row, 128> RowsByKey() {
        std::array<Row, 128> byKey{};
        byKey.fill(kUnknown);
        int previousLast = -1;
        for (const Row& row : kRows) {
            // The table is built at compile time, where reaching a throw is an error, so a
            // misplaced row stops the build and never shows at run time. A new row must go in by
            // the value of its keys.
            if (row.first <= previousLast || row.last < row.first || row.last > 127) throw "rows overlap or are out of order";
            for (int key = row.first; key <= row.last; ++key) byKey[static_cast<std::size_t>(key)] = row;
            previousLast = row.last;
        }
        return byKey;
    }
    // Only declared here, because RowsByKey cannot be evaluated in a constant expression until the
    // class is complete; the definition follows the class.
    static const std::array<Row, 128> kRowsByKey;

    // The mask keeps the index within the 128 entries, also for a key that still carries its top
    // bit.
    static const Row& RowOf(std::uint8_t key) { return kRowsByKey[key & 0x7F]; }
};

constexpr std::array<CentralZeltoScript::KeyRules::Row, 128> CentralZeltoScript::KeyRules::kRowsByKey = RowsByKey();

// ---- SYNC packets: writes, then reads over the same cursor, then exactly one reply.

void CentralZeltoScript::HandleSyncPacket(std::uint8_t destinationType, ByteReader& data) {
    // A sync packet for another module type is dropped without a reply or a log line.
    if (destinationType != FaceState::Type) return;
    // Writes are applied one by one and not taken back: if a later pair is bad, the earlier ones
    // stay in FaceState, with no reply and no change event.
    if (!HandleDataFromDongle(data)) return;
    const ReadSection reads = PrepareAndSendDataToDongle(data);
    // Here too the writes already made stay, but neither the event nor the store page follows.
    if (reads == ReadSection::Abandoned) return;
    // With nothing to read, the dongle still gets the three bytes that head every sync reply:
    // type, radio ID and face status.
    if (reads == ReadSection::Empty) {
        DevLog("No read instructions in packet!");
        const std::array<std::uint8_t, 3> reply{FaceState::Type, FaceState::RadioID(), FaceState::FaceStatus()};
        if (!SendBytesToDongle(reply)) return;
    }
    DevLog("Handled Data!");
    // After the reply, so the dongle hears back before the face starts to change.
    if (OnInstructionsChange.HasSubscribers() && shouldUpdateStates) OnInstructionsChange.Raise();
    // Comes last, so the reply and the change of face are done before the app hands over to the
    // store.
    if (shouldSendToStorePage) engine::Platform::storeRedirect().OpenStorePage(playStoreId);
}

bool CentralZeltoScript::HandleDataFromDongle(ByteReader& data) {
    // Both flags describe one packet, so what an earlier one asked for must not carry over.
    shouldUpdateStates = false;
    shouldSendToStorePage = false;
    bool defaultGiven = false;

    while (data.Remaining() > 0) {
        ByteReader pair = data;  // reads ahead: data stays on the key
        std::uint8_t key = 0, value = 0;
        pair.ReadByte(key);
        DevLog("Key: ", key);
        // A key with its top bit set opens the read section. The cursor is left on it, so it
        // becomes the first read request. With keys and values 40 255 200, 40 is written and 200
        // starts the reads as key 72. This return also skips the zeroing of the default weight
        // below.
        if (key >= 128) {
            DevLog("No more stuff to Write. Write packet length: ", static_cast<std::ptrdiff_t>(data.Position()) - 1);
            return true;
        }
        // Half a pair at the end abandons the packet rather than writing a guessed value.
        if (!pair.ReadByte(value)) {
            Abandon("write key ", key, " at payload index ", data.Position(), " has no value byte");
            return false;
        }
        DevLog("Value: ", value);
        const KeyRules::Row& row = KeyRules::RowOf(key);
        KeyRules::Write step{*this, key, value, data, defaultGiven};
        if (!row.write(row, step)) return false;
        // The pair after a name may be cut short: passing over it ends the section.
        data.Skip(std::min<std::size_t>(2, data.Remaining()));
    }
    // A packet of writes alone states the whole pose: the default weighs only what it was given.
    if (!defaultGiven) FaceState::EmotionPoses.SetWeight(FaceState::EMOTION_DEFAULT, 0.0f);
    // Reached when the payload ran out without a read key, or was empty from the start.
    return true;
}

CentralZeltoScript::ReadSection CentralZeltoScript::PrepareAndSendDataToDongle(ByteReader& data) {
    std::array<std::uint8_t, kMaxReply> reply;  // only the part in use is written
    std::size_t length = 0;
    const ReadSection answered = AnswerReads(data, reply, length, true);
    // Empty and Abandoned go back unchanged: nothing has been sent, and HandleSyncPacket chooses
    // between the short reply and silence.
    if (answered != ReadSection::Sent) return answered;
    // The span is cut to the length in use, because the rest of the array was never set.
    if (!SendBytesToDongle(std::span<const std::uint8_t>(reply.data(), length))) return ReadSection::Abandoned;
    return ReadSection::Sent;
}

CentralZeltoScript::ReadSection CentralZeltoScript::AnswerReads(ByteReader& data, std::array<std::uint8_t, kMaxReply>& reply,
                                                                std::size_t& length, bool forDongle) {
    // The reply has exactly one byte for each remaining request byte, so its size is known before
    // any key is looked at.
    const std::size_t positions = data.Remaining();
    if (positions == 0) return ReadSection::Empty;
    DevLog("returnData.Length: ", positions);
    // 252 positions make 255 bytes and still fit; 253 do not.
    if (3 + positions > kMaxPayload) {
        // The one-byte length would announce a different size than is sent; the dongle would
        // read the excess as a new packet.
        Abandon("a reply of ", 3 + positions, " bytes is longer than the ", kMaxPayload, " a frame can carry");
        return ReadSection::Abandoned;
    }

    // The answers start after the three header bytes, which are filled in once every read has
    // succeeded.
    const std::span<std::uint8_t> returnData(reply.data() + 3, positions);
    // The array arrives uninitialised and an unknown key writes nothing, so without this its
    // position would send whatever was in memory.
    std::fill(returnData.begin(), returnData.end(), std::uint8_t{0});
    // Position p answers request byte p: one cursor walks both, and a value of k bytes moves it
    // past the k request bytes it fills, which are not looked at as keys.
    std::span<const std::uint8_t> requests;
    data.ReadSpan(positions, requests);
    for (std::size_t p = 0; p < positions; ++p) {
        // Only the first read key needs its top bit set, to end the writes; here the bit is
        // dropped, so later keys work with or without it.
        const std::uint8_t key = requests[p] & 0x7F;
        DevLog("Key: ", key);
        const KeyRules::Row& row = KeyRules::RowOf(key);
        KeyRules::Read step{*this, key, returnData, p};
        // Kept because the rule may move p. A four-byte value asked for at position 0 leaves p on
        // 3, and the loop goes on with request byte 4.
        const std::size_t first = p;
        if (!row.read(row, step)) return ReadSection::Abandoned;
        if (!forDongle) continue;
        // Marks each position the value covered. The test against the array's size keeps the index
        // in bounds independently of the reply's length.
        for (std::size_t q = first; q <= p && q < lastReplyReadings.size(); ++q) lastReplyReadings[q] = row.deviceReading;
    }
    // Set only once every key has been answered. A local run leaves the dongle's flags and count
    // untouched.
    if (forDongle) lastReplyReadingCount = positions;
    reply[0] = FaceState::Type;
    reply[1] = FaceState::RadioID();
    // Read after the packet's writes, so a face status set by the same packet is already in its
    // reply.
    reply[2] = FaceState::FaceStatus();
    length = 3 + positions;
    return ReadSection::Sent;
}

// The payload starts directly with write pairs, without header or packet code. False means it was
// abandoned: answers is then empty, but writes made before the bad key remain.
bool CentralZeltoScript::ApplyLocalInstructions(std::span<const std::uint8_t> payload, std::vector<std::uint8_t>& answers) {
    RefreshFlavour();
    answers.clear();
    ByteReader data(payload);
    if (!HandleDataFromDongle(data)) return false;
    std::array<std::uint8_t, kMaxReply> reply;
    std::size_t length = 0;
    // Having no read keys is fine here: length stays 0, answers stays empty, and the event and
    // store page still follow.
    if (AnswerReads(data, reply, length, false) == ReadSection::Abandoned) return false;
    // Leaves out the three header bytes, so answers[0] belongs to the first read key.
    if (length > 3) answers.assign(reply.begin() + 3, reply.begin() + static_cast<std::ptrdiff_t>(length));
    if (OnInstructionsChange.HasSubscribers() && shouldUpdateStates) OnInstructionsChange.Raise();
    if (shouldSendToStorePage) engine::Platform::storeRedirect().OpenStorePage(playStoreId);
    return true;
}

// Entry p tells whether byte p of the last dongle reply, counted after its three header bytes, was
// a device reading. It is a view of members that the next packet changes, so copy what must last.
std::span<const bool> CentralZeltoScript::LastReplyReadings() {
    return std::span<const bool>(lastReplyReadings.data(), lastReplyReadingCount);
}

// ---- Sending.

bool CentralZeltoScript::SendBytesToDongle(std::span<const std::uint8_t> inData) {
    // Without a connected dongle the address passed on is an empty string.
    return SendBytesTo(_connectedID ? std::string_view(*_connectedID) : std::string_view(), inData);
}

bool CentralZeltoScript::SendBytesTo(std::string_view address, std::span<const std::uint8_t> inData) {
    RefreshFlavour();
    // The length has to fit the single byte in front of the frame; a longer one would be cut off
    // by the cast below.
    if (inData.size() > kMaxPayload) {
        engine::Debug::LogError(LogLine("Not sent: ", inData.size(), " bytes are more than a frame can carry"));
        return false;
    }
    DevLog("_connectedID: ", _connectedID ? std::string_view(*_connectedID) : std::string_view());
    DevLog("DongleServiceUUID: ", FaceState::DONGLE_SERVICE_UUID);
    DevLog("DongleWriteCharacteristicUUID: ", FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID);
    DevLog("Data to be sent to the dongle: ", Hex{inData});

    std::array<std::uint8_t, kMaxFrame> frame;  // only the part in use is written
    // A three-byte reply goes out as four bytes, the first of them 03. The length does not count
    // itself.
    frame[0] = static_cast<std::uint8_t>(inData.size());
    std::copy(inData.begin(), inData.end(), frame.begin() + 1);
    const std::span<const std::uint8_t> framed(frame.data(), inData.size() + 1);

    DevLog("outdata: ", Hex{framed});
    // Records the frame with its length byte, as handed to the plugin.
    lastPackageSent.Assign(framed);
    engine::Platform::blePlugin().WriteCharacteristicWithoutResponse(address, FaceState::DONGLE_SERVICE_UUID,
                                                                     FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID, framed);
    return true;
}

// Sends the bare byte, with no length in front, and does not record it in lastPackageSent.
void CentralZeltoScript::SendByteToDongle(std::uint8_t value) {
    const std::array<std::uint8_t, 1> raw{value};
    engine::Platform::blePlugin().WriteCharacteristicWithoutResponse(
        _connectedID ? std::string_view(*_connectedID) : std::string_view(), FaceState::DONGLE_SERVICE_UUID,
        FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID, raw);
}

// ---- Codecs.

CentralZeltoScript::EncodedValue CentralZeltoScript::FloatToBytes(float In, float InLow, float InHigh, int n) {
    // Scales In from InLow..InHigh onto 0 up to the full scale of n bytes. For 0 on -20..20 with n
    // = 2 the share is 0.5, the scaled value 32767.5 and the code 32768, stored as 00 80. An n
    // outside 1..8 gives a result that is not ok.
    if (!WidthOffered(n)) return {};
    const float fullScale = FullScale(n);
    float value = In;
    // Values outside the range are pulled to its ends. NaN passes both tests unchanged and is
    // refused by Encode.
    if (value > InHigh) value = InHigh;
    if (value < InLow) value = InLow;
    // One float operation per line: each result is rounded to float before the next step.
    const float offset = value - InLow;
    // If both ends are equal this is 0, the division gives 0/0, and Encode turns the NaN into a
    // result that is not ok.
    const float range = InHigh - InLow;
    const float share = offset / range;
    const float scaled = share * fullScale;
    const float x = scaled + 0.0f;
    return Encode(static_cast<double>(x), n);
}

CentralZeltoScript::EncodedValue CentralZeltoScript::DoubleToBytes(double In, double InLow, double InHigh, int n) {
    if (!WidthOffered(n)) return {};
    // The steps are those of FloatToBytes with less rounding between them; the full scale comes
    // from the same float table, so both agree on the top code.
    const double fullScale = static_cast<double>(FullScale(n));
    double value = In;
    if (value > InHigh) value = InHigh;
    if (value < InLow) value = InLow;
    const double offset = value - InLow;
    const double range = InHigh - InLow;
    const double share = offset / range;
    const double scaled = share * fullScale;
    const double x = scaled + 0.0;
    return Encode(x, n);
}

float CentralZeltoScript::MapValue(std::uint8_t In, float leftMin, float leftMax, float rightMin, float rightMax) {
    const float offset = static_cast<float>(In) - leftMin;
    const float leftRange = leftMax - leftMin;
    const float share = offset / leftRange;
    const float rightRange = rightMax - rightMin;
    const float scaled = share * rightRange;
    return scaled + rightMin;
}

CentralZeltoScript::GatheredBytes CentralZeltoScript::InsertDataIntoBytes(int desiredDataSize, ByteReader& data) {
    GatheredBytes result;
    // A size the fixed buffer cannot hold returns with ok false and the cursor unmoved.
    if (desiredDataSize < 0 || static_cast<std::size_t>(desiredDataSize) > result.bytes.size()) return result;
    ByteReader pairs = data;  // data moves only when every pair is there
    for (std::size_t j = 0; j < static_cast<std::size_t>(desiredDataSize); ++j) {
        // Steps over the pair's key, then takes its value. The cursor copy makes a short packet
        // harmless to the caller's position.
        if (!pairs.Skip(1) || !pairs.ReadByte(result.bytes[j])) return result;
    }
    result.count = static_cast<std::size_t>(desiredDataSize);
    result.ok = true;
    data = pairs;
    return result;
}

bool CentralZeltoScript::InsertBytesIntoReturnData(std::span<std::uint8_t> returnData,
                                                   std::span<const std::uint8_t> insertBytes, std::size_t& i) {
    // The order matters: with i past the end, the unsigned subtraction would wrap to a huge
    // number. Empty input is refused because the step below would subtract 1 from 0.
    if (insertBytes.empty() || i > returnData.size() || insertBytes.size() > returnData.size() - i) return false;
    std::copy(insertBytes.begin(), insertBytes.end(), returnData.begin() + static_cast<std::ptrdiff_t>(i));
    // Leaves i on the last byte written, not after it, because the read loop adds the final 1
    // itself.
    i += insertBytes.size() - 1;
    return true;
}

bool CentralZeltoScript::IsUUIDEqual(std::string_view first, std::string_view second) {
    return engine::dongle::SameUUID(first, second);
}

// ---- Connecting.

template <typename F>
auto CentralZeltoScript::Guarded(F f) const {
    // Holds only a weak pointer, so a callback that the plugin keeps does not prolong this
    // object's life. Once self_ is gone, a late call does nothing. The test is made at the start
    // of the call and does not hold the object while f runs.
    return [alive = std::weak_ptr<CentralZeltoScript* const>(self_), f = std::move(f)](auto&&... args) {
        if (alive.lock()) f(std::forward<decltype(args)>(args)...);
    };
}

void CentralZeltoScript::SwitchScene(int sceneId) {
    // Remembered even without a shell, since InitPreviewMode compares against it.
    shownScene_ = sceneId;
    if (shell_) shell_->SwitchScene(sceneId);
}

void CentralZeltoScript::ShowMessage(std::string_view message) {
    if (shell_) shell_->ShowMessage(message);
}

void CentralZeltoScript::TryConnect(std::string_view name, std::string_view address) {
    RefreshFlavour();
    // Works as a toggle: while connected, a call only disconnects and ignores the name and address
    // given. Connecting to another device takes a second call.
    if (Connected()) {
        DevLog("App is Connected to Address: ", Address);
        Disconnect(Guarded([this](std::string_view disconnected) {
            RefreshFlavour();
            DevLog("App is now Disconnected from Address: ", disconnected);
            currentlyConnectedDevice.clear();
        }));
        return;
    }
    DevLog("Is not Connected to any Address");
    // Set before connecting so that Who can name the device in the log lines that follow.
    currentlyConnectedDevice = std::string(name);
    ConnectToDevice(address);
}

void CentralZeltoScript::ConnectToDevice(std::string_view deviceAddress) {
    // Set before the plugin is called, because OnDisconnectedCallback ignores any other address
    // and the failure message names this one.
    Address = std::string(deviceAddress);
    // A development host counts as connected without using the plugin. _connectedID stays unset,
    // so incoming notifications are still dropped and sends carry an empty address.
    if (engine::Build::isDevelopmentHost()) {
        DevLog("Switching to face scene.");
        SwitchScene(LinkShell::kFaceScene);
        SetConnected(true);
        return;
    }
    DevLog("Trying to connect to peripheral device");
    DevLog("BLE Address: ", Address);
    engine::Platform::blePlugin().ConnectToPeripheral(
        Address, Guarded([this](std::string_view a) { ConnectionSuccessfulCallback(a); }),
        Guarded([this](std::string_view a, std::string_view s) { SupportedServiceCallback(a, s); }),
        Guarded([this](std::string_view a, std::string_view s, std::string_view c) { SupportedCharacteristicCallback(a, s, c); }),
        Guarded([this](std::string_view a) { OnDisconnectedCallback(a); }),
        Guarded([this] { OnFailedToConnectCallback(); }));
}

void CentralZeltoScript::ConnectionSuccessfulCallback(std::string_view deviceAddress) {
    RefreshFlavour();
    DevLog("Connection to ", deviceAddress, " successful.");
    // The greeting goes to the device that has just connected: the connected device is only
    // known once its characteristics are, and a write that names no device reaches no dongle.
    const std::array<std::uint8_t, 5> greeting{0x00, FaceState::Type, FaceState::RadioID(), FaceState::FaceStatus(),
                                               FaceState::DELAYED_PING_PACKET_CODE};
    SendBytesTo(deviceAddress, greeting);
}

void CentralZeltoScript::SupportedServiceCallback(std::string_view deviceAddress, std::string_view service) {
    RefreshFlavour();
    DevLog("Supported service callback");
    DevLog("BLE Address: ", deviceAddress, " ServiceUUID: ", service);
    DevLog("Switching to face scene.");
    // The face is shown as soon as a service is reported; whether the device is a dongle is only
    // settled in SupportedCharacteristicCallback.
    SwitchScene(LinkShell::kFaceScene);
}

// Called for each characteristic found, so a dongle with several passes through SetConnected(true)
// more than once, and its subscribers must bear repeated events.
void CentralZeltoScript::SupportedCharacteristicCallback(std::string_view deviceAddress, std::string_view serviceUUID,
                                                         std::string_view characteristicUUID) {
    RefreshFlavour();
    DevLog("BLE Second callback - discovered characteristic!");
    DevLog("BLE Address: ", deviceAddress, " ServiceUUID: ", serviceUUID, " characteristicUUID: ", characteristicUUID);
    if (!IsUUIDEqual(serviceUUID, FaceState::DONGLE_SERVICE_UUID)) {
        DevLog("BLE device is NOT a Zelto Dongle! MAC: ", deviceAddress, ". UUID: ", serviceUUID);
        return;
    }
    DevLog("BLE Device is a Zelto Dongle!");
    // Set before the event, so a handler that sends something at once already has an address to
    // send to.
    _connectedID = std::string(deviceAddress);
    SetConnected(true);
    if (!_connectedID) return;  // a handler of the change disconnected at once
    if (IsUUIDEqual(characteristicUUID, FaceState::DONGLE_READ_CHARACTERISTIC_UUID)) {
        DevLog("Subscribing to Read characteristic");
        // From here on the dongle's data arrives in CharacteristicUpdateCallback. The address and
        // both UUIDs must match there as well.
        engine::Platform::blePlugin().SubscribeCharacteristicWithDeviceAddress(
            *_connectedID, FaceState::DONGLE_SERVICE_UUID, FaceState::DONGLE_READ_CHARACTERISTIC_UUID,
            Guarded([this](std::string_view a, std::string_view n) { CharacteristicNotificationCallback(a, n); }),
            Guarded([this](std::string_view a, std::string_view c, std::span<const std::uint8_t> d) {
                CharacteristicUpdateCallback(a, c, d);
            }));
    } else if (IsUUIDEqual(characteristicUUID, FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID)) {
        DevLog("BLE doesn't have to subscribe to Write characteristic");
    } else {
        DevLog("Characteristic UUID ", characteristicUUID, " is not available. Check the definitions for errors.");
    }
}

void CentralZeltoScript::OnDisconnectedCallback(std::string_view deviceAddress) {
    RefreshFlavour();
    // A late report about a device tried earlier must not end the present connection.
    if (deviceAddress != Address) return;
    ShowMessage("Device disconnected.");
    // The one line a lost dongle gets, the radio's own being detail: said here too when the link
    // drops before the handshake made it the face's.
    if (!_connected) engine::Debug::Log("Disconnected from " + Who());
    DevLog("BLE Disconnected from ", Address);
    DevLog("GUI change scene: ctrlGoToMenu");
    // Clears _connectedID and tells the subscribers before the main scene comes up.
    SetConnected(false);
    SwitchScene(LinkShell::kMainScene);
}

void CentralZeltoScript::OnFailedToConnectCallback() {
    // Leaves the scene and the connection state as they are, so the user can try again from where
    // they were.
    ShowMessage("Failed to connect to " + Address + ". Please try again.");
}

void CentralZeltoScript::OnBackPressed() {
    RefreshFlavour();
    if (engine::Build::isDevelopmentHost()) {
        SwitchScene(LinkShell::kMainScene);
        SetConnected(false);
        return;
    }
    if (Connected()) {
        // The main scene waits for the plugin to confirm the disconnection, so the face stays up
        // until then.
        Disconnect(Guarded([this](std::string_view address) {
            RefreshFlavour();
            DevLog("Disconnected from device ", address, " and going back to device selection screen");
            SwitchScene(LinkShell::kMainScene);
        }));
        return;
    }
    DevLog("No device connected. Going back to device selection screen.");
    SwitchScene(LinkShell::kMainScene);
}

void CentralZeltoScript::Disconnect(std::function<void(std::string_view)> action) {
    RefreshFlavour();
    DevLog("BLE disconnect! Address: ", Address);
    // Changes no state here: the connection is marked as gone by OnDisconnectedCallback. Callers
    // wrap action in Guarded, as it may run after this object has gone.
    engine::Platform::blePlugin().DisconnectPeripheral(Address, std::move(action));
}

}  // namespace Orbenix::BleCommunication
