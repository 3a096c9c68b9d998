#pragma once
// The one store of everything the dongle can set on the face, of the identity the face reports,
// and of the link's constants. All of it is class level: there is one face per app, and every
// component reads and writes the same values. The store notifies nobody; whoever changes it and
// wants the face to follow raises CentralZeltoScript::OnInstructionsChange.
//
// The arrays are replaced, not cleared, by ResetState(): fetch them from the store each time and
// never keep one across frames. Until the first ResetState() they are absent (null). The getters
// hand out the store's own pointer so that a lookup costs no reference count; copy it to hold it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ble/EmotionPoseMap.h"
#include "engine/Component.h"
#include "engine/DongleProtocol.h"

namespace Orbenix::BleCommunication {

class FaceState : public engine::Component {
    // The UUIDs share a base; a four-character short form names the part that differs.
    static constexpr std::string_view DONGLE_SERVICE_UUID_PREFIX = engine::dongle::kShortServiceUUID;
    static constexpr std::string_view DONGLE_READ_CHARACTERISTIC_UUID_PREFIX = engine::dongle::kShortReadCharacteristicUUID;
    static constexpr std::string_view DONGLE_WRITE_CHARACTERISTIC_UUID_PREFIX = engine::dongle::kShortWriteCharacteristicUUID;
    static constexpr std::string_view ALL_UUID_PREFIX = engine::dongle::kBaseUUIDPrefix;
    static constexpr std::string_view ALL_UUID_POSTFIX = engine::dongle::kBaseUUIDSuffix;

public:
    using Colour = std::array<std::uint8_t, 4>;  // R, G, B, A
    using FocusGoal = std::array<float, 3>;      // [0] horizontal, [1] vertical; the link never touches [2]

    // The read characteristic is the one the dongle notifies; the write one is the one the face writes.
    static constexpr std::string_view DONGLE_SERVICE_UUID = engine::dongle::kServiceUUID;
    static constexpr std::string_view DONGLE_READ_CHARACTERISTIC_UUID = engine::dongle::kReadCharacteristicUUID;
    static constexpr std::string_view DONGLE_WRITE_CHARACTERISTIC_UUID = engine::dongle::kWriteCharacteristicUUID;

    static constexpr std::uint8_t PING_PACKET_CODE = engine::dongle::kPingCode;
    static constexpr std::uint8_t DELAYED_PING_PACKET_CODE = engine::dongle::kDelayedPingCode;
    static constexpr std::uint8_t SYNC_STATE_PACKET_CODE = engine::dongle::kSyncCode;
    static constexpr std::uint8_t RESET_STATE_PACKET_CODE = engine::dongle::kResetCode;
    static constexpr std::uint8_t RESET_STATE_PACKET_CODE_BACKWARDS_COMPAT = engine::dongle::kResetCompatCode;

