#pragma once
// Layout code for the face screen: builds the rig, loads its clips and places every face
// component with all the references the layout sets. The app and the scene tests use the same
// assembly, so what a test drives is what the app shows.

#include <string>
#include <vector>

#include "ble/FaceState.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/GameObject.h"
#include "face/AttrConnections.h"
#include "face/EyeColourChanger.h"
#include "face/EyeTargetSetter.h"
#include "face/FaceEmotionChanger.h"
#include "face/FaceRig.h"
#include "face/SoundPlayer.h"
#include "face/procAnim.h"

namespace Orbenix::Face {

// Everything the builder placed, for the app's wiring and for tests.
struct FaceScreen {
    engine::GameObject& holder;
    BleCommunication::FaceState* faceState;  // null when the layout keeps the store elsewhere
    FaceRig rig;
    engine::GameObject& scriptObj;           // "ScriptObj": where the emotion mixer looks for procAnim
    Orbenix::Face::procAnim& procAnim;
    FaceEmotionChanger& emotionChanger;
    EyeTargetSetter& eyeTargetSetter;
    EyeColourChanger& eyeColourChanger;
    SoundPlayer& soundPlayer;
    AttrConnections& highlights;
    std::vector<engine::AudioSource*> audioSources;
    bool clipsLoaded;                        // false: the error says which clip file failed
    std::string error;
};

class FaceScreenBuilder {
public:
    // The screen layout's tunable values.
    struct Layout {
        bool addFaceState = true;  // the store's component, first on the holder so it resets first
        int audioSourceCount = 3;
        // Bounds of a focus point: the goals the dongle can read back (x -6..6, y -9..10).
        float xClampMin = -6, xClampMax = 6, yClampMin = -9, yClampMax = 10;
        float focusSpeed = 1;      // after 1 / focusSpeed seconds focus moves complete in a frame
        friend bool operator==(const Layout&, const Layout&) = default;
    };

    // Builds under holder, with clips from assets ("Clips/<label>.json"). Nothing wakes until
    // every reference is set; holder keeps the active flag it had.
    static FaceScreen Build(engine::GameObject& holder, engine::Assets& assets, const Layout& layout);
    static FaceScreen Build(engine::GameObject& holder, engine::Assets& assets) { return Build(holder, assets, Layout{}); }
};

}  // namespace Orbenix::Face
