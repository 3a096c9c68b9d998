/*
 * Loads the clip of each label, checks it against the rig and the player's hierarchy, and hands
 * the clips over only after the last one has passed. The first failure returns at once with its
 * message, leaving the player as it was.
 */
#include "face/EmotionClips.h"

#include <vector>

#include "engine/ClipFormat.h"
#include "engine/GameObject.h"
#include "face/FaceRig.h"

namespace Orbenix::Face {

std::string EmotionClips::PathOf(std::string_view label) { return "Clips/" + std::string(label) + ".json"; }

EmotionClips::LoadResult EmotionClips::LoadAll(engine::Assets& assets, engine::ClipPlayer& player) {
    std::vector<engine::AnimationClipRef> clips;
    clips.reserve(Labels.size());
    for (const std::string_view label : Labels) {
        const std::string path = PathOf(label);
        const auto text = assets.LoadText(path);
        if (!text) return {false, path + ": missing"};
        auto parsed = engine::ParseClip(*text, path);
        if (!parsed.clip) return {false, std::move(parsed.error)};
        // This refers into the object parsed.clip owns, so moving parsed.clip into the list must
        // stay the last step of the pass.
        const engine::AnimationClip& clip = *parsed.clip;
        if (clip.name != label) {
            return {false, path + ": the clip is named '" + clip.name + "', the file says '" + std::string(label) + "'"};
        }
        for (const std::string_view node : FaceRig::kAnimatedNodePaths) {
            bool found = false;
            for (const auto& track : clip.tracks) found = found || track.node == node;
            if (!found) {
                return {false, path + ": no track for '" + std::string(node) +
                                   "'; every emotion clip animates the six eye and lid nodes"};
            }
        }
        // The reverse check: tracks beyond the required nodes are accepted as long as the player's
        // object has a child at that path.
        for (const auto& track : clip.tracks) {
            if (!player.gameObject().FindChild(track.node)) {
                return {false, path + ": track '" + track.node + "' names no node under '" +
                                   player.gameObject().name() + "'"};
            }
        }
        clips.push_back(std::move(parsed.clip));
    }
    for (auto& clip : clips) player.AddClip(std::move(clip));
    return {true, {}};
}

}  // namespace Orbenix::Face