    // State addresses: the keys of write and read instructions. Keys are 7-bit; 44, 54, 55 and 96
    // have no name.
    static constexpr std::uint8_t SERIAL_NUMBER_ADR_0 = 0;
    static constexpr std::uint8_t SERIAL_NUMBER_ADR_1 = 1;
    static constexpr std::uint8_t SERIAL_NUMBER_ADR_2 = 2;
    static constexpr std::uint8_t SERIAL_NUMBER_ADR_3 = 3;
    static constexpr std::uint8_t TYPE_ADR = 4;
    static constexpr std::uint8_t FIRMWARE_VER_ADR = 5;
    static constexpr std::uint8_t HARDWARE_VER_ADR = 6;
    static constexpr std::uint8_t RADIO_CHANNEL_ADR = 7;
    static constexpr std::uint8_t RADIO_ID_ADR = 8;
    static constexpr std::uint8_t BOOT_MODE_ADR = 9;
    static constexpr std::uint8_t NAME_ADR_0 = 10;
    static constexpr std::uint8_t NAME_ADR_1 = 11;
    static constexpr std::uint8_t NAME_ADR_2 = 12;
    static constexpr std::uint8_t NAME_ADR_3 = 13;
    static constexpr std::uint8_t NAME_ADR_4 = 14;
    static constexpr std::uint8_t NAME_ADR_5 = 15;
    static constexpr std::uint8_t NAME_ADR_6 = 16;
    static constexpr std::uint8_t NAME_ADR_7 = 17;
    static constexpr std::uint8_t NAME_ADR_8 = 18;
    static constexpr std::uint8_t NAME_ADR_9 = 19;
    static constexpr std::uint8_t NAME_ADR_10 = 20;
    static constexpr std::uint8_t NAME_ADR_11 = 21;
    static constexpr std::uint8_t NAME_ADR_12 = 22;
    static constexpr std::uint8_t NAME_ADR_13 = 23;
    static constexpr std::uint8_t NAME_ADR_14 = 24;
    static constexpr std::uint8_t NAME_ADR_15 = 25;
    static constexpr std::uint8_t NAME_ADR_16 = 26;
    static constexpr std::uint8_t NAME_ADR_17 = 27;
    static constexpr std::uint8_t NAME_ADR_18 = 28;
    static constexpr std::uint8_t NAME_ADR_19 = 29;
    static constexpr std::uint8_t RESET_COUNT_ADR_0 = 30;
    static constexpr std::uint8_t RESET_COUNT_ADR_1 = 31;
    static constexpr std::uint8_t ON_TIME_ADR_0 = 32;
    static constexpr std::uint8_t ON_TIME_ADR_1 = 33;
    static constexpr std::uint8_t BUTTON_PRESS_ADR_0 = 34;
    static constexpr std::uint8_t BUTTON_PRESS_ADR_1 = 35;
    static constexpr std::uint8_t VOLTAGE_3V3_RANGE_ERROR_ADR_0 = 36;
    static constexpr std::uint8_t VOLTAGE_3V3_RANGE_ERROR_ADR_1 = 37;
    static constexpr std::uint8_t NRF24_SPI_ERROR_ADR_0 = 38;
    static constexpr std::uint8_t NRF24_SPI_ERROR_ADR_1 = 39;
    static constexpr std::uint8_t COMM_FAIL = 40;
    static constexpr std::uint8_t BATTERY_LEVEL = 41;
    static constexpr std::uint8_t BATTERY_STATUS = 42;
    static constexpr std::uint8_t FACE_STATUS = 43;
    static constexpr std::uint8_t EMOTION_1_2_5 = 45;
    static constexpr std::uint8_t EMOTION_DEFAULT = 46;
    static constexpr std::uint8_t EMOTION_ANGRY = 47;
    static constexpr std::uint8_t EMOTION_HAPPY = 48;
    static constexpr std::uint8_t EMOTION_SAD = 49;
    static constexpr std::uint8_t EMOTION_TIRED = 50;
    static constexpr std::uint8_t EMOTION_SURPRISE = 51;
    static constexpr std::uint8_t EMOTION_FEAR = 52;
    static constexpr std::uint8_t EMOTION_DISGUST = 53;
    static constexpr std::uint8_t FOCUS_GOAL_LEFT_X = 56;
    static constexpr std::uint8_t FOCUS_GOAL_LEFT_Y = 57;
    static constexpr std::uint8_t ORIENTATION_CURRENT = 58;
    static constexpr std::uint8_t COMPASS_CURRENT_0 = 59;
    static constexpr std::uint8_t COMPASS_CURRENT_1 = 60;
    static constexpr std::uint8_t ACCELERATION_X_0 = 61;
    static constexpr std::uint8_t ACCELERATION_X_1 = 62;
    static constexpr std::uint8_t ACCELERATION_Y_0 = 63;
    static constexpr std::uint8_t ACCELERATION_Y_1 = 64;
    static constexpr std::uint8_t ACCELERATION_Z_0 = 65;
    static constexpr std::uint8_t ACCELERATION_Z_1 = 66;
    static constexpr std::uint8_t USER_ACCELERATION_X_0 = 67;
    static constexpr std::uint8_t USER_ACCELERATION_X_1 = 68;
    static constexpr std::uint8_t USER_ACCELERATION_Y_0 = 69;
    static constexpr std::uint8_t USER_ACCELERATION_Y_1 = 70;
    static constexpr std::uint8_t USER_ACCELERATION_Z_0 = 71;
    static constexpr std::uint8_t USER_ACCELERATION_Z_1 = 72;
    static constexpr std::uint8_t STATE_SIZE = 73;
    static constexpr std::uint8_t IRIS_COLOUR_R = 74;
    static constexpr std::uint8_t IRIS_COLOUR_G = 75;
    static constexpr std::uint8_t IRIS_COLOUR_B = 76;
    static constexpr std::uint8_t IRIS_COLOUR_A = 77;
    static constexpr std::uint8_t EYELID_COLOUR_R = 78;
    static constexpr std::uint8_t EYELID_COLOUR_G = 79;
    static constexpr std::uint8_t EYELID_COLOUR_B = 80;
    static constexpr std::uint8_t EYELID_COLOUR_A = 81;
    static constexpr std::uint8_t EYEBALL_COLOUR_R = 82;
    static constexpr std::uint8_t EYEBALL_COLOUR_G = 83;
    static constexpr std::uint8_t EYEBALL_COLOUR_B = 84;
    static constexpr std::uint8_t EYEBALL_COLOUR_A = 85;
    static constexpr std::uint8_t PUPIL_COLOUR_R = 86;
    static constexpr std::uint8_t PUPIL_COLOUR_G = 87;
    static constexpr std::uint8_t PUPIL_COLOUR_B = 88;
    static constexpr std::uint8_t PUPIL_COLOUR_A = 89;
    static constexpr std::uint8_t SOUND_TO_PLAY = 90;
    static constexpr std::uint8_t VIBRATE = 91;
    static constexpr std::uint8_t CURRENT_TOUCH_COUNT = 92;
    static constexpr std::uint8_t CURRENT_TAP_PRESSURE = 93;
    static constexpr std::uint8_t CURRENT_TAP_POSITION_X = 94;
    static constexpr std::uint8_t CURRENT_TAP_POSITION_Y = 95;
    static constexpr std::uint8_t LONGITUDE_0 = 97;
    static constexpr std::uint8_t LONGITUDE_1 = 98;
    static constexpr std::uint8_t LONGITUDE_2 = 99;
    static constexpr std::uint8_t LONGITUDE_3 = 100;
    static constexpr std::uint8_t LATITUDE_0 = 101;
    static constexpr std::uint8_t LATITUDE_1 = 102;
    static constexpr std::uint8_t LATITUDE_2 = 103;
    static constexpr std::uint8_t LATITUDE_3 = 104;
    static constexpr std::uint8_t ALTITUDE_0 = 105;
    static constexpr std::uint8_t ALTITUDE_1 = 106;
    static constexpr std::uint8_t MANUAL_BLINK_LEFT = 107;
    static constexpr std::uint8_t EMOTION_LAUGH = 108;
    static constexpr std::uint8_t EMOTION_TALK = 109;
    static constexpr std::uint8_t EMOTION_HAPPY_SURPRISED = 110;
    static constexpr std::uint8_t EMOTION_SHOCK_CRY = 111;
    static constexpr std::uint8_t EMOTION_RAGE = 112;
    static constexpr std::uint8_t EMOTION_SLEEP = 113;
    static constexpr std::uint8_t FOCUS_GOAL_RIGHT_X = 114;
    static constexpr std::uint8_t FOCUS_GOAL_RIGHT_Y = 115;
    static constexpr std::uint8_t MANUAL_BLINK_RIGHT = 116;

