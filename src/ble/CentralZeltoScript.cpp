#include "ble/CentralZeltoScript.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "ble/ByteReader.h"
#include "ble/FaceState.h"
#include "ble/LogLine.h"
#include "engine/Build.h"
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
constexpr std::uint8_t kReplyMarker = 0x41;
constexpr std::size_t kMaxPayload = 255;  // what a one-byte length can announce

// ---- Development log lines. Nothing of them is built unless the build is a development one.

struct Hex {
    std::span<const std::uint8_t> bytes;
};

void AppendPart(std::string& line, std::string_view part) { line += part; }
void AppendPart(std::string& line, const char* part) { line += part; }
void AppendPart(std::string& line, Hex hex) { line += ToHexText(hex.bytes); }
template <typename Int, typename = std::enable_if_t<std::is_integral_v<Int>>>
void AppendPart(std::string& line, Int number) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(number));
    line.append(digits, result.ptr);
}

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
    float power = 1.0f;
    for (int bit = 0; bit < 8 * n; ++bit) power *= 2.0f;  // exact: powers of two up to 2^64
    const std::uint32_t code = power >= 4294967296.0f ? 4294967295u : static_cast<std::uint32_t>(power);
    return static_cast<float>(code - 1u);
}
constexpr std::array<float, 9> kFullScale{FullScaleOf(0), FullScaleOf(1), FullScaleOf(2), FullScaleOf(3), FullScaleOf(4),
                                          FullScaleOf(5), FullScaleOf(6), FullScaleOf(7), FullScaleOf(8)};
static_assert(kFullScale[1] == 255.0f && kFullScale[2] == 65535.0f && kFullScale[4] == 4294967296.0f);

float FullScale(int n) { return kFullScale[static_cast<std::size_t>(n)]; }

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
    const double shifted = x + kUnitShift;
    return shifted - kUnitShift;
}

// The scaled value x, which the clamping keeps in 0..2^32 unless it is not a number.
CentralZeltoScript::EncodedValue Encode(double x, int n) {
    CentralZeltoScript::EncodedValue out;
    if (!(x >= 0 && x <= 4294967296.0)) return out;
    const double code = RoundHalfEven(x);
    if (n <= 2) {
        if (code >= 0 && code <= 65535.0) PutLittleEndian(out, static_cast<std::uint16_t>(code));
    } else if (n <= 4) {
        if (code >= 0 && code <= 4294967295.0) PutLittleEndian(out, static_cast<std::uint32_t>(code));
    } else {
        if (code >= 0 && code < 18446744073709551616.0) PutLittleEndian(out, static_cast<std::uint64_t>(code));
    }
    return out;
}

bool WidthOffered(int n) { return n >= 1 && n <= 8; }

// ---- Identity bytes.

constexpr std::array<std::uint8_t, 4> SerialBytes() {
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(FaceState::SerialNumber[k]);
    return bytes;
}
static_assert(FaceState::SerialNumber.size() == 4, "the serial is sent as four ASCII bytes");

