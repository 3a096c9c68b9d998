#pragma once
// The fourteen emotion clips of the face rig, shipped as files "Clips/<label>.json" (the format
// is described in engine/ClipFormat.h). The face cannot show an emotion it has no clip for, so a
// missing or broken file is a reason not to start: LoadAll says which file and what is wrong.

#include <array>
#include <string>
#include <string_view>

#include "engine/Assets.h"
#include "engine/ClipPlayer.h"

namespace Orbenix::Face {

class EmotionClips {
public:
    // The labels of the face animator's emotion table, in its order.
    static constexpr std::array<std::string_view, 14> Labels = {
        "default",        "pose_angry",    "pose_happy",         "pose_sad",      "pose_tired",
        "pose_surprise",  "pose_fear",     "pose_disgust",       "anim_laugh",    "anim_talk",
        "anim_happySurprise", "anim_chockCry", "anim_rage",      "anim_sleep",
    };

    static std::string PathOf(std::string_view label);  // "Clips/<label>.json"

    struct LoadResult {
        bool ok = false;
        std::string error;  // the first fault: "<path>: <what>"; empty when ok
    };

    // Reads, checks and adds all fourteen clips to player (a player on the rig's anim_root).
    // Each clip must be named as its file, animate every one of the rig's six eye and lid nodes
    // (so that an enabled clip sets them in every frame) and nothing that is not under the
    // player. Nothing is added unless every file is good.
    static LoadResult LoadAll(engine::Assets& assets, engine::ClipPlayer& player);
};

}  // namespace Orbenix::Face
