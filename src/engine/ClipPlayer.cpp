#include "engine/ClipPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

namespace {

Quat Negated(Quat q) { return {-q.x, -q.y, -q.z, -q.w}; }

Quat AddScaled(Quat acc, Quat q, float w) { return {acc.x + q.x * w, acc.y + q.y * w, acc.z + q.z * w, acc.w + q.w * w}; }

// Where in the clip a state's time shows; Loop keeps time itself wrapped (see Advance).
float SampleTime(const AnimationState& s) {
    if (s.wrapMode == WrapMode::ClampForever) return std::clamp(s.time, 0.0f, s.length());
    return s.time;
}

void Advance(AnimationState& s, float dt) {
    s.time += s.speed * dt;
    if (s.wrapMode != WrapMode::Loop) return;  // ClampForever keeps counting; sampling holds the end
    const float len = s.length();
    if (!(len > 0)) {
        s.time = 0;
        return;
    }
    // Wrapping the stored time, not just the sampled one, keeps float precision from wearing
    // away on a clip that loops for hours.
    if (s.time >= len || s.time < 0) {
        s.time = std::fmod(s.time, len);
        if (s.time < 0) s.time += len;
    }
}

const AnimationClipRef& EmptyClip() {
    static const AnimationClipRef empty = std::make_shared<const AnimationClip>();
    return empty;
}

}  // namespace

Quat SampleTrack(const NodeTrack& track, float time) {
    const auto& keys = track.keys;
    if (keys.empty()) return Quat::identity();
    if (!(time > keys.front().time)) return keys.front().rotation;
    if (time >= keys.back().time) return keys.back().rotation;
    // First key strictly after time; the one before it is at or before time.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](float t, const RotationKey& k) { return t < k.time; });
    const auto prev = next - 1;
    const float span = next->time - prev->time;
    const float u = span > 0 ? (time - prev->time) / span : 1.0f;
    return Slerp(prev->rotation, next->rotation, u);
}

ClipPlayer::ClipPlayer(const ClipPlayer& other) : Component(other), FramePass(other), nodes_(other.nodes_) {
    states_.reserve(other.states_.size());
    for (const auto& s : other.states_) states_.push_back(std::unique_ptr<AnimationState>(new AnimationState(*s)));
    layers_.reserve(states_.size());
}

void ClipPlayer::OnCloned(const CloneMap& map) {
    for (auto& n : nodes_) n.object = map.Map(n.object);
}

void ClipPlayer::OnEnable() { scene().AddPass(FrameSlot::ClipSampling, *this); }

void ClipPlayer::OnDisable() { scene().RemovePass(FrameSlot::ClipSampling, *this); }

void ClipPlayer::RunPass() { Sample(Time::deltaTime()); }

int ClipPlayer::BindNode(const std::string& path) {
    GameObject* object = gameObject().FindChild(path);
    if (!object) return -1;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i].object == object) return static_cast<int>(i);
    }
    // The rest rotation is what the node shows where the enabled weights leave a remainder.
    nodes_.push_back(BoundNode{object, object->localRotation(), Quat{}, 0, Quat{}, false});
    return static_cast<int>(nodes_.size() - 1);
}

AnimationState& ClipPlayer::AddClip(AnimationClipRef clip) {
    if (!clip) {
        Debug::LogError("ClipPlayer on '" + gameObject().name() + "': AddClip without a clip; an empty one stands in");
        clip = EmptyClip();
    }
    AnimationState* state = GetState(clip->name);
    if (state) {
        state->clip_ = std::move(clip);
        state->time = 0;
    } else {
        states_.push_back(std::unique_ptr<AnimationState>(new AnimationState(std::move(clip))));
        state = states_.back().get();
    }
    // Everything the sampling needs is sized here, so that a frame never allocates.
    state->trackNodes_.clear();
    for (const NodeTrack& track : state->clip_->tracks) {
        const int index = BindNode(track.node);
        if (index < 0) {
            Debug::LogWarning("Clip '" + state->clip_->name + "': no node '" + track.node + "' under '" +
                              gameObject().name() + "'; that track is ignored");
        }
        state->trackNodes_.push_back(index);
    }
    layers_.reserve(states_.size());
    return *state;
}

AnimationState* ClipPlayer::GetState(std::string_view name) {
    for (auto& s : states_) {
        if (s->clip_->name == name) return s.get();
    }
    return nullptr;
}

const AnimationState* ClipPlayer::GetState(std::string_view name) const {
    for (const auto& s : states_) {
        if (s->clip_->name == name) return s.get();
    }
    return nullptr;
}

void ClipPlayer::Rewind() {
    for (auto& s : states_) s->time = 0;
}

void ClipPlayer::Sample(float dt) {
    layers_.clear();  // capacity was reserved in AddClip
    for (auto& s : states_) {
        if (!s->enabled) continue;
        Advance(*s, dt);
        if (std::find(layers_.begin(), layers_.end(), s->layer) == layers_.end()) layers_.push_back(s->layer);
    }
    std::sort(layers_.begin(), layers_.end());

    for (auto& n : nodes_) {
        n.result = n.rest;
        n.touched = false;
    }

    for (const int layer : layers_) {
        for (auto& n : nodes_) {
            n.accum = Quat{0, 0, 0, 0};
            n.weight = 0;
        }
        for (const auto& s : states_) {
            if (!s->enabled || s->layer != layer) continue;
            const float w = s->weight > 0 ? s->weight : 0.0f;  // negative and NaN weigh nothing
            const float t = SampleTime(*s);
            const auto& tracks = s->clip_->tracks;
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                const int index = s->trackNodes_[i];
                if (index < 0) continue;
                BoundNode& n = nodes_[static_cast<std::size_t>(index)];
                // An enabled clip claims its nodes even at weight 0, so that fading a clip
                // out lands continuously on the rest rotation.
                n.touched = true;
                if (w == 0) continue;
                Quat q = SampleTrack(tracks[i], t);
                // q and -q are the same rotation; summing opposite signs would cancel.
                const Quat reference = n.weight > 0 ? n.accum : n.result;
                if (Dot(reference, q) < 0) q = Negated(q);
                n.accum = AddScaled(n.accum, q, w);
                n.weight += w;
            }
        }
        for (auto& n : nodes_) {
            if (n.weight <= 0) continue;
            if (n.weight >= 1) {
                n.result = Normalize(n.accum);
            } else {
                Quat below = n.result;
                if (Dot(n.accum, below) < 0) below = Negated(below);
                n.result = Normalize(AddScaled(n.accum, below, 1 - n.weight));
            }
        }
    }

    // Nodes no enabled clip animates are left to whoever else moves them.
    for (auto& n : nodes_) {
        if (n.touched) n.object->SetLocalRotation(n.result);
    }
}

}  // namespace engine
