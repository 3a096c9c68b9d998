/*
 * Defines the sound table, the resets and the joining of full UUIDs for the class-level face
 * store. ResetState, run from both Awake and OnEnable, restores the start values and creates the
 * colour and focus arrays, which are null until then. The two weight resets touch EmotionPoses
 * alone, and neither gives the default pose its full weight back.
 */
#include "ble/FaceState.h"

#include <algorithm>

#include "metrics/MetricsMonitor.h"

namespace Orbenix::BleCommunication {

const std::map<std::uint8_t, std::string_view> FaceState::SOUNDS = {
    {1, "alarm"},   {2, "angry"},    {3, "boing"},   {4, "buzz"},     {5, "chimp"},    {6, "drum"},
    {7, "elephant"}, {8, "escape"},  {9, "laught"},  {10, "offsound"}, {11, "onsound"}, {12, "pling"},
    {13, "running"}, {14, "theEnd"}, {15, "twirly"}, {16, "woof"},    {17, "fart1"},   {18, "fart2"},
};

void FaceState::SetModuleName(std::string_view value) {
    // A 25-character name keeps its first 20. After a shorter name the old tail stays in the
    // array, hidden by the length.
    moduleNameLength = std::min(value.size(), kModuleNameLength);
    std::copy_n(value.begin(), moduleNameLength, moduleName.begin());
}

void FaceState::ResetState() {
    // This and radioID become 1 here but are 0 before the first reset.
    firmwareVersion = 1;
    hardwareVersion = 0;
    radioChannel = 0;
    radioID = 1;
    bootMode = 0;
    moduleNameLength = 0;
    resetCount = onTime = buttonPressTime = vccRangeErrors = nrfSpiErrors = 0;
    commFail = 0;
    batteryLevel = 0;
    faceStatus = 0;

    // A pointer copied earlier keeps the old array, and writes through it no longer reach the
    // store.
    focusGoalLeft = std::make_shared<FocusGoal>(FocusGoal{0, 0, 0});
    focusGoalRight = std::make_shared<FocusGoal>(FocusGoal{0, 0, 0});

    SoundToPlay = 0;
    VibrationDuration = 0;

    // Separate arrays: a colour write changes only one.
    irisColour = std::make_shared<Colour>(kStartIrisColour);
    eyelidColour = std::make_shared<Colour>(kStartEyelidColour);
    eyeballColour = std::make_shared<Colour>(kStartEyeballColour);
    pupilColour = std::make_shared<Colour>(kStartPupilColour);

    manualBlinkLeft = 0;
    manualBlinkRight = 0;

    // The face shows the default pose at full weight.
    for (auto& [key, weight] : EmotionPoses) weight = key == EMOTION_DEFAULT ? 1.0f : 0.0f;

    Metrics::MetricsMonitor::SetStartOrientation();
}

void FaceState::ResetWeights() {
    if (!emotionKeys) {
        emotionKeys.emplace();
        std::transform(EmotionPoses.begin(), EmotionPoses.end(), emotionKeys->begin(),
                       [](const EmotionPoseMap::Entry& e) { return e.first; });
    }
    for (std::uint8_t key : *emotionKeys) EmotionPoses.SetWeight(key, 0.0f);
}

void FaceState::ResetAnimationWeights() {
    // A plain range works because the six animation addresses are consecutive; SetWeight would
    // ignore an address that is no emotion.
    for (std::uint8_t key = EMOTION_LAUGH; key <= EMOTION_SLEEP; ++key) EmotionPoses.SetWeight(key, 0.0f);
}

std::string FaceState::FullUUID(std::string_view partialUUID) {
    std::string full;
    for (std::string_view part : FullUUIDParts(partialUUID)) full += part;
    return full;
}

}  // namespace Orbenix::BleCommunication