    // Identity.
    static constexpr std::string_view SerialNumber = "FACE";
    static constexpr std::uint8_t Type = engine::dongle::kFaceModuleType;  // the module type of a face

    static std::uint8_t FirmwareVersion() { return firmwareVersion; }
    static void SetFirmwareVersion(std::uint8_t value) { firmwareVersion = value; }
    static std::uint8_t HardwareVersion() { return hardwareVersion; }
    static void SetHardwareVersion(std::uint8_t value) { hardwareVersion = value; }
    static std::uint8_t RadioChannel() { return radioChannel; }
    static void SetRadioChannel(std::uint8_t value) { radioChannel = value; }
    static std::uint8_t RadioID() { return radioID; }
    static void SetRadioID(std::uint8_t value) { radioID = value; }
    static std::uint8_t BootMode() { return bootMode; }
    static void SetBootMode(std::uint8_t value) { bootMode = value; }
    // The link carries exactly kModuleNameLength characters; a longer text keeps only that many.
    static constexpr std::size_t kModuleNameLength = 20;
    static std::string_view ModuleName() { return {moduleName.data(), moduleNameLength}; }
    static void SetModuleName(std::string_view value);
    static std::uint16_t ResetCount() { return resetCount; }
    static void SetResetCount(std::uint16_t value) { resetCount = value; }
    static std::uint16_t OnTime() { return onTime; }
    static void SetOnTime(std::uint16_t value) { onTime = value; }
    static std::uint16_t ButtonPressTime() { return buttonPressTime; }
    static void SetButtonPressTime(std::uint16_t value) { buttonPressTime = value; }
    static std::uint16_t VccRangeErrors() { return vccRangeErrors; }
    static void SetVccRangeErrors(std::uint16_t value) { vccRangeErrors = value; }
    static std::uint16_t NrfSpiErrors() { return nrfSpiErrors; }
    static void SetNrfSpiErrors(std::uint16_t value) { nrfSpiErrors = value; }
    static std::uint8_t CommFail() { return commFail; }
    static void SetCommFail(std::uint8_t value) { commFail = value; }
    static float BatteryLevel() { return batteryLevel; }
    static void SetBatteryLevel(float value) { batteryLevel = value; }
    static std::uint8_t FaceStatus() { return faceStatus; }
    static void SetFaceStatus(std::uint8_t value) { faceStatus = value; }

