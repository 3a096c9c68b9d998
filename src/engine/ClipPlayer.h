#pragma once
// Keyframed clips of local rotations, played on a rig and blended per layer.
//
// A clip animates named nodes under the player's object. Each sampling (a fixed slot of the frame:
// after routines, before LateUpdate) advances every enabled state's time by speed × dt and blends,
// per layer and per node, the enabled states' rotations by their weights: a weighted, normalised
// blend; where the weights sum below 1, the remainder keeps the node's rest rotation (its local
// rotation when the clip was added); above 1 they are normalised. Higher layers are applied over
// lower ones by their total weight (at most 1). Weights written in LateUpdate therefore take
// effect at the next sampling. An enabled state claims its nodes even at weight 0 (they show the
// rest rotation); a node that no enabled state animates is not written at all.
// Bound nodes must outlive the player (they are its object's descendants, destroyed with it).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Scene.h"

namespace engine {

struct RotationKey {
    float time = 0;  // seconds from the clip's start
    Quat rotation;   // local rotation of the node at that time
};

struct NodeTrack {
    std::string node;               // path under the player's object, "a/b" descends
    std::vector<RotationKey> keys;  // sorted by time; at least one
};

struct AnimationClip {
    std::string name;
    float length = 0;               // seconds; the last key's time
    std::vector<NodeTrack> tracks;
};

using AnimationClipRef = std::shared_ptr<const AnimationClip>;

Quat SampleTrack(const NodeTrack& track, float time);  // slerp between the keys around time; held outside

enum class WrapMode { Loop, ClampForever };  // ClampForever: stop on the last frame and keep showing it

class AnimationState {
public:
    const std::string& name() const { return clip_->name; }
    float length() const { return clip_->length; }
    const AnimationClip& clip() const { return *clip_; }

    int layer = 0;
    WrapMode wrapMode = WrapMode::Loop;
    float speed = 1;
    bool enabled = false;
    float weight = 0;
    float time = 0;                  // playback position, seconds

private:
    friend class ClipPlayer;
    explicit AnimationState(AnimationClipRef clip) : clip_(std::move(clip)) {}
    AnimationClipRef clip_;
    std::vector<int> trackNodes_;    // per track: index into the player's bound nodes, -1 when missing
};

class ClipPlayer : public Component, private FramePass {
public:
    ClipPlayer() = default;
    // States (clip, settings, time) and bindings are copied; a clone made by Instantiate then
    // points its bindings at the copied nodes.
    ClipPlayer(const ClipPlayer& other);

    AnimationState& AddClip(AnimationClipRef clip);           // binds its tracks to nodes; replaces a same-named clip
    AnimationState* GetState(std::string_view name);         // nullptr when there is no such clip
    const AnimationState* GetState(std::string_view name) const;
    std::size_t stateCount() const { return states_.size(); }
    AnimationState& state(std::size_t i) { return *states_[i]; }
    void Rewind();                                           // every state's time back to 0
    void Sample(float dt);                                   // advance and apply; the frame loop calls it

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const CloneMap& map) override;  // bound nodes inside the cloned tree follow the copy

private:
    void RunPass() override;
    int BindNode(const std::string& path);

    struct BoundNode {
        GameObject* object;
        Quat rest;
        Quat accum;      // per-layer scratch
        float weight;
        Quat result;
        bool touched;    // some enabled state animates it this sampling
    };

    std::vector<std::unique_ptr<AnimationState>> states_;
    std::vector<BoundNode> nodes_;
    std::vector<int> layers_;        // distinct layers, ascending
};

}  // namespace engine