std::array<std::uint8_t, 2> LittleEndian16(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

// ---- UUIDs.

constexpr std::size_t kFullUUIDLength = 36;

// The text a UUID compares as: a four-character short form stands for its full form, which is
// put together in buffer.
std::string_view Expanded(std::string_view uuid, std::array<char, kFullUUIDLength>& buffer) {
    if (uuid.size() != 4) return uuid;
    std::size_t n = 0;
    for (std::string_view part : FaceState::FullUUIDParts(uuid)) {
        part.copy(buffer.data() + n, part.size());
        n += part.size();
    }
    return {buffer.data(), n};
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

template <typename... Parts>
void CentralZeltoScript::DevLog(const Parts&... parts) const {
    if (developmentLog_) [[unlikely]] WriteDevLog(parts...);
}

void CentralZeltoScript::RefreshFlavour() { developmentLog_ = engine::Build::isDevelopment(); }

CentralZeltoScript::CentralZeltoScript()
    : appleId("https://store.zelto.example/face/ios"),
      playStoreId("https://store.zelto.example/face/android") {}

void CentralZeltoScript::SetConnected(bool value) {
    _connected = value;
    if (!value) _connectedID.reset();
    OnConnectedChange.Raise(value);
}

void CentralZeltoScript::InitPreviewMode() {
    SwitchScene(LinkShell::kFaceScene);
    SetConnected(false);
}

void CentralZeltoScript::PreviewModeInstructionsChange() {
    if (OnInstructionsChange.HasSubscribers()) OnInstructionsChange.Raise();
}

// ---- Receiving.

void CentralZeltoScript::CharacteristicUpdateCallback(std::string_view deviceAddress,
                                                      std::string_view characteristicUUID,
                                                      std::span<const std::uint8_t> data) {
    RefreshFlavour();
    DevLog("Received data from ", deviceAddress, " and UUID ", characteristicUUID, ": ", Hex{data});
    if (!_connectedID || deviceAddress != *_connectedID) return;
    if (!IsUUIDEqual(characteristicUUID, FaceState::DONGLE_READ_CHARACTERISTIC_UUID)) return;
    DevLog("BLE Data: ", Hex{data});
    lastPackageReceived.Assign(data);
    HandleData(data);
}

void CentralZeltoScript::CharacteristicNotificationCallback(std::string_view deviceAddress,
                                                            std::string_view notification) {
    RefreshFlavour();
    DevLog(deviceAddress, ": ", notification);
}

void CentralZeltoScript::HandleData(std::span<const std::uint8_t> dataFromDevice) {
    RefreshFlavour();
    if (dataFromDevice.size() < 4) {
        Abandon("a notification needs a 4-byte header, this one has ", dataFromDevice.size(), " bytes");
        return;
    }
    ByteReader header(dataFromDevice);
    std::uint8_t destinationType = 0, declaredLength = 0, senderType = 0, senderId = 0;
    header.Read(0, destinationType);
    header.Read(1, declaredLength);
    header.Read(2, senderType);
    header.Read(3, senderId);

    std::size_t length = declaredLength;
    if (dataFromDevice.size() - 4 < length) {
        engine::Debug::LogWarning(kDeclaredLengthTooBig);
        length = dataFromDevice.size() - 4;
    }
    DevLog("sType: ", senderType);
    DevLog("sID: ", senderId);

    const std::span<const std::uint8_t> payload = dataFromDevice.subspan(4, length);
    DevLog("Trimmed data: ", Hex{payload});
    if (payload.empty()) {
        Abandon("the payload is empty, so there is no packet code");
        return;
    }
    const std::uint8_t code = payload[0];
    DevLog("Got command: ", code);
    int cursor = 1;

    switch (code) {
        case FaceState::RESET_STATE_PACKET_CODE:
        case FaceState::RESET_STATE_PACKET_CODE_BACKWARDS_COMPAT:
            FaceState::ResetState();
            if (OnInstructionsChange.HasSubscribers()) OnInstructionsChange.Raise();
            break;
        case FaceState::DELAYED_PING_PACKET_CODE: {
            constexpr std::array<std::uint8_t, 4> serial = SerialBytes();
            DevLog("FaceState.SerialNumber: ", FaceState::SerialNumber);
            DevLog("FaceState.SerialNumber converted: ", Hex{serial});
            const std::array<std::uint8_t, 8> reply{FaceState::Type, FaceState::RadioID(), kReplyMarker,
                                                    FaceState::DELAYED_PING_PACKET_CODE, serial[0], serial[1],
                                                    serial[2], serial[3]};
            DevLog("Sending bytes: ", Hex{reply});
            SendBytesToDongle(reply);
            break;
        }
        case FaceState::SYNC_STATE_PACKET_CODE:
            HandleSyncPacket(destinationType, payload, cursor);
            break;
        case FaceState::PING_PACKET_CODE: {
            // Answered whatever module type it names: the dongle pings to find out who is there.
            const std::array<std::uint8_t, 5> reply{senderType, senderId, FaceState::Type, FaceState::RadioID(),
                                                    kReplyMarker};
            SendBytesToDongle(reply);
            break;
        }
        default:
            engine::Debug::LogWarning(LogLine("Unknown packet code: ", code));
            break;
    }
}

// ---- SYNC packets: writes, then reads over the same cursor, then exactly one reply.

void CentralZeltoScript::HandleSyncPacket(std::uint8_t destinationType, std::span<const std::uint8_t> data, int& i) {
    if (destinationType != FaceState::Type) return;
    if (!HandleDataFromDongle(data, i)) return;
    const ReadSection reads = PrepareAndSendDataToDongle(data, i);
    if (reads == ReadSection::Abandoned) return;
    if (reads == ReadSection::Empty) {
        DevLog("No read instructions in packet!");
        const std::array<std::uint8_t, 3> reply{FaceState::Type, FaceState::RadioID(), FaceState::FaceStatus()};
        if (!SendBytesToDongle(reply)) return;
    }
    DevLog("Handled Data!");
    // After the reply, so the dongle hears back before the face starts to change.
    if (OnInstructionsChange.HasSubscribers() && shouldUpdateStates) OnInstructionsChange.Raise();
    if (shouldSendToStorePage) engine::Platform::storeRedirect().OpenStorePage(playStoreId);
}

bool CentralZeltoScript::HandleDataFromDongle(std::span<const std::uint8_t> data, int& i) {
    shouldUpdateStates = false;
    shouldSendToStorePage = false;
    bool defaultGiven = false;
    ByteReader reader(data);

    while (i < static_cast<int>(data.size())) {
        std::uint8_t key = 0, value = 0;
        reader.Read(i, key);
        DevLog("Key: ", key);
        if (key >= 128) {
            DevLog("No more stuff to Write. Write packet length: ", i - 1);
            return true;
        }
        if (!reader.Read(i + 1, value)) {
            Abandon("write key ", key, " at payload index ", i, " has no value byte");
            return false;
        }
        DevLog("Value: ", value);
        if (!ApplyWrite(key, value, data, i, defaultGiven)) return false;
        i += 2;
    }
    // A packet of writes alone states the whole pose: the default weighs only what it was given.
    if (!defaultGiven) FaceState::EmotionPoses.SetWeight(FaceState::EMOTION_DEFAULT, 0.0f);
    return true;
}

bool CentralZeltoScript::ApplyWrite(std::uint8_t key, std::uint8_t v, std::span<const std::uint8_t> data, int& i,
                                    bool& defaultGiven) {
    using FS = FaceState;
    const auto colour = [&](FS::Colour* array, int first, const char* name) {
        if (!array) {
            Abandon("write key ", key, ": no ", name, " before the face state's first reset");
            return false;
        }
        (*array)[static_cast<std::size_t>(key - first)] = v;
        shouldUpdateStates = true;
        return true;
    };
    const auto focus = [&](FS::FocusGoal* goal, std::size_t axis, const char* name) {
        if (!goal) {
            Abandon("write key ", key, ": no ", name, " before the face state's first reset");
            return false;
        }
        (*goal)[axis] = axis == 0 ? MapValue(v, 0, 200, -6, 6) : MapValue(v, 0, 200, -10, 10);
        shouldUpdateStates = true;
        return true;
    };

    switch (key) {
        case FS::FIRMWARE_VER_ADR:
            if (v > FS::FirmwareVersion()) shouldSendToStorePage = true;
            return true;
        case FS::NAME_ADR_0: {
            const GatheredBytes name = InsertDataIntoBytes(static_cast<int>(FS::kModuleNameLength), data, i);
            if (!name.ok) {
                Abandon("name write at payload index ", i, " needs ", FS::kModuleNameLength, " pairs, only ",
                        data.size() - static_cast<std::size_t>(i), " bytes left");
                return false;
            }
            std::array<char, FS::kModuleNameLength> text{};
            for (std::size_t k = 0; k < name.count; ++k) {
                text[k] = name.bytes[k] > 127 ? '?' : static_cast<char>(name.bytes[k]);
            }
            FS::SetModuleName({text.data(), name.count});
            // The cursor stands on the pair after the name; the loop's step passes over that pair too.
            return true;
        }
        case FS::RESET_COUNT_ADR_0:
        case FS::ON_TIME_ADR_0:
            return true;
        case FS::COMM_FAIL:
            FS::SetCommFail(v);
            return true;
        case FS::FACE_STATUS:
            FS::SetFaceStatus(v);
            return true;
        case FS::EMOTION_1_2_5: {
            FS::ResetWeights();
            std::uint8_t chosen = FS::EMOTION_DEFAULT;
            switch (v) {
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
            shouldUpdateStates = true;
            return true;
        }
        case FS::EMOTION_DEFAULT:
            defaultGiven = true;
            [[fallthrough]];
        case FS::EMOTION_ANGRY:
        case FS::EMOTION_HAPPY:
        case FS::EMOTION_SAD:
        case FS::EMOTION_TIRED:
        case FS::EMOTION_SURPRISE:
        case FS::EMOTION_FEAR:
        case FS::EMOTION_DISGUST:
        case FS::EMOTION_LAUGH:
        case FS::EMOTION_TALK:
        case FS::EMOTION_HAPPY_SURPRISED:
        case FS::EMOTION_SHOCK_CRY:
        case FS::EMOTION_RAGE:
        case FS::EMOTION_SLEEP:
            FS::EmotionPoses.SetWeight(key, MapValue(v, 0, 255, 0, 1));
            shouldUpdateStates = true;
            return true;
        case FS::FOCUS_GOAL_LEFT_X: return focus(FS::FocusGoalLeft().get(), 0, "FocusGoalLeft");
        case FS::FOCUS_GOAL_LEFT_Y: return focus(FS::FocusGoalLeft().get(), 1, "FocusGoalLeft");
        case FS::FOCUS_GOAL_RIGHT_X: return focus(FS::FocusGoalRight().get(), 0, "FocusGoalRight");
        case FS::FOCUS_GOAL_RIGHT_Y: return focus(FS::FocusGoalRight().get(), 1, "FocusGoalRight");
        case FS::IRIS_COLOUR_R: case FS::IRIS_COLOUR_G: case FS::IRIS_COLOUR_B: case FS::IRIS_COLOUR_A:
            return colour(FS::IrisColour().get(), FS::IRIS_COLOUR_R, "IrisColour");
        case FS::EYELID_COLOUR_R: case FS::EYELID_COLOUR_G: case FS::EYELID_COLOUR_B: case FS::EYELID_COLOUR_A:
            return colour(FS::EyelidColour().get(), FS::EYELID_COLOUR_R, "EyelidColour");
        case FS::EYEBALL_COLOUR_R: case FS::EYEBALL_COLOUR_G: case FS::EYEBALL_COLOUR_B: case FS::EYEBALL_COLOUR_A:
            return colour(FS::EyeballColour().get(), FS::EYEBALL_COLOUR_R, "EyeballColour");
        case FS::PUPIL_COLOUR_R: case FS::PUPIL_COLOUR_G: case FS::PUPIL_COLOUR_B: case FS::PUPIL_COLOUR_A:
            return colour(FS::PupilColour().get(), FS::PUPIL_COLOUR_R, "PupilColour");
        case FS::SOUND_TO_PLAY:
            FS::SoundToPlay = v;
            shouldUpdateStates = true;
            return true;
        case FS::VIBRATE:
            engine::Platform::sensors().Vibrate();
            shouldUpdateStates = true;
            return true;
        case FS::MANUAL_BLINK_LEFT:
            FS::SetManualBlinkLeft(MapValue(v, 1, 255, 0.5f, 2));
            shouldUpdateStates = true;
            return true;
        case FS::MANUAL_BLINK_RIGHT:
            FS::SetManualBlinkRight(MapValue(v, 1, 255, 0.5f, 2));
            shouldUpdateStates = true;
            return true;
        default:
            engine::Debug::LogWarning(LogLine("Write instruction type unknown. Key: ", key));
            return true;
    }
}

namespace {

// The byte of a read key that is a stored value or a code and cannot fail; -1 for every other key.
// Most read positions are these, so they skip the full dispatch below.
int PlainReadByte(std::uint8_t key) {
    using FS = FaceState;
    const auto colour = [key](const std::shared_ptr<FS::Colour>& array, int first) {
        return array ? int{(*array)[static_cast<std::size_t>(key - first)]} : -1;
    };
    switch (key) {
        case FS::TYPE_ADR: return FS::Type;
        case FS::FIRMWARE_VER_ADR: return FS::FirmwareVersion();
        case FS::HARDWARE_VER_ADR: return FS::HardwareVersion();
        case FS::RADIO_CHANNEL_ADR: return FS::RadioChannel();
        case FS::RADIO_ID_ADR: return FS::RadioID();
        case FS::BOOT_MODE_ADR: return FS::BootMode();
        case FS::COMM_FAIL: return FS::CommFail();
        case FS::FACE_STATUS: return FS::FaceStatus();
        case FS::IRIS_COLOUR_R: case FS::IRIS_COLOUR_G: case FS::IRIS_COLOUR_B: case FS::IRIS_COLOUR_A:
            return colour(FS::IrisColour(), FS::IRIS_COLOUR_R);
        case FS::EYELID_COLOUR_R: case FS::EYELID_COLOUR_G: case FS::EYELID_COLOUR_B: case FS::EYELID_COLOUR_A:
            return colour(FS::EyelidColour(), FS::EYELID_COLOUR_R);
        case FS::EYEBALL_COLOUR_R: case FS::EYEBALL_COLOUR_G: case FS::EYEBALL_COLOUR_B: case FS::EYEBALL_COLOUR_A:
            return colour(FS::EyeballColour(), FS::EYEBALL_COLOUR_R);
        case FS::PUPIL_COLOUR_R: case FS::PUPIL_COLOUR_G: case FS::PUPIL_COLOUR_B: case FS::PUPIL_COLOUR_A:
            return colour(FS::PupilColour(), FS::PUPIL_COLOUR_R);
        default:
            if (const float* weight = FS::EmotionPoses.find(key)) {
                const float scaled = *weight * 255.0f;
                // Truncating and then limiting to 0..255 is the same as limiting first, and stays defined.
                if (!std::isnan(scaled)) return static_cast<int>(std::clamp(scaled, 0.0f, 255.0f));
            }
            return -1;
    }
}

}  // namespace

CentralZeltoScript::ReadSection CentralZeltoScript::PrepareAndSendDataToDongle(std::span<const std::uint8_t> data,
                                                                                int& index) {
    if (index >= static_cast<int>(data.size())) return ReadSection::Empty;
    const std::size_t positions = data.size() - static_cast<std::size_t>(index);
    DevLog("returnData.Length: ", positions);
    if (3 + positions > kMaxPayload) {
        // The one-byte length would announce a different size than is sent; the dongle would
        // read the excess as a new packet.
        Abandon("a reply of ", 3 + positions, " bytes is longer than the ", kMaxPayload, " a frame can carry");
        return ReadSection::Abandoned;
    }

    std::array<std::uint8_t, kMaxPayload> reply;  // only the part in use is written
    const std::span<std::uint8_t> returnData(reply.data() + 3, positions);
    std::fill(returnData.begin(), returnData.end(), std::uint8_t{0});
    ByteReader reader(data);
    for (int p = 0; p < static_cast<int>(positions); ++p) {
        std::uint8_t request = 0;
        reader.Read(index + p, request);
        const std::uint8_t key = request & 0x7F;
        DevLog("Key: ", key);
        if (const int plain = PlainReadByte(key); plain >= 0) {
            returnData[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(plain);
        } else if (!FillReadPosition(key, returnData, p)) {
            return ReadSection::Abandoned;
        }
    }
    reply[0] = FaceState::Type;
    reply[1] = FaceState::RadioID();
    reply[2] = FaceState::FaceStatus();
    if (!SendBytesToDongle(std::span<const std::uint8_t>(reply.data(), 3 + positions))) return ReadSection::Abandoned;
    return ReadSection::Sent;
}

bool CentralZeltoScript::FillReadPosition(std::uint8_t key, std::span<std::uint8_t> returnData, int& p) {
    using FS = FaceState;
    std::uint8_t& at = returnData[static_cast<std::size_t>(p)];

    const auto multiByte = [&](std::span<const std::uint8_t> bytes) {
        if (InsertBytesIntoReturnData(returnData, bytes, p)) return true;
        Abandon("read key ", key, " needs ", bytes.size(), " positions, only ",
                returnData.size() - static_cast<std::size_t>(p), " left");
        return false;
    };
    const auto reading = [&](std::optional<std::uint8_t> byte) {
        if (byte) {
            at = *byte;
            return true;
        }
        Abandon("read key ", key, ": the reading is not a number");
        return false;
    };
    const auto encoded = [&](const EncodedValue& value, std::size_t byte) {
        if (value.ok) {
            at = value.bytes[byte];
            return true;
        }
        Abandon("read key ", key, ": the reading is not a number");
        return false;
    };
    const auto colour = [&](FS::Colour* array, int first, const char* name) {
        if (!array) {
            Abandon("read key ", key, ": no ", name, " before the face state's first reset");
            return false;
        }
        at = (*array)[static_cast<std::size_t>(key - first)];
        return true;
    };
    const auto focus = [&](FS::FocusGoal* goal, std::size_t axis, const char* name) {
        if (!goal) {
            Abandon("read key ", key, ": no ", name, " before the face state's first reset");
            return false;
        }
        // Read back on -6..6 and -9..10, not on the ranges the write maps onto.
        return encoded(axis == 0 ? FloatToBytes((*goal)[0], -6, 6, 1) : FloatToBytes((*goal)[1], -9, 10, 1), 0);
    };
    const auto acceleration = [&](float (*axis)(), std::size_t byte, const char* label) {
        if (!encoded(FloatToBytes(axis(), -20, 20, 2), byte)) return false;
        if (developmentLog_) DevLog(label, Hex{FloatToBytes(axis(), -20, 20, 2).view()});
        return true;
    };
    const auto locationByte = [&](float degrees, std::size_t byte) {
        at = static_cast<std::uint8_t>(std::bit_cast<std::uint32_t>(degrees) >> (8 * byte));
        return true;
    };

    switch (key) {
        case FS::SERIAL_NUMBER_ADR_0: {
            constexpr std::array<std::uint8_t, 4> serial = SerialBytes();
            return multiByte(serial);
        }
        case FS::NAME_ADR_0: case FS::NAME_ADR_1: case FS::NAME_ADR_2: case FS::NAME_ADR_3: case FS::NAME_ADR_4:
        case FS::NAME_ADR_5: case FS::NAME_ADR_6: case FS::NAME_ADR_7: case FS::NAME_ADR_8: case FS::NAME_ADR_9:
        case FS::NAME_ADR_10: case FS::NAME_ADR_11: case FS::NAME_ADR_12: case FS::NAME_ADR_13: case FS::NAME_ADR_14:
        case FS::NAME_ADR_15: case FS::NAME_ADR_16: case FS::NAME_ADR_17: case FS::NAME_ADR_18: case FS::NAME_ADR_19: {
            const std::string_view name = FS::ModuleName();
            const std::size_t character = static_cast<std::size_t>(key - FS::NAME_ADR_0);
            if (character >= name.size()) {
                Abandon("read key ", key, " asks for character ", character, " of a module name of ", name.size(),
                        " characters");
                return false;
            }
            at = static_cast<std::uint8_t>(name[character]);
            return true;
        }
        case FS::RESET_COUNT_ADR_0: return multiByte(LittleEndian16(FS::ResetCount()));
        case FS::ON_TIME_ADR_0: return multiByte(LittleEndian16(FS::OnTime()));
        case FS::BUTTON_PRESS_ADR_0: return multiByte(LittleEndian16(FS::ButtonPressTime()));
        case FS::VOLTAGE_3V3_RANGE_ERROR_ADR_0: return multiByte(LittleEndian16(FS::VccRangeErrors()));
        case FS::BATTERY_LEVEL: return reading(MetricsMonitor::BatteryPercentage());
        case FS::BATTERY_STATUS: at = MetricsMonitor::BatteryStatus(); return true;
        case FS::EMOTION_DEFAULT: case FS::EMOTION_ANGRY: case FS::EMOTION_HAPPY: case FS::EMOTION_SAD:
        case FS::EMOTION_TIRED: case FS::EMOTION_SURPRISE: case FS::EMOTION_FEAR: case FS::EMOTION_DISGUST:
        case FS::EMOTION_LAUGH: case FS::EMOTION_TALK: case FS::EMOTION_HAPPY_SURPRISED: case FS::EMOTION_SHOCK_CRY:
        case FS::EMOTION_RAGE: case FS::EMOTION_SLEEP:
            Abandon("read key ", key, ": the weight is not a number");  // a number was answered above
            return false;
        case FS::FOCUS_GOAL_LEFT_X: return focus(FS::FocusGoalLeft().get(), 0, "FocusGoalLeft");
        case FS::FOCUS_GOAL_LEFT_Y: return focus(FS::FocusGoalLeft().get(), 1, "FocusGoalLeft");
        case FS::FOCUS_GOAL_RIGHT_X: return focus(FS::FocusGoalRight().get(), 0, "FocusGoalRight");
        case FS::FOCUS_GOAL_RIGHT_Y: return focus(FS::FocusGoalRight().get(), 1, "FocusGoalRight");
        case FS::ORIENTATION_CURRENT: at = MetricsMonitor::ScreenOrientation(); return true;
        case FS::COMPASS_CURRENT_0: case FS::COMPASS_CURRENT_1:
            return encoded(FloatToBytes(MetricsMonitor::Compass(), 0, 360, 2),
                           static_cast<std::size_t>(key - FS::COMPASS_CURRENT_0));
        case FS::ACCELERATION_X_0: case FS::ACCELERATION_X_1:
            return acceleration(&MetricsMonitor::AccelerationX, key - FS::ACCELERATION_X_0, "Float2Bytes, X: ");
        case FS::ACCELERATION_Y_0: case FS::ACCELERATION_Y_1:
            return acceleration(&MetricsMonitor::AccelerationY, key - FS::ACCELERATION_Y_0, "Float2Bytes, Y: ");
        case FS::ACCELERATION_Z_0: case FS::ACCELERATION_Z_1:
            return acceleration(&MetricsMonitor::AccelerationZ, key - FS::ACCELERATION_Z_0, "Float2Bytes, Z: ");
        case FS::USER_ACCELERATION_X_0: case FS::USER_ACCELERATION_X_1:
            return encoded(FloatToBytes(MetricsMonitor::UserAccelerationX(), -20, 20, 2),
                           static_cast<std::size_t>(key - FS::USER_ACCELERATION_X_0));
        case FS::USER_ACCELERATION_Y_0: case FS::USER_ACCELERATION_Y_1:
            return encoded(FloatToBytes(MetricsMonitor::UserAccelerationY(), -20, 20, 2),
                           static_cast<std::size_t>(key - FS::USER_ACCELERATION_Y_0));
        case FS::USER_ACCELERATION_Z_0: case FS::USER_ACCELERATION_Z_1:
            return encoded(FloatToBytes(MetricsMonitor::UserAccelerationZ(), -20, 20, 2),
                           static_cast<std::size_t>(key - FS::USER_ACCELERATION_Z_0));
        case FS::IRIS_COLOUR_R: case FS::IRIS_COLOUR_G: case FS::IRIS_COLOUR_B: case FS::IRIS_COLOUR_A:
            return colour(FS::IrisColour().get(), FS::IRIS_COLOUR_R, "IrisColour");
        case FS::EYELID_COLOUR_R: case FS::EYELID_COLOUR_G: case FS::EYELID_COLOUR_B: case FS::EYELID_COLOUR_A:
            return colour(FS::EyelidColour().get(), FS::EYELID_COLOUR_R, "EyelidColour");
        case FS::EYEBALL_COLOUR_R: case FS::EYEBALL_COLOUR_G: case FS::EYEBALL_COLOUR_B: case FS::EYEBALL_COLOUR_A:
            return colour(FS::EyeballColour().get(), FS::EYEBALL_COLOUR_R, "EyeballColour");
        case FS::PUPIL_COLOUR_R: case FS::PUPIL_COLOUR_G: case FS::PUPIL_COLOUR_B: case FS::PUPIL_COLOUR_A:
            return colour(FS::PupilColour().get(), FS::PUPIL_COLOUR_R, "PupilColour");
        case FS::CURRENT_TOUCH_COUNT: at = UserInputMonitor::CurrentTouchCount(); return true;
        case FS::CURRENT_TAP_PRESSURE: return reading(UserInputMonitor::TouchPressure(0));
        case FS::CURRENT_TAP_POSITION_X: return reading(UserInputMonitor::TouchPosition(0, true));
        case FS::CURRENT_TAP_POSITION_Y: return reading(UserInputMonitor::TouchPosition(0, false));
        case FS::LONGITUDE_0: case FS::LONGITUDE_1: case FS::LONGITUDE_2: case FS::LONGITUDE_3:
            LocationMonitor::StartLocationServices();
            return locationByte(LocationMonitor::Longitude(), static_cast<std::size_t>(key - FS::LONGITUDE_0));
        case FS::LATITUDE_0: case FS::LATITUDE_1: case FS::LATITUDE_2: case FS::LATITUDE_3:
            LocationMonitor::StartLocationServices();
            return locationByte(LocationMonitor::Latitude(), static_cast<std::size_t>(key - FS::LATITUDE_0));
        case FS::ALTITUDE_0: case FS::ALTITUDE_1:
            LocationMonitor::StartLocationServices();
            return encoded(DoubleToBytes(static_cast<double>(LocationMonitor::Altitude()), -11000, 9000, 2),
                           static_cast<std::size_t>(key - FS::ALTITUDE_0));
        default:
            engine::Debug::LogWarning(LogLine("Read instruction type unknown. Key: ", key));
            return true;
    }
}

// ---- Sending.

bool CentralZeltoScript::SendBytesToDongle(std::span<const std::uint8_t> inData) {
    return SendBytesTo(_connectedID ? std::string_view(*_connectedID) : std::string_view(), inData);
}

bool CentralZeltoScript::SendBytesTo(std::string_view address, std::span<const std::uint8_t> inData) {
    RefreshFlavour();
    if (inData.size() > kMaxPayload) {
        engine::Debug::LogError(LogLine("Not sent: ", inData.size(), " bytes are more than a frame can carry"));
        return false;
    }
    DevLog("_connectedID: ", _connectedID ? std::string_view(*_connectedID) : std::string_view());
    DevLog("DongleServiceUUID: ", FaceState::DONGLE_SERVICE_UUID);
    DevLog("DongleWriteCharacteristicUUID: ", FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID);
    DevLog("Data to be sent to the dongle: ", Hex{inData});

    std::array<std::uint8_t, kMaxFrame> frame;  // only the part in use is written
    frame[0] = static_cast<std::uint8_t>(inData.size());
    std::copy(inData.begin(), inData.end(), frame.begin() + 1);
    const std::span<const std::uint8_t> framed(frame.data(), inData.size() + 1);

    DevLog("outdata: ", Hex{framed});
    lastPackageSent.Assign(framed);
    engine::Platform::blePlugin().WriteCharacteristicWithoutResponse(address, FaceState::DONGLE_SERVICE_UUID,
                                                                     FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID, framed);
    return true;
}

void CentralZeltoScript::SendByteToDongle(std::uint8_t value) {
    const std::array<std::uint8_t, 1> raw{value};
    engine::Platform::blePlugin().WriteCharacteristicWithoutResponse(
        _connectedID ? std::string_view(*_connectedID) : std::string_view(), FaceState::DONGLE_SERVICE_UUID,
        FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID, raw);
}

// ---- Codecs.

CentralZeltoScript::EncodedValue CentralZeltoScript::FloatToBytes(float In, float InLow, float InHigh, int n) {
    if (!WidthOffered(n)) return {};
    const float fullScale = FullScale(n);
    float value = In;
    if (value > InHigh) value = InHigh;
    if (value < InLow) value = InLow;
    // One float operation per line: each result is rounded to float before the next step.
    const float offset = value - InLow;
    const float range = InHigh - InLow;
    const float share = offset / range;
    const float scaled = share * fullScale;
    const float x = scaled + 0.0f;
    return Encode(static_cast<double>(x), n);
}

CentralZeltoScript::EncodedValue CentralZeltoScript::DoubleToBytes(double In, double InLow, double InHigh, int n) {
    if (!WidthOffered(n)) return {};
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

CentralZeltoScript::GatheredBytes CentralZeltoScript::InsertDataIntoBytes(int desiredDataSize,
                                                                          std::span<const std::uint8_t> data, int& i) {
    GatheredBytes result;
    if (desiredDataSize < 0 || static_cast<std::size_t>(desiredDataSize) > result.bytes.size()) return result;
    ByteReader reader(data);
    int cursor = i;
    for (int j = 0; j < desiredDataSize; ++j) {
        if (!reader.Read(cursor + 1, result.bytes[static_cast<std::size_t>(j)])) return result;
        cursor += 2;
    }
    result.count = static_cast<std::size_t>(desiredDataSize);
    result.ok = true;
    i = cursor;
    return result;
}

bool CentralZeltoScript::InsertBytesIntoReturnData(std::span<std::uint8_t> returnData,
                                                   std::span<const std::uint8_t> insertBytes, int& i) {
    if (i < 0 || static_cast<std::size_t>(i) + insertBytes.size() > returnData.size()) return false;
    std::copy(insertBytes.begin(), insertBytes.end(), returnData.begin() + i);
    i += static_cast<int>(insertBytes.size()) - 1;
    return true;
}

bool CentralZeltoScript::IsUUIDEqual(std::string_view first, std::string_view second) {
    if (first == second) return true;  // the radio mostly hands back the form it was given
    std::array<char, kFullUUIDLength> firstBuffer, secondBuffer;
    const std::string_view a = Expanded(first, firstBuffer);
    const std::string_view b = Expanded(second, secondBuffer);
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (Upper(a[k]) != Upper(b[k])) return false;
    }
    return true;
}

// ---- Connecting.

template <typename F>
auto CentralZeltoScript::Guarded(F f) const {
    return [alive = std::weak_ptr<CentralZeltoScript* const>(self_), f = std::move(f)](auto&&... args) {
        if (alive.lock()) f(std::forward<decltype(args)>(args)...);
    };
}

void CentralZeltoScript::SwitchScene(int sceneId) {
    if (shell_) shell_->SwitchScene(sceneId);
}

void CentralZeltoScript::ShowMessage(std::string_view message) {
    if (shell_) shell_->ShowMessage(message);
}

void CentralZeltoScript::TryConnect(std::string_view name, std::string_view address) {
    RefreshFlavour();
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
    currentlyConnectedDevice = std::string(name);
    ConnectToDevice(address);
}

void CentralZeltoScript::ConnectToDevice(std::string_view deviceAddress) {
    Address = std::string(deviceAddress);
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
    const std::array<std::uint8_t, 5> greeting{0x00, FaceState::Type, FaceState::RadioID(), FaceState::FaceStatus(), 0xEE};
    SendBytesTo(deviceAddress, greeting);
}

void CentralZeltoScript::SupportedServiceCallback(std::string_view deviceAddress, std::string_view service) {
    RefreshFlavour();
    DevLog("Supported service callback");
    DevLog("BLE Address: ", deviceAddress, " ServiceUUID: ", service);
    DevLog("Switching to face scene.");
    SwitchScene(LinkShell::kFaceScene);
}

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
    _connectedID = std::string(deviceAddress);
    SetConnected(true);
    if (!_connectedID) return;  // a handler of the change disconnected at once
    if (IsUUIDEqual(characteristicUUID, FaceState::DONGLE_READ_CHARACTERISTIC_UUID)) {
        DevLog("Subscribing to Read characteristic");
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
    if (deviceAddress != Address) return;
    ShowMessage("Device disconnected.");
    DevLog("BLE Disconnected from ", Address);
    DevLog("GUI change scene: ctrlGoToMenu");
    SetConnected(false);
    SwitchScene(LinkShell::kMainScene);
}

void CentralZeltoScript::OnFailedToConnectCallback() {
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
    engine::Platform::blePlugin().DisconnectPeripheral(Address, std::move(action));
}

}  // namespace Orbenix::BleCommunication