    // The face.
    // The colours a face starts with and a reset brings back. The lids are a slate blue, so that
    // lids, eyeball, iris and pupil each read as themselves.
    static constexpr Colour kStartIrisColour{250, 150, 5, 255};
    static constexpr Colour kStartEyelidColour{62, 70, 96, 255};
    static constexpr Colour kStartEyeballColour{255, 255, 255, 255};
    static constexpr Colour kStartPupilColour{0, 0, 0, 255};
    static const std::shared_ptr<Colour>& IrisColour() { return irisColour; }
    static void SetIrisColour(std::shared_ptr<Colour> value) { irisColour = std::move(value); }
    static const std::shared_ptr<Colour>& EyelidColour() { return eyelidColour; }
    static void SetEyelidColour(std::shared_ptr<Colour> value) { eyelidColour = std::move(value); }
    static const std::shared_ptr<Colour>& EyeballColour() { return eyeballColour; }
    static void SetEyeballColour(std::shared_ptr<Colour> value) { eyeballColour = std::move(value); }
    static const std::shared_ptr<Colour>& PupilColour() { return pupilColour; }
    static void SetPupilColour(std::shared_ptr<Colour> value) { pupilColour = std::move(value); }
    static const std::shared_ptr<FocusGoal>& FocusGoalLeft() { return focusGoalLeft; }
    static void SetFocusGoalLeft(std::shared_ptr<FocusGoal> value) { focusGoalLeft = std::move(value); }
    static const std::shared_ptr<FocusGoal>& FocusGoalRight() { return focusGoalRight; }
    static void SetFocusGoalRight(std::shared_ptr<FocusGoal> value) { focusGoalRight = std::move(value); }
    static float ManualBlinkLeft() { return manualBlinkLeft; }  // 0 = no blink wanted
    static void SetManualBlinkLeft(float value) { manualBlinkLeft = value; }
    static float ManualBlinkRight() { return manualBlinkRight; }
    static void SetManualBlinkRight(float value) { manualBlinkRight = value; }

    static inline std::uint8_t SoundToPlay = 0;        // id in SOUNDS; 0 = none; cleared once played
    static inline std::uint8_t VibrationDuration = 0;  // kept for the protocol; nothing reads it
    // 46-53 are poses, 108-113 emotion animations.
    static inline EmotionPoseMap EmotionPoses{{EMOTION_DEFAULT, EMOTION_ANGRY, EMOTION_HAPPY, EMOTION_SAD,
                                               EMOTION_TIRED, EMOTION_SURPRISE, EMOTION_FEAR, EMOTION_DISGUST,
                                               EMOTION_LAUGH, EMOTION_TALK, EMOTION_HAPPY_SURPRISED,
                                               EMOTION_SHOCK_CRY, EMOTION_RAGE, EMOTION_SLEEP}};
    // Sound id -> clip name (under "Sounds/"); id 0 has no entry and means no sound.
    static const std::map<std::uint8_t, std::string_view> SOUNDS;

    static void ResetState();             // everything the dongle can set back to its start values
    static void ResetWeights();           // all fourteen weights 0
    static void ResetAnimationWeights();  // 108-113 to 0; the poses keep theirs

    // ALL_UUID_PREFIX + partialUUID + ALL_UUID_POSTFIX; the argument is not checked.
    static std::string FullUUID(std::string_view partialUUID);
    // The three pieces FullUUID joins, for comparing without building the text.
    static std::array<std::string_view, 3> FullUUIDParts(std::string_view partialUUID) {
        return {ALL_UUID_PREFIX, partialUUID, ALL_UUID_POSTFIX};
    }

protected:
    void Awake() override { ResetState(); }
    void OnEnable() override { ResetState(); }

private:
    static inline std::uint8_t firmwareVersion = 0, hardwareVersion = 0, radioChannel = 0, radioID = 0, bootMode = 0;
    static inline std::array<char, kModuleNameLength> moduleName{};
    static inline std::size_t moduleNameLength = 0;
    static inline std::uint16_t resetCount = 0, onTime = 0, buttonPressTime = 0, vccRangeErrors = 0, nrfSpiErrors = 0;
    static inline std::uint8_t commFail = 0, faceStatus = 0;
    static inline float batteryLevel = 0;
    static inline std::shared_ptr<Colour> irisColour, eyelidColour, eyeballColour, pupilColour;
    static inline std::shared_ptr<FocusGoal> focusGoalLeft, focusGoalRight;
    static inline float manualBlinkLeft = 0, manualBlinkRight = 0;
    // Made on first use by ResetWeights and kept: iterating a copy of the keys lets the loop write the map.
    static inline std::optional<std::array<std::uint8_t, EmotionPoseMap::kCount>> emotionKeys;
};

}  // namespace Orbenix::BleCommunication
