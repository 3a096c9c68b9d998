/*
 * Assembles a working face under a given holder node: the rig comes first, its clips are loaded
 * into the rig's player, and the script components are then added and linked by pointers to the
 * rig's nodes and to one another. The holder stays inactive throughout, so the order of the
 * assignments in between doesn't matter to the components. The finished parts go back to the
 * caller in one FaceScreen, together with the outcome of the clip load.
 */
#include "face/FaceScreenBuilder.h"

#include <algorithm>

#include "engine/Log.h"
#include "face/EmotionClips.h"

namespace Orbenix::Face {

FaceScreen FaceScreenBuilder::Build(engine::GameObject& holder, engine::Assets& assets, const Layout& layout) {
    const bool wasActive = holder.activeSelf();
    // procAnim::Awake looks up its clips through anim and reads the rest rotation of r_eye, so it
    // must not run before those pointers are set below.
    holder.SetActive(false);

    BleCommunication::FaceState* faceState =
        layout.addFaceState ? &holder.AddComponent<BleCommunication::FaceState>() : nullptr;

    FaceRig rig = FaceRig::Build(holder);
    const EmotionClips::LoadResult clips = EmotionClips::LoadAll(assets, rig.anim);
    // A failed load doesn't stop the assembly: the face is still built, and the caller learns of
    // the failure from clipsLoaded and error in the result.
    if (!clips.ok) engine::Debug::LogError("Face screen: " + clips.error);

    engine::GameObject& scriptObj = holder.CreateChild("ScriptObj");
    auto& animator = scriptObj.AddComponent<Orbenix::Face::procAnim>();
    auto& emotionChanger = scriptObj.AddComponent<FaceEmotionChanger>();
    auto& eyeTargetSetter = rig.eyeTarget.AddComponent<EyeTargetSetter>();
    auto& colours = scriptObj.AddComponent<EyeColourChanger>();
    auto& sound = scriptObj.AddComponent<SoundPlayer>();

    animator.objToFollow = &eyeTargetSetter;
    animator.emotionChanger = &emotionChanger;
    animator.anim_root = &rig.anim_root;
    animator.anim = &rig.anim;
    animator.r_eye = &rig.r_eye;
    animator.l_eye = &rig.l_eye;
    animator.r_upperLid = &rig.r_upperLid;
    animator.r_lowerLid = &rig.r_lowerLid;
    animator.l_upperLid = &rig.l_upperLid;
    animator.l_lowerLid = &rig.l_lowerLid;

    emotionChanger.procAnim = &animator;

    eyeTargetSetter.objectToMoveLeft = &rig.objectToMoveLeft;
    eyeTargetSetter.objectToMoveRight = &rig.objectToMoveRight;
    eyeTargetSetter.procAnim = &animator;
    eyeTargetSetter.xClampMin = layout.xClampMin;
    eyeTargetSetter.xClampMax = layout.xClampMax;
    eyeTargetSetter.yClampMin = layout.yClampMin;
    eyeTargetSetter.yClampMax = layout.yClampMax;
    eyeTargetSetter.speed = layout.focusSpeed;

    colours.eyeMaterials = rig.eyeMaterials();

    engine::GameObject& voices = holder.CreateChild("Sound");
    std::vector<engine::AudioSource*> audioSources;
    // A negative count cast to size_t would ask for an enormous reservation; with -1 this reserves
    // 0 and the loop below adds nothing.
    audioSources.reserve(static_cast<std::size_t>(std::max(layout.audioSourceCount, 0)));
    for (int i = 0; i < layout.audioSourceCount; ++i) audioSources.push_back(&voices.AddComponent<engine::AudioSource>());
    // Copied, not moved, because the same list is handed to the result at the end.
    sound.audioSources = audioSources;

    // Created after procAnim, so its late pass sees the eyes already posed.
    auto& highlights = scriptObj.AddComponent<AttrConnections>();
    highlights.r_eye = &rig.r_eye;
    highlights.l_eye = &rig.l_eye;
    highlights.r_eyeHighlight = &rig.r_eyeHighlight;
    highlights.l_eyeHighlight = &rig.l_eyeHighlight;
    highlights.r_eyeHighlight_zeroPos = FaceRig::kRightHighlightRest;
    highlights.l_eyeHighlight_zeroPos = FaceRig::kLeftHighlightRest;

    holder.SetActive(wasActive);
    return FaceScreen{holder,     faceState,       rig,       scriptObj, animator,   emotionChanger,
                      eyeTargetSetter, colours,    sound,     highlights, std::move(audioSources),
                      clips.ok,   clips.error};
}

}  // namespace Orbenix::Face
